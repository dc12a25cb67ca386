#include "platform/posix/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace posix {
namespace {

constexpr uint64_t kWriteGraceMs = 1000;
constexpr uint32_t kBitsPerByte = 10;
constexpr useconds_t kDrainPollUs = 200;

struct BaudCode {
  uint32_t baud;
  speed_t code;
};

constexpr BaudCode kBaudCodes[] = {{115200, B115200}, {2000000, B2000000}};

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
  if (!SpeedCode(baud, code) || tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  line.c_cflag &= ~(CRTSCTS | HUPCL | CSTOPB | PARENB | CSIZE);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  return cfsetispeed(&line, code) == 0 && cfsetospeed(&line, code) == 0 && tcsetattr(fd, TCSANOW, &line) == 0;
}

// A device without modem lines (a pseudo-terminal) answers ENOTTY or EINVAL: nothing to drive.
void ModemLines(int fd, unsigned long request, int lines) { ioctl(fd, request, &lines); }

}  // namespace

std::string DevicePath(int port_number) {
  std::string variable = "VORN_COM" + std::to_string(port_number);
  if (const char* path = std::getenv(variable.c_str())) return path;
  return "/dev/ttyUSB" + std::to_string(port_number - 1);
}

PosixSerialDevice::~PosixSerialDevice() { Close(); }

bool PosixSerialDevice::Open(int port_number, uint32_t baud) {
  Close();
  fd_ = open(DevicePath(port_number).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (!isatty(fd_) || ioctl(fd_, TIOCEXCL) != 0 || !ConfigureLine(fd_, baud)) {
    Close();
    return false;
  }
  baud_ = baud;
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
