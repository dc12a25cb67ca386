// vornc --monitor as a user runs it: a process with its input typed into a pipe
// or a terminal, against a pseudo-terminal of the test's own or a boardsim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>

#include "platform/posix/line_rate.h"
#include "tests/serial/board_support.h"

namespace {

using namespace board_support;

// A pseudo-terminal whose master the test holds: the board's side of the line.
struct PseudoTerminal {
  // The master does not block, so ReadUntil can poll it. The slave can be opened only after
  // grantpt and unlockpt, and ptsname's result is copied at once because a later call may
  // overwrite it.
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
  }
  // Closing the master hangs up the line for whoever has the slave open, which is how a test
  // unplugs a device.
  ~PseudoTerminal() { close(master); }
  // What has arrived on the board's side, within the wait limit, until it holds text.
  std::string ReadUntil(const std::string& text) {
    // The text gathers over calls, so a later call returns what came before as well. When the
    // limit passes, the caller gets what did arrive and its comparison shows it.
    WaitFor([&] {
      char buffer[256];
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) received.append(buffer, static_cast<size_t>(count));
      return received.find(text) != std::string::npos;
    });
    return received;
  }
  int master;
  std::string slave;
  std::string received;
};

// vornc running with its standard input from a pipe the test types into, or from
// a terminal when one is given.
class MonitorProcess {
 public:
  MonitorProcess(const TempDir& dir, const std::vector<std::string>& args, const std::string* input_terminal = nullptr)
      : out_(dir / "monitor.out"), err_(dir / "monitor.err") {
    int input[2];
    // Close-on-exec keeps the pipe out of other processes the test starts. A stray copy of the
    // write end there would keep the monitor from seeing the end of its input.
    EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_terminal) posix_spawn_file_actions_addopen(&actions, 0, input_terminal->c_str(), O_RDWR, 0);
    else posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    // The child must not hold the write end of its own input either, or end of file would never
    // come.
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {VORNC_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of all, which must stay unchanged until the spawn is
    // done.
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // With -1 the destructor sends no signal; kill with -1 would reach every process the user may
    // signal.
    if (posix_spawn(&pid_, VORNC_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    input_ = input[1];
  }
  ~MonitorProcess() {
    EndInput();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitBounded(pid_);
    }
  }
  void Type(const std::string& text) { EXPECT_EQ(write(input_, text.data(), text.size()), ssize_t(text.size())); }
  // May be called twice: the test ends the input, then the destructor calls this again and finds
  // -1.
  void EndInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Gives the exit code, or 128 plus the signal number as a shell does, so SIGTERM (15) reads as
  // 143. Forgetting the pid keeps the destructor from signalling a process that has already been
  // waited for.
  int Wait() {
    int status = WaitBounded(pid_);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string Out() const { return ReadBytes(out_); }
  std::string Err() const { return ReadBytes(err_); }
  // Showed looks at standard output, where the board's bytes go; Said looks at standard error,
  // where the monitor's own messages go.
  bool Showed(const std::string& text) const {
    return WaitFor([&] { return Out().find(text) != std::string::npos; });
  }
  bool Said(const std::string& text) const {
    return WaitFor([&] { return Err().find(text) != std::string::npos; });
  }

 private:
  std::string out_, err_;
  pid_t pid_ = -1;
  int input_ = -1;
};

class VorncMonitor : public BoardsTest {};

TEST_F(VorncMonitor, ShowsWhatArrivesSendsLinesWithTheirEndAndSetsTheRate) {
  struct Case {
    std::vector<std::string> options;
    std::string sent;
    uint32_t rate;
  } cases[] = {
      {{}, "ping\r", 115200},  // CR by default
      {{"--eol", "lf", "--baud", "9600"}, "ping\n", 9600},
      {{"--eol", "CRLF", "--baud", "250000"}, "ping\r\n", 250000},  // a rate termios has no constant for
  };
  for (const Case& c : cases) {
    PseudoTerminal line;
    std::vector<std::string> args = {"--monitor", "--device", line.slave};
    args.insert(args.end(), c.options.begin(), c.options.end());
    MonitorProcess monitor(dir, args);
    // The message is the sign that the line is open and set; before it the rate could still be the
    // old one.
    ASSERT_TRUE(monitor.Said("monitor on " + line.slave)) << monitor.Err();
    EXPECT_EQ(posix::LineRate(line.master), c.rate);
    // The 0xFF byte is not valid text in UTF-8 and must come through unchanged.
    ASSERT_EQ(write(line.master, "hello\xff\r\n", 8), 8);
    EXPECT_TRUE(monitor.Showed("hello\xff\r\n")) << monitor.Out();
    // One line typed in two pieces must leave as one, with the chosen line end in place of the
    // newline.
    monitor.Type("pi");
    monitor.Type("ng\n");
    EXPECT_EQ(line.ReadUntil(c.sent), c.sent);
    monitor.Type("last, without a line end");
    monitor.EndInput();
    EXPECT_EQ(monitor.Wait(), 0) << monitor.Err();
    // c.sent.substr(4) is what follows "ping", the line end alone. The end of input sends an
    // unfinished line too and completes it with that end.
    EXPECT_EQ(line.ReadUntil("end" + c.sent.substr(4)), c.sent + "last, without a line end" + c.sent.substr(4));
  }
}

TEST_F(VorncMonitor, CtrlRightBracketOnATerminalEndsIt) {
  PseudoTerminal line, keyboard;
  // Clears O_NONBLOCK on the keyboard's master, which is only written to; the line's master keeps
  // it for the read at the end.
  fcntl(keyboard.master, F_SETFL, 0);
  MonitorProcess monitor(dir, {"--monitor", "--device", line.slave}, &keyboard.slave);
  ASSERT_TRUE(monitor.Said("Ctrl+]")) << monitor.Err();
  // 0x1D is the character a terminal sends for Ctrl+].
  ASSERT_EQ(write(keyboard.master, "abc\x1d", 4), 4);
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Err();
  char sent[8];
  // The master does not block, so with nothing there the read returns at once with an error or 0.
  EXPECT_LE(read(line.master, sent, sizeof sent), 0);  // the unfinished line is not sent
}

TEST_F(VorncMonitor, LoadThenMonitorShowsTheProgramsFirstWordsAndItsEcho) {
  Board& board = StartBoard(3, {"--say", "Hello from the board\r\n", "--baud", "9600"});
  std::string source = dir / "Hello.lumo";
  WriteSource(source, "DAT\n        org\nstart   long 1\n");
  // Port 3 leads to the board because the fixture points VORN_COM3 at the name the board links.
  MonitorProcess monitor(dir, {"--load", "--monitor", "--port", "3", "--baud", "9600", source});
  EXPECT_TRUE(monitor.Showed("Hello from the board\r\n")) << monitor.Err();
  monitor.Type("echo me\n");
  // The log shows the carriage return as a backslash and an r, hence the doubled backslash here.
  EXPECT_TRUE(board.Said("received \"echo me\\r\"")) << board.Log();
  EXPECT_TRUE(monitor.Showed("Hello from the board\r\necho me\r"));
  monitor.EndInput();
  EXPECT_EQ(monitor.Wait(), 0);
  EXPECT_EQ(board.Log().find("noise"), std::string::npos) << board.Log();
}

TEST_F(VorncMonitor, AtAnotherRateThanTheBoardsTheBoardSaysTheHostReadsNoise) {
  Board& board = StartBoard(3, {"--say", "Hi", "--baud", "9600"});
  std::string source = dir / "Hello.lumo";
  WriteSource(source, "DAT\n        long 1\n");
  // No --baud, so the monitor stays at 115200 while the board's program talks at 9600.
  MonitorProcess monitor(dir, {"--load", "--monitor", "--port", "3", source});
  EXPECT_TRUE(board.Said("the host's line is at 115200 baud, the program's at 9600: the host reads noise"));
  // Waits for both characters first: an output still empty would also differ from "Hi" and prove
  // nothing.
  EXPECT_TRUE(WaitFor([&] { return monitor.Out().size() == 2; }));
  EXPECT_NE(monitor.Out(), "Hi");
}

// Unplugged as a USB adapter is: the device closes and its name goes; it comes
// back under the same name.
TEST_F(VorncMonitor, AnUnpluggedDeviceIsReportedAndOpenedAgainWhenItReturns) {
  std::string name = dir / "by-id-board";
  auto line = std::make_unique<PseudoTerminal>();
  ASSERT_EQ(symlink(line->slave.c_str(), name.c_str()), 0);
  MonitorProcess monitor(dir, {"--monitor", "--device", name, "--baud", "57600"});
  ASSERT_TRUE(monitor.Said("monitor on")) << monitor.Err();
  // The name goes before the hangup, so a monitor that notices the loss finds nothing to open
  // under it.
  unlink(name.c_str());
  line.reset();
  EXPECT_TRUE(monitor.Said(name + ": gone (closed or unplugged); waiting for it to return")) << monitor.Err();
  monitor.Type("while gone\n");
  EXPECT_TRUE(monitor.Said("not sent, " + name + " is gone: while gone")) << monitor.Err();
  line = std::make_unique<PseudoTerminal>();
  ASSERT_EQ(symlink(line->slave.c_str(), name.c_str()), 0);
  EXPECT_TRUE(monitor.Said(name + ": back")) << monitor.Err();
  // The new pseudo-terminal knows nothing of the old one's rate, so 57600 shows that the monitor
  // set it again on opening.
  EXPECT_EQ(posix::LineRate(line->master), 57600u);
  monitor.Type("again\n");
  // An exact match: the line typed while the device was gone was reported and dropped, not kept
  // for later.
  EXPECT_EQ(line->ReadUntil("again\r"), "again\r");
  ASSERT_EQ(write(line->master, "still here", 10), 10);
  EXPECT_TRUE(monitor.Showed("still here"));
  monitor.EndInput();
  EXPECT_EQ(monitor.Wait(), 0) << monitor.Err();
}

TEST_F(VorncMonitor, BadInputGetsAClearMessageAndNothingHangs) {
  PseudoTerminal held;
  int holder = open(held.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);  // as another serial program holds it
  // A bad option value exits with 2 and a device that cannot be opened with 1. Port 7 has no
  // board, so its path in the scratch directory does not exist.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"--monitor", "--baud", "fast"}, 2, "vornc: --baud: 'fast' is not a rate (bits per second, such as 115200)\n"},
      {{"--monitor", "--baud", "0"}, 2, "vornc: --baud: '0' is not a rate (bits per second, such as 115200)\n"},
      {{"--monitor", "--baud", "-9600"}, 2, "vornc: --baud: '-9600' is not a rate (bits per second, such as 115200)\n"},
      {{"--monitor", "--eol", "nl"}, 2, "vornc: --eol: 'nl' is not cr, lf or crlf\n"},
      {{"--monitor", "--device", "/dev/null"}, 1, "vornc: /dev/null: not a serial device (not a terminal)\n"},
      {{"--monitor", "--device", dir.Dir() + "none"}, 1, "vornc: " + dir.Dir() + "none: No such file or directory\n"},
      {{"--monitor", "--port", "7"}, 1, "vornc: " + PortPath(7) + ": No such file or directory\n"},
      {{"--monitor", "--device", held.slave}, 1, "vornc: " + held.slave + ": in use by another program\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunVornc(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << testing::PrintToString(c.args);
    EXPECT_EQ(run.err, c.message);
  }
  // The lock is kept until here because the last case needs it.
  close(holder);
  // Options that do not go together, such as --port with --device, or --baud without --monitor.
  // Only the exit code is compared.
  const std::vector<std::vector<std::string>> usage = {{"--monitor", "a.lumo"},  // a file needs --load
                                                       {"--load", "--monitor", "--device", "/dev/x", "a.lumo"},
                                                       {"--monitor", "--port", "2", "--device", "/dev/x"},
                                                       {"--baud", "9600", "a.lumo"},
                                                       {"--eol", "lf", "--load", "a.lumo"},
                                                       {"--monitor", "--run", "a.lumo"},
                                                       {"--list-ports", "a.lumo"}};
  for (const auto& args : usage) EXPECT_EQ(RunVornc(args).exit_code, 2) << testing::PrintToString(args);
}

}  // namespace
