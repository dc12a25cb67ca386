// vorn: the development environment's main window.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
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
    "($XDG_CONFIG_HOME/vorn/vorn.conf where that is set); unsaved text is kept for\n"
    "recovery in ~/.local/state/vorn/ ($XDG_STATE_HOME/vorn/).\n";

// The window whose unsaved text an exit that is not the user's keeps, while it lives.
vorn_qt::MainWindow* live_window = nullptr;
int signal_pipe[2] = {-1, -1};

// Only a byte into the pipe: the window's thread does the rest.
void OnEndingSignal(int number) {
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t written = write(signal_pipe[1], &byte, 1);
}

// Qt ends the process with exit() when the X server goes away.
void KeepUnsavedText() {
  if (live_window) live_window->Form().WriteRecovery();
}

// SIGTERM and SIGHUP (a logout, a closed terminal, a shutdown) keep the unsaved
// text in its recovery file, then end the process as the signal would.
void KeepTextOnEndingSignals(QObject& context) {
  if (pipe2(signal_pipe, O_CLOEXEC) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &context);
  QObject::connect(notifier, &QSocketNotifier::activated, &context, [] {
    unsigned char number = 0;
    if (read(signal_pipe[0], &number, 1) != 1) return;
    KeepUnsavedText();
    live_window = nullptr;
    signal(number, SIG_DFL);
    raise(number);
  });
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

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
  live_window = &window;
  std::atexit(KeepUnsavedText);
  KeepTextOnEndingSignals(window);
  window.show();
  window.Start(arguments);
  const int status = QApplication::exec();
  // The window closed as the user asked: the text was saved or given up.
  live_window = nullptr;
  window.Form().EndRecovery();
  return status;
}
