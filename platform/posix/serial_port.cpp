#include "platform/posix/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "platform/posix/line_rate.h"
#include "platform/posix/ports.h"

namespace posix {
namespace {

constexpr uint64_t kWriteGraceMs = 1000;
constexpr uint32_t kBitsPerByte = 10;
constexpr useconds_t kDrainPollUs = 200;

struct BaudCode {
  uint32_t baud;
  speed_t code;
};

// The rates termios has a constant for; others are set by number (SetLineRate).
constexpr BaudCode kBaudCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000}};

bool SpeedCode(uint32_t baud, speed_t& code) {
  for (const BaudCode& entry : kBaudCodes)
    if (entry.baud == baud) {
      code = entry.code;
      return true;
    }
  return false;
}

uint64_t Now() { return MonotonicTicks().Milliseconds(); }

// Raw bytes, 8N1, no flow control of any kind, and DTR left alone on close.
bool ConfigureLine(int fd, uint32_t baud) {
  termios line;
  speed_t code;
  bool standard = SpeedCode(baud, code);
  if (!standard) code = B115200;  // replaced by the number below
  if (baud == 0 || tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  line.c_cflag &= ~(CRTSCTS | HUPCL | CSTOPB | PARENB | CSIZE);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  return cfsetispeed(&line, code) == 0 && cfsetospeed(&line, code) == 0 && tcsetattr(fd, TCSANOW, &line) == 0 &&
         (standard || SetLineRate(fd, baud));
}

// A device without modem lines (a pseudo-terminal) answers ENOTTY or EINVAL: nothing to drive.
void ModemLines(int fd, unsigned long request, int lines) { ioctl(fd, request, &lines); }

}  // namespace

std::string DevicePath(int port_number) { return PortDeviceOf(port_number, builder::Settings()).path; }

PosixSerialDevice::~PosixSerialDevice() { Close(); }

bool PosixSerialDevice::Open(int port_number, uint32_t baud) { return OpenPath(DevicePath(port_number), baud); }

// Serial programs on Linux take an exclusive flock on the device they use, so a
// port that another one holds is refused rather than shared byte by byte.
bool PosixSerialDevice::OpenPath(const std::string& path, uint32_t baud) {
  Close();
  auto fail = [&](const std::string& reason) {
    open_error_ = path + ": " + reason;
    Close();
    return false;
  };
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return fail(errno == EBUSY ? kInUse : std::strerror(errno));
  if (!isatty(fd_)) return fail("not a serial device (not a terminal)");
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? kInUse : std::strerror(errno));
  if (ioctl(fd_, TIOCEXCL) != 0) return fail(std::strerror(errno));
  if (!ConfigureLine(fd_, baud)) return fail("the device does not take " + std::to_string(baud) + " baud");
  baud_ = baud;
  open_error_.clear();
  ModemLines(fd_, TIOCMBIC, TIOCM_DTR | TIOCM_RTS);
  return true;
}

bool PosixSerialDevice::SetBaud(uint32_t baud) {
  if (!ConfigureLine(fd_, baud)) return false;
  baud_ = baud;
  return true;
}

void PosixSerialDevice::SetDtr(bool on) { ModemLines(fd_, on ? TIOCMBIS : TIOCMBIC, TIOCM_DTR); }

void PosixSerialDevice::PurgeReceive() { tcflush(fd_, TCIFLUSH); }

long PosixSerialDevice::Read(uint8_t* destination, size_t capacity) {
  ssize_t count = read(fd_, destination, capacity);
  if (count >= 0) return count;
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

// Bounded by the time the line needs for the bytes plus a grace second, so a board
// that stops reading cannot hang the program.
long PosixSerialDevice::Write(const uint8_t* bytes, size_t count) {
  uint64_t deadline = Now() + count * kBitsPerByte * 1000 / baud_ + kWriteGraceMs;
  size_t done = 0;
  while (done < count) {
    ssize_t written = write(fd_, bytes + done, count - done);
    if (written > 0) done += static_cast<size_t>(written);
    else if (written < 0 && errno != EAGAIN && errno != EINTR) return -1;
    else if (!WaitWritable(deadline)) break;
  }
  WaitDrained(deadline);
  return static_cast<long>(done - std::min(done, Queued()));
}

bool PosixSerialDevice::WaitWritable(uint64_t deadline) {
  uint64_t now = Now();
  if (now >= deadline) return false;
  pollfd port = {fd_, POLLOUT, 0};
  poll(&port, 1, static_cast<int>(deadline - now));
  return true;
}

size_t PosixSerialDevice::Queued() const {
  int queued = 0;
  return ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<size_t>(queued) : 0;
}

// Written means gone out of the driver's queue, so that a change of the line
// rate afterwards cannot catch bytes still waiting to go out.
void PosixSerialDevice::WaitDrained(uint64_t deadline) {
  while (Queued() > 0 && Now() < deadline) usleep(kDrainPollUs);
}

// tcdrain also waits for the transmitter's own buffer, which TIOCOUTQ does not
// count, but it has no time limit of its own: it runs on a thread of its own with
// a copy of the descriptor, and is given up on at the deadline. A pseudo-terminal
// reports its output drained as soon as the other side's buffer has taken it.
bool PosixSerialDevice::Drain() {
  auto deadline = std::chrono::milliseconds(Queued() * kBitsPerByte * 1000 / baud_ + kWriteGraceMs);
  int copy = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  auto drained = std::make_shared<std::promise<bool>>();
  std::future<bool> result = drained->get_future();
  std::thread([copy, drained] {
    drained->set_value(tcdrain(copy) == 0);
    close(copy);
  }).detach();
  if (result.wait_for(deadline) == std::future_status::ready) return result.get();
  // The stalled bytes are dropped, which also lets the waiting tcdrain return.
  tcflush(fd_, TCOFLUSH);
  return false;
}

// Bytes still queued after a stall would make close wait for them.
void PosixSerialDevice::Close() {
  if (fd_ < 0) return;
  if (Queued() > 0) tcflush(fd_, TCOFLUSH);
  close(fd_);
  fd_ = -1;
}

uint64_t MonotonicTicks::Milliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace posix
