// vorn: the development environment's main window.
#include <QApplication>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "builder/settings.h"
#include "platform/qt/main_window.h"

namespace {

constexpr char kUsage[] =
    "usage: vorn [FILE | -rom]\n"
    "  FILE      open FILE and make it the top file\n"
    "  -rom      add the ROM tools to the Run menu\n"
    "  --help    show this text\n"
    "  --version show the version\n"
    "The editor's options and recent files are kept in ~/.config/vorn/vorn.conf\n"
    "($XDG_CONFIG_HOME/vorn/vorn.conf where that is set).\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered on the terminal, without a window: the desktop need not be there.
  if (argc == 2 && std::string_view(argv[1]) == "--help") return std::fputs(kUsage, stdout) < 0;
  if (argc == 2 && std::string_view(argv[1]) == "--version") return std::printf("vorn %s\n", VORN_VERSION) < 0;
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
