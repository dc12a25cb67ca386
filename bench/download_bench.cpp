// Times a full 524,288-byte RAM download to a simulated version-146 board on a
// pseudo-terminal, against what the real line needs at 10 bits a byte.
//   download_bench [repetitions]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/posix/serial_port.h"
#include "serial/serial.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultRepetitions = 3;
constexpr double kLoaderBytes = 512 * 11;
constexpr double kRamBytes = builder::kImageSize;

// Ten bit times per byte, so the RAM image needs 524,288 * 10 / 2,000,000 = 2.621 s and the loader
// 5,632 * 10 / 115,200 = 0.489 s.
double LineSeconds(double bytes, double baud) { return bytes * 10 / baud; }

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Marks when each stage of the download begins and ends.
class TimingDisplay : public serial::LinkDisplay {
 public:
  // A repeated call overwrites the mark, so the search counts from the latest one.
  void ShowProgress(std::string_view) override { search_start = Clock::now(); }
  void ShowStatus(std::string_view text) override {
    // Stages are recognised by the exact status text. A reworded message would leave the mark at
    // its earlier value, the clock's epoch on a first run, and the durations in main would be
    // meaningless.
    if (text == "Loading Loader") loader_start = Clock::now();
    if (text == "Loading RAM") ram_start = Clock::now();
  }
  void HideProgress() override { end = Clock::now(); }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void ShowInformation(const std::string&) override {}

  // The marks are not cleared between downloads, so main may read them only after a LoadRAM that
  // returned normally.
  Clock::time_point search_start, loader_start, ram_start, end;
};

pid_t StartBoard(const std::string& link) {
  // The argument array needs writable char pointers, so the words live in named strings that
  // outlast the spawn call.
  std::string program = BOARDSIM_PATH, version_option = "--version", version = "146", link_option = "--link";
  std::string log = link + ".log";
  char* argv[] = {program.data(),     version_option.data(),           version.data(),
                  link_option.data(), const_cast<char*>(link.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawn returns an error number and leaves the pid unspecified on failure; -1 is what main
  // tests for.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  struct stat info;
  // Polls about once a millisecond, at most 5,000 times, for the link to appear, so that the
  // download does not begin before the port's path exists.
  for (int i = 0; i < 5000 && stat(link.c_str(), &info) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::atoi(argv[1]) : kDefaultRepetitions;
  // mkdtemp writes the unique name over the X characters, so this must be a writable array.
  char directory[] = "/tmp/vorn-download-XXXXXX";
  if (!mkdtemp(directory)) return 1;
  std::string link = std::string(directory) + "/COM1";
  setenv("VORN_COM1", link.c_str(), 1);
  pid_t board = StartBoard(link);
  if (board < 0) return 1;

  auto image = std::make_unique<builder::ImageBuffer>();
  // 31 is odd, so the low byte runs through all 256 values before repeating: 0, 31, 62 and so on
  // to 248, then 279 - 256 = 23.
  for (size_t i = 0; i < image->size(); ++i) (*image)[i] = static_cast<uint8_t>(i * 31);
  posix::PosixSerialDevice device;
  posix::MonotonicTicks ticks;
  TimingDisplay display;
  serial::SerialLink serial_link(device, ticks, display, serial::kDefaultLoaderKey);
  std::printf("line-rate limit: loader %.3f s at 115,200 baud, RAM image %.3f s at 2,000,000 baud\n",
              LineSeconds(kLoaderBytes, serial::kHandshakeBaud), LineSeconds(kRamBytes, serial::kRamBaud));
  int status = 0;
  for (int i = 0; i < repetitions && status == 0; ++i) {
    try {
      Clock::time_point start = Clock::now();
      serial_link.LoadRAM(*image);
      double ram = std::chrono::duration<double>(display.end - display.ram_start).count();
      std::printf(
          "host: whole command %.3f s (search and handshake %.3f s, loader %.3f s), RAM image %.3f s = %.1f%% of the "
          "line's time\n",
          Since(start), std::chrono::duration<double>(display.loader_start - display.search_start).count(),
          std::chrono::duration<double>(display.ram_start - display.loader_start).count(), ram,
          100 * ram / LineSeconds(kRamBytes, serial::kRamBaud));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the board's reset between sessions
    } catch (const builder::CommandAbort&) {
      // Ends the loop without leaving main, so the board is still stopped and the files removed
      // below.
      status = 1;
    }
  }
  // The board is stopped and reaped before its log goes, and the log before the directory, because
  // rmdir removes only an empty one.
  kill(board, SIGTERM);
  waitpid(board, nullptr, 0);
  unlink((link + ".log").c_str());
  rmdir(directory);
  return status;
}
