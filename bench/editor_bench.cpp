// Times the editor on a 10,000,000-character file in the real window (offscreen):
// loading, a keystroke with its repaint at the start, middle and end, saving, and a
// paste of the whole text with its undo and redo; then the peak memory of the process.
//   editor_bench [directory for the file]
// VORN_BENCH_OPTIONS=colouring,line_numbers turns those editor options on.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/main_window.h"

namespace {

constexpr int kLineLength = 79;  // + CR LF: 81 bytes on disk, 80 characters in the editor
constexpr int kKeystrokes = 200;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

template <class F>
double Time(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

// Whole lines up to just below the editor's buffer size, leaving room to type.
void WriteBigFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string line(kLineLength, 'x');
  line += "\r\n";
  for (uint32_t length = 0; length + kLineLength + 1 < ide::kEditorBufferSize; length += kLineLength + 1) out << line;
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  return -1;
}

// A typed character and a Backspace, each with its repaint, at the position.
double KeystrokeMs(ide::TEditorForm& form, uint32_t position) {
  form.view.cursor = position;
  form.HideCursor();
  form.ShowCursor();
  double total = Time([&] {
    for (int i = 0; i < kKeystrokes; ++i) {
      form.FormKeyPress('a');
      form.FormKeyDown(ide::key_back, ide::shift_none);
    }
  });
  return total / (2 * kKeystrokes);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::filesystem::path directory = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::string path = (directory / "editor_bench.lumo").string();
  WriteBigFile(path);
  vorn_qt::MainWindow window;
  window.show();
  window.Start({});
  ide::TEditorForm& form = window.Form();
  if (const char* wanted = std::getenv("VORN_BENCH_OPTIONS")) {
    form.options.colouring = std::strstr(wanted, "colouring") != nullptr;
    form.options.line_numbers = std::strstr(wanted, "line_numbers") != nullptr;
  }
  double load_ms = Time([&] { form.LoadEditorFile(path); });
  std::printf("load        %8.1f ms  (%u characters)\n", load_ms, form.document.text.Length());
  std::printf("keystroke   %8.3f ms  at the start\n", KeystrokeMs(form, 0));
  std::printf("keystroke   %8.3f ms  in the middle (the first moves the gap)\n",
              KeystrokeMs(form, form.document.text.Length() / 2));
  std::printf("keystroke   %8.3f ms  at the end\n", KeystrokeMs(form, form.document.text.Length()));
  std::printf("save        %8.1f ms\n", Time([&] { form.SaveEditorFile(path); }));
  // The whole text copied, then pasted over itself, as Ctrl+C and Ctrl+V give it.
  form.view.mark = 0;
  form.view.cursor = form.document.text.Length();
  form.view.selection_flag = 1;
  form.KeyDown('C', ide::shift_ctrl);
  std::printf("paste       %8.1f ms  (the whole text over itself)\n",
              Time([&] { form.KeyDown('V', ide::shift_ctrl); }));
  std::printf("undo        %8.1f ms  (of that paste)\n", Time([&] { form.KeyDown('Z', ide::shift_ctrl); }));
  std::printf("redo        %8.1f ms\n", Time([&] { form.KeyDown('Y', ide::shift_ctrl); }));
  std::printf("history     %8zu KiB\n", form.document.history.Bytes() / 1024);
  std::printf("peak memory %8ld KiB  (the process, with the file open)\n", PeakKilobytes());
  std::filesystem::remove(path);
  return 0;
}
