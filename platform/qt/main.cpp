// vorn: the development environment's main window.
#include <QApplication>
#include <string>
#include <vector>

#include "builder/settings.h"
#include "platform/qt/main_window.h"

int main(int argc, char** argv) {
  // The editor draws on an X window of its own; the menu bar and status bar beside
  // it need none.
  QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication application(argc, argv);
  QApplication::setApplicationName(ide::kApplicationTitle);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  vorn_qt::MainWindow window(builder::SettingsFilePath());
  window.show();
  window.Start(arguments);
  return QApplication::exec();
}
