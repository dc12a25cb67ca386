// boardsim: a simulated board on a pseudo-terminal. It answers the handshake with
// a chosen version, receives a boot loader or the built-in loader and a RAM image,
// checks what it can, writes what it received to files and says what it is doing.
// A pseudo-terminal carries no DTR, so a line quiet for 100 ms, or closed by the
// host, counts as the reset that starts a new session. With --say it plays a
// program that, once a RAM image is loaded, says a text and echoes what it hears.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/line_rate.h"
#include "serial/hmac.h"
#include "serial/monitor.h"

namespace {

// Plays the device end of a serial download as a state machine fed one byte at a time. Serve polls
// the terminal's master and hands what it reads to Board::Receive, which passes it to the handler
// of the current stage: handshake, reply, loader longs, then RAM bytes or a last stage that
// ignores input. Replies gather in one queue that SendReplies drains. Reset is the way back to the
// waiting stage, and it saves a RAM image before clearing the session. Faults from the command
// line act in the reply and at a count of download bytes.
constexpr uint8_t kSyncByte = 0xF9;
constexpr uint8_t kBitZero = 0xFE;
constexpr int kHandshakeBits = 250;
constexpr int kVersionBits = 8;
constexpr uint8_t kHandshakeSeed = 0x50;
constexpr int kEncodedBytes = 11;
constexpr size_t kLoaderLongs = 512;
// Leaves 2048 - 2016 = 32 bytes, or longs 504 to 511, for the signature or marker that ends a boot
// loader.
constexpr size_t kSignatureOffset = 2016;
constexpr size_t kRamSizeLong = 19;
constexpr int kFaultyReply = 100;
constexpr uint8_t kBadReplyByte = 0x55;
constexpr uint64_t kResetQuietMs = 100;
constexpr int kPollMs = 5;
constexpr useconds_t kClosedLinePollUs = 5000;
// The loaded program speaks this long after the host has the line open, time
// enough for the host to set the line's rate.
constexpr uint64_t kSayDelayMs = 150;
constexpr uint32_t kBitsPerByte = 10;

enum class Fault { none, silent, wrong_bit, bad_byte, stall, hangup };

struct FaultName {
  const char* name;
  Fault fault;
};

constexpr FaultName kFaultNames[] = {{"none", Fault::none},           {"silent", Fault::silent},
                                     {"wrong-bit", Fault::wrong_bit}, {"bad-byte", Fault::bad_byte},
                                     {"stall", Fault::stall},         {"hangup", Fault::hangup}};

struct BoardKind {
  int version;
  uint32_t ram_size;
};

// The boards that take a RAM image; versions 32..34 take a boot loader.
constexpr BoardKind kRamBoards[] = {{146, 0x80000}, {167, 0x40000}};

constexpr char kUsage[] =
    "usage: boardsim [--version N] [--link PATH] [--out PREFIX] [--fault KIND] [--fault-after N]\n"
    "  --version N      version byte sent after the handshake (default 167)\n"
    "  --link PATH      a symbolic link to the pseudo-terminal, for VORN_COMn\n"
    "  --out PREFIX     write PREFIX.loader (2,048 bytes) and PREFIX.ram as received\n"
    "  --fault KIND     silent, wrong-bit, bad-byte (in the handshake reply),\n"
    "                   stall or hangup (after --fault-after download bytes, default 16384)\n"
    "  --say TEXT       after a RAM image, send TEXT once the host has the line open,\n"
    "                   then echo what arrives, as a loaded program would\n"
    "  --baud RATE      the rate the program of --say talks at (default 115200)\n";

struct Options {
  int version = 167;
  std::string link;
  std::string out;
  Fault fault = Fault::none;
  size_t fault_after = 16384;
  // Unset means no program runs after the RAM image; an empty text still gives one that echoes.
  std::optional<std::string> say;
  uint32_t say_baud = serial::kMonitorBaud;
};

volatile sig_atomic_t g_stop = 0;

void Say(const std::string& text) { std::printf("boardsim: %s\n", text.c_str()); }

uint64_t Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so 0xA7 gives 167. Empty
// text, trailing characters and values outside low..high fail, but value may have been overwritten
// by then.
bool ParseNumber(const char* text, long low, long high, long& value) {
  char* end;
  errno = 0;
  value = std::strtol(text, &end, 0);
  return errno == 0 && *text && !*end && value >= low && value <= high;
}

bool ParseFault(std::string_view text, Fault& fault) {
  for (const FaultName& entry : kFaultNames)
    if (text == entry.name) {
      fault = entry.fault;
      return true;
    }
  return false;
}

bool ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    long number;
    // A value that fails its check falls through the chain to the last test, which refuses it:
    // --version 300 matches no branch and returns false.
    if (arg == "--version" && ParseNumber(value, 0, 255, number)) options.version = static_cast<int>(number);
    else if (arg == "--fault-after" && ParseNumber(value, 0, 1L << 30, number)) options.fault_after = number;
    else if (arg == "--link") options.link = value;
    else if (arg == "--out") options.out = value;
    else if (arg == "--say") options.say = value;
    else if (arg == "--baud" && serial::ParseBaud(value)) options.say_baud = *serial::ParseBaud(value);
    else if (arg != "--fault" || !ParseFault(value, options.fault)) return false;
  }
  return true;
}

// Written beside the final name and renamed, so a reader never sees half a file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose writes out what is still buffered, so its failure counts as a failed write and the
  // rename is skipped.
  if (file) written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) Say("cannot write " + path);
}

// The long from eleven bytes of three data bits each, most significant first;
// false when a byte breaks the fixed pattern.
bool DecodeLong(const uint8_t* bytes, uint32_t& value) {
  uint64_t bits = 0;
  for (int k = 0; k < kEncodedBytes; ++k) {
    // In the last byte bit 6 belongs to the fixed pattern, which leaves bits 0 and 3 for data: 10
    // * 3 + 2 = 32.
    uint8_t pattern = k == kEncodedBytes - 1 ? 0xF2 : 0x92;
    uint8_t data_mask = k == kEncodedBytes - 1 ? 0x09 : 0x49;
    if ((bytes[k] & ~data_mask) != pattern) return false;
    // Bit 0 is the most significant of the three, then bit 3, then bit 6: 0x93 passes the pattern
    // check and adds binary 100.
    bits = bits << 3 | (bytes[k] & 1) << 2 | (bytes[k] >> 3 & 1) << 1 | (bytes[k] >> 6 & 1);
  }
  value = static_cast<uint32_t>(bits >> 1);  // the last byte's third bit is the pattern's
  return true;
}

// One simulated board, living through many sessions. It keeps a reference to the options, which
// must outlive it, and uses the master descriptor without closing it.
class Board {
 public:
  Board(const Options& options, int master, const serial::LoaderKey& key)
      : options_(options), master_(master), key_(key) {}

  void Receive(const uint8_t* bytes, size_t count);
  void Reset(const char* why);
  // True in the done stage as well, so a session that failed or finished also waits for a reset
  // before a new handshake is heard.
  bool InSession() const { return stage_ != Stage::waiting; }
  // The loaded program says its text once the line has been open a while.
  void LineClosed() { say_due_ = 0; }
  void LineOpen();
  bool Stalled() const { return stalled_; }
  bool HungUp() const { return hung_up_; }

 private:
  // The done stage swallows bytes until Reset; it is reached after a wrong handshake bit, a
  // malformed long or a boot loader.
  enum class Stage { waiting, handshake, replying, longs, ram, done };

  int NextBit();
  void OnByte(uint8_t byte);
  void OnHandshakeByte(uint8_t byte);
  void OnReplyClock(uint8_t byte);
  uint8_t ReplyByte();
  void OnDownloadByte(uint8_t byte);
  void OnLong(uint32_t value);
  void OnLoader();
  void CheckBootLoader(const std::vector<uint8_t>& image);
  void StartRam();
  void InjectFault();
  void FinishSession();
  void SendReplies();
  void Echo(const uint8_t* bytes, size_t count);
  bool HostRateMatches();
  void SendPaced(const std::string& text);

  const Options& options_;
  int master_;
  serial::LoaderKey key_;
  Stage stage_ = Stage::waiting;
  uint8_t register_ = 0;
  int count_ = 0;
  std::vector<uint8_t> replies_;
  std::vector<uint8_t> group_;
  std::vector<uint32_t> longs_;
  std::vector<uint8_t> ram_;
  uint32_t ram_expected_ = 0;
  size_t download_bytes_ = 0;
  bool stalled_ = false;
  bool hung_up_ = false;
  bool running_ = false;  // a RAM image was loaded and the program of --say runs
  bool said_ = false;
  uint64_t say_due_ = 0;  // 0 while the line is closed
};

std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    uint8_t c = bytes[i];
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else if (c == '\\' || c == '"') text += std::string("\\") + static_cast<char>(c);
    else if (c >= 32 && c < 127) text += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

// The same generator as the host's, continued past the bits it sent.
int Board::NextBit() {
  // The returned bit is the register's lowest before the shift; the new lowest is the exclusive or
  // of bits 7, 5, 4 and 1. From the seed 0x50 the first bit is 0 and the register becomes 0xA1, so
  // the second bit is 1.
  uint8_t r = register_;
  register_ = static_cast<uint8_t>((r << 1 & 0xFE) | ((r >> 7 ^ r >> 5 ^ r >> 4 ^ r >> 1) & 1));
  return r & 1;
}

void Board::Receive(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  // The program gets input once Reset has ended the download session; until then, bytes still
  // belong to the RAM stage.
  if (running_ && stage_ == Stage::waiting) {
    // A handshake means the host reset the board: the program stops.
    while (i < count && bytes[i] != kSyncByte) ++i;
    Echo(bytes, i);
    if (i == count) return;
    running_ = false;
    Say("program stopped by a handshake");
  }
  for (; i < count && !stalled_ && !hung_up_; ++i) OnByte(bytes[i]);
  SendReplies();
}

void Board::Echo(const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  Say("received \"" + Printable(bytes, count) + "\"");
  SendPaced(std::string(reinterpret_cast<const char*>(bytes), count));
}

// Serve calls this on each pass outside a session while the line is open. The first call sets the
// deadline, later ones return until it passes, and said_ keeps the text from being sent twice. A
// line closed before the deadline starts the delay anew.
void Board::LineOpen() {
  if (!running_ || said_) return;
  uint64_t now = Now();
  if (say_due_ == 0) say_due_ = now + kSayDelayMs;
  if (now < say_due_) return;
  said_ = true;
  SendPaced(*options_.say);
  Say("said \"" + Printable(reinterpret_cast<const uint8_t*>(options_.say->data()), options_.say->size()) + "\" at " +
      std::to_string(options_.say_baud) + " baud");
}

// At another rate than the program's the host reads noise, as it would from a board.
bool Board::HostRateMatches() {
  std::optional<uint32_t> host = posix::LineRate(master_);
  if (host == options_.say_baud) return true;
  Say("the host's line is at " + (host ? std::to_string(*host) : std::string("an unknown rate")) +
      " baud, the program's at " + std::to_string(options_.say_baud) + ": the host reads noise");
  return false;
}

void Board::SendPaced(const std::string& text) {
  bool clear = HostRateMatches();
  // At 115200 baud this is 10000000 / 115200, cut to 86 microseconds.
  useconds_t byte_time = static_cast<useconds_t>(1000000ull * kBitsPerByte / options_.say_baud);
  for (char c : text) {
    // Noise is the inverted byte with the top bit set: 0x41 becomes 0xBE, which is outside ASCII.
    uint8_t byte = clear ? static_cast<uint8_t>(c) : static_cast<uint8_t>(~c | 0x80);
    replies_.push_back(byte);
    SendReplies();
    usleep(byte_time);
  }
}

void Board::OnByte(uint8_t byte) {
  switch (stage_) {
    case Stage::waiting:
      if (byte != kSyncByte) return;
      stage_ = Stage::handshake;
      register_ = kHandshakeSeed;
      count_ = 0;
      return;
    case Stage::handshake:
      return OnHandshakeByte(byte);
    case Stage::replying:
      return OnReplyClock(byte);
    case Stage::longs:
    case Stage::ram:
    case Stage::done:
      return OnDownloadByte(byte);
  }
}

void Board::OnHandshakeByte(uint8_t byte) {
  // A right byte is 0xFE for a zero bit or 0xFF for a one; anything else, even another sync byte,
  // ends the attempt until the next reset.
  if (byte != (kBitZero | NextBit())) {
    Say("handshake bit " + std::to_string(count_) + " is wrong: ignoring the host");
    stage_ = Stage::done;
    return;
  }
  if (++count_ < kHandshakeBits) return;
  Say("handshake received");
  // The register is left as it is, because the reply continues the sequence where the host's bits
  // ended.
  stage_ = Stage::replying;
  count_ = 0;
}

// Each sync byte clocks out one reply bit: the sequence continued, then the version.
void Board::OnReplyClock(uint8_t byte) {
  if (byte != kSyncByte) return;
  uint8_t reply = ReplyByte();
  if (options_.fault != Fault::silent) replies_.push_back(reply);
  // Bits are counted even when kept silent, so the stage still moves on after 250 + 8 = 258 sync
  // bytes.
  if (++count_ < kHandshakeBits + kVersionBits) return;
  Say(options_.fault == Fault::silent ? "kept silent (fault)"
                                      : "answered as version " + std::to_string(options_.version));
  stage_ = Stage::longs;
}

uint8_t Board::ReplyByte() {
  // The version goes lowest bit first: 167 is binary 10100111 and leaves as 1, 1, 1, 0, 0, 1, 0,
  // 1.
  int bit = count_ < kHandshakeBits ? NextBit() : (options_.version >> (count_ - kHandshakeBits)) & 1;
  if (count_ == kFaultyReply && options_.fault == Fault::wrong_bit) {
    Say("sending a wrong handshake bit (fault)");
    bit ^= 1;
  }
  if (count_ == kFaultyReply && options_.fault == Fault::bad_byte) {
    Say("sending a bad reply byte (fault)");
    return kBadReplyByte;
  }
  return static_cast<uint8_t>(kBitZero | bit);
}

void Board::OnDownloadByte(uint8_t byte) {
  // Equality makes the fault fire at most once in a session. A loader takes 512 * 11 = 5632 bytes,
  // so the default of 16384 falls on byte 10752 of the RAM image.
  if (++download_bytes_ == options_.fault_after) InjectFault();
  if (stage_ == Stage::ram) {
    ram_.push_back(byte);
    if (ram_.size() != ram_expected_) return;
    Say("RAM image received");
    // The program is marked as running here but speaks after Reset, since Serve calls LineOpen
    // outside a session.
    if (options_.say) running_ = true, said_ = false, say_due_ = 0;
    return;
  }
  if (stage_ != Stage::longs) return;
  group_.push_back(byte);
  if (group_.size() < kEncodedBytes) return;
  uint32_t value;
  if (DecodeLong(group_.data(), value)) {
    OnLong(value);
  } else {
    Say("malformed long " + std::to_string(longs_.size()) + ": ignoring the rest");
    stage_ = Stage::done;
  }
  group_.clear();
}

void Board::OnLong(uint32_t value) {
  longs_.push_back(value);
  if (longs_.size() == kLoaderLongs) OnLoader();
}

void Board::OnLoader() {
  // Longs are laid out lowest byte first: 0x04030201 becomes 01 02 03 04.
  std::vector<uint8_t> image;
  for (uint32_t value : longs_)
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(value >> (8 * i)));
  if (!options_.out.empty()) WriteFile(options_.out + ".loader", image);
  stage_ = Stage::done;
  if (options_.version >= 32 && options_.version <= 34) return CheckBootLoader(image);
  StartRam();
}

void Board::CheckBootLoader(const std::vector<uint8_t>& image) {
  // Version 32 expects an HMAC-SHA256 of the first 2016 bytes right behind them; versions 33 and
  // 34 want each of the longs 504 to 511 to be 1.
  if (options_.version == 32) {
    uint8_t signature[serial::kSignatureSize];
    serial::HmacSha256(key_, image.data(), kSignatureOffset, signature);
    bool good = std::memcmp(signature, image.data() + kSignatureOffset, sizeof signature) == 0;
    Say(good ? "loader received, signature correct" : "loader received, signature WRONG");
    return;
  }
  bool marked = true;
  for (size_t i = kSignatureOffset / 4; i < kLoaderLongs; ++i) marked = marked && longs_[i] == 1;
  Say(marked ? "loader received, marker correct" : "loader received, marker WRONG");
}

void Board::StartRam() {
  // The size comes from the loader itself and is what the RAM stage counts to; a differing size in
  // kRamBoards is reported and changes nothing else.
  ram_expected_ = longs_[kRamSizeLong];
  Say("built-in loader received, it asks for " + std::to_string(ram_expected_) + " RAM bytes");
  for (const BoardKind& kind : kRamBoards)
    if (kind.version == options_.version && kind.ram_size != ram_expected_)
      Say("this board has " + std::to_string(kind.ram_size) + " bytes of RAM");
  stage_ = Stage::ram;
}

void Board::InjectFault() {
  if (options_.fault == Fault::stall) {
    Say("no longer reading (fault)");
    stalled_ = true;
  } else if (options_.fault == Fault::hangup) {
    Say("closing the line (fault)");
    hung_up_ = true;
  }
}

void Board::FinishSession() {
  if (stage_ == Stage::longs && longs_.size() == 1 && longs_[0] == 0) Say("told to stop");
  else if (stage_ == Stage::longs && !longs_.empty())
    Say("download cut off after " + std::to_string(longs_.size()) + " longs");
  // The RAM file is written when the session ends, so a partial image is saved too, and the file
  // appears after the quiet time or the close rather than at the last byte.
  if (stage_ != Stage::ram) return;
  Say(std::to_string(ram_.size()) + " RAM bytes received");
  if (!options_.out.empty()) WriteFile(options_.out + ".ram", ram_);
}

void Board::Reset(const char* why) {
  // Has to come first: it reports and saves from the stage and buffers cleared below. running_ and
  // said_ are left alone, so a loaded program outlives the reset that lets it speak.
  FinishSession();
  Say(why);
  stage_ = Stage::waiting;
  group_.clear();
  longs_.clear();
  ram_.clear();
  download_bytes_ = 0;
  stalled_ = false;
}

void Board::SendReplies() {
  size_t sent = 0;
  // The master does not block, so a full terminal gives EAGAIN: wait a millisecond and try the
  // rest again. Another error drops what is left in the queue.
  while (sent < replies_.size()) {
    ssize_t written = write(master_, replies_.data() + sent, replies_.size() - sent);
    if (written > 0) sent += static_cast<size_t>(written);
    else if (written < 0 && errno != EAGAIN && errno != EINTR) break;
    else usleep(1000);
  }
  replies_.clear();
}

// The master of a new pseudo-terminal, its slave made raw; -1 on failure.
int OpenTerminal(std::string& slave_path) {
  // Serve reads after a poll whether or not data came, and O_NONBLOCK keeps that read from
  // hanging; O_NOCTTY keeps the terminal from becoming this process's controlling one.
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  slave_path = ptsname(master);
  int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
  termios line;
  if (slave < 0 || tcgetattr(slave, &line) != 0) return -1;
  // Raw mode keeps the terminal from echoing the handshake or translating its bytes.
  cfmakeraw(&line);
  tcsetattr(slave, TCSANOW, &line);
  // With no slave open, a read of the master fails with EIO, which is how Serve tells that the
  // host has closed the line.
  close(slave);
  return master;
}

void OnSignal(int) { g_stop = 1; }

// The handler sets a flag, so Serve returns and main can close the master and remove the link.
// Ignoring SIGPIPE turns such a write into an error return.
void CatchSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

// While stalled nothing is read; the session ends when the host closes the line.
void WaitWhileStalled(Board& board, int master) {
  pollfd line = {master, 0, 0};
  if (poll(&line, 1, kPollMs) > 0 && (line.revents & POLLHUP)) {
    // Unread bytes of the broken download would otherwise reach the next session.
    tcflush(master, TCIFLUSH);
    board.Reset("line closed by the host");
  }
}

void Serve(Board& board, int master) {
  uint8_t buffer[8192];
  uint64_t last_byte = Now();
  bool line_open = false;
  while (!g_stop && !board.HungUp()) {
    if (board.Stalled()) {
      WaitWhileStalled(board, master);
      continue;
    }
    pollfd line = {master, POLLIN, 0};
    poll(&line, 1, kPollMs);
    // Read even if poll timed out: EIO means a closed line, while EAGAIN means an open one with
    // nothing to read.
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count < 0 && errno == EIO) {
      if (board.InSession()) board.Reset("line closed by the host");
      board.LineClosed();
      line_open = false;
      // A closed line makes poll return at once, so this sleep keeps the loop from spinning.
      usleep(kClosedLinePollUs);
      continue;
    }
    if (!line_open) {
      line_open = true;
      Say("line opened by the host");
    }
    if (count > 0) {
      last_byte = Now();
      board.Receive(buffer, static_cast<size_t>(count));
    } else if (board.InSession() && Now() - last_byte >= kResetQuietMs) {
      board.Reset("line quiet: reset");
    }
    if (!board.InSession()) board.LineOpen();
  }
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Options options;
  if (!ParseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::optional<serial::LoaderKey> key = serial::LoaderKeySetting();
  if (!key) {
    std::fprintf(stderr, "boardsim: %s must be 32 hexadecimal digits\n", serial::kLoaderKeyVariable);
    return 2;
  }
  std::string slave_path;
  int master = OpenTerminal(slave_path);
  if (master < 0) {
    std::fprintf(stderr, "boardsim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  if (!options.link.empty()) {
    unlink(options.link.c_str());
    if (symlink(slave_path.c_str(), options.link.c_str()) != 0) {
      std::fprintf(stderr, "boardsim: cannot link %s: %s\n", options.link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  CatchSignals();
  Say("board version " + std::to_string(options.version) + " on " + slave_path +
      (options.link.empty() ? "" : " (" + options.link + ")"));
  Board board(options, master, *key);
  Serve(board, master);
  close(master);
  if (!options.link.empty()) unlink(options.link.c_str());
  return 0;
}
