/*
 * Opens the POSIX serial device on the slave side of a pseudo-terminal and checks what that does
 * to the line. The fixture holds the master side and points port 4 at the slave through VORN_COM4,
 * so written bytes can be read back from the master. Settings are read through a second
 * descriptor, because they belong to the terminal and not to the descriptor that set them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/serial_port.h"

namespace {

// The device on a pseudo-terminal, with a second view of the line's settings.
class PortOnPseudoTerminal : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_path_ = ptsname(master_);
    setenv("VORN_COM4", slave_path_.c_str(), 1);
  }
  void TearDown() override {
    device.Close();
    unsetenv("VORN_COM4");
    close(master_);
  }
  termios Line() {
    int view = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
    termios line{};
    EXPECT_EQ(tcgetattr(view, &line), 0);
    close(view);
    return line;
  }

  posix::PosixSerialDevice device;
  int master_ = -1;
  std::string slave_path_;
};

TEST_F(PortOnPseudoTerminal, OpensExclusiveRawAndSwitchesTo2000000Baud) {
  // A pseudo-terminal has no modem lines: the DTR request's ENOTTY must not fail the open.
  ASSERT_TRUE(device.Open(4, 115200));
  int exclusive = 0;
  int view = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_EQ(ioctl(view, TIOCGEXCL, &exclusive), 0);
  close(view);
  EXPECT_EQ(exclusive, 1);
  termios line = Line();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  // CS8 fills the whole CSIZE mask, so equality also demands that the parity, second stop bit,
  // hardware flow control and hang-up flags are all clear.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(line.c_cc[VMIN], 0);
  device.SetDtr(true);
  device.SetDtr(false);
  ASSERT_TRUE(device.SetBaud(2000000));
  // The argument reads the settings afresh into line, and the input speed check below relies on
  // that new copy.
  EXPECT_EQ(cfgetospeed(&(line = Line())), B2000000);
  EXPECT_EQ(cfgetispeed(&line), B2000000);
}

TEST_F(PortOnPseudoTerminal, ReadsReturnAtOnceAndWritesArrive) {
  ASSERT_TRUE(device.Open(4, 115200));
  uint8_t buffer[16];
  EXPECT_EQ(device.Read(buffer, sizeof buffer), 0);
  const uint8_t bytes[] = {0xF9, 0xFE, 0xFF};
  EXPECT_EQ(device.Write(bytes, sizeof bytes), 3);
  uint8_t arrived[3];
  EXPECT_EQ(read(master_, arrived, sizeof arrived), 3);
  EXPECT_EQ(arrived[2], 0xFF);
}

TEST(Port, ThatIsNoTerminalDoesNotOpen) {
  // The null device can be opened but has no terminal settings; the second path cannot be opened
  // at all.
  setenv("VORN_COM4", "/dev/null", 1);
  posix::PosixSerialDevice device;
  EXPECT_FALSE(device.Open(4, 115200));
  setenv("VORN_COM4", "/nonexistent/COM4", 1);
  EXPECT_FALSE(device.Open(4, 115200));
  EXPECT_FALSE(device.IsOpen());
  unsetenv("VORN_COM4");
}

}  // namespace
