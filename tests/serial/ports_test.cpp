/*
 * Checks how a COM port number becomes a device path: the VORN_COMn variable wins, then the saved
 * setting, then the standard /dev/ttyUSB device. The PortMap fixture keeps the settings in a
 * scratch folder through XDG_CONFIG_HOME and clears the port variables, so its tests start from
 * the defaults. DevicePath takes only a port number, so a choice has to be saved before it can be
 * looked up. The other tests list devices from a made-up device folder and open a pseudo-terminal
 * that is locked.
 */
#include "platform/posix/ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>

#include "platform/posix/serial_port.h"
#include "tests/serial/board_support.h"

namespace {

using namespace board_support;

// The settings file in a scratch folder, no VORN_COMn set.
class PortMap : public testing::Test {
 protected:
  PortMap() {
    setenv("XDG_CONFIG_HOME", dir.Dir().c_str(), 1);
    for (int port = 1; port <= serial::kPortCount; ++port) unsetenv(("VORN_COM" + std::to_string(port)).c_str());
  }
  // The environment outlives the test, so VORN_COM9 is cleared here even when a test stops before
  // its own unsetenv.
  ~PortMap() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("VORN_COM9");
  }
  TempDir dir;
};

TEST_F(PortMap, EnvironmentThenSettingsThenTheUsbSerialDevices) {
  // The default counts from zero: port n is ttyUSB(n - 1).
  EXPECT_EQ(posix::DevicePath(1), "/dev/ttyUSB0");
  EXPECT_EQ(posix::DevicePath(9), "/dev/ttyUSB8");
  builder::Settings settings;
  posix::ChoosePortDevice(settings, 9, "/dev/serial/by-id/usb-Board-if00");
  posix::ChoosePortDevice(settings, 2, "/dev/ttyUSB1");  // the standard device: nothing to keep
  settings.Save();
  EXPECT_EQ(posix::DevicePath(9), "/dev/serial/by-id/usb-Board-if00");
  EXPECT_EQ(builder::Settings().GetString(posix::PortSettingName(2)), std::nullopt);
  setenv("VORN_COM9", "/dev/pts/7", 1);
  posix::PortDevice device = posix::PortDeviceOf(9, builder::Settings());
  EXPECT_EQ(device.path, "/dev/pts/7");
  EXPECT_EQ(posix::PortSourceText(9, device.source), "VORN_COM9");
  unsetenv("VORN_COM9");
  posix::ChoosePortDevice(settings, 9, "");
  settings.Save();
  EXPECT_EQ(posix::DevicePath(9), "/dev/ttyUSB8");
}

TEST_F(PortMap, ListPortsNamesEachPortsDeviceAndTheDevicesPresent) {
  builder::Settings settings;
  posix::ChoosePortDevice(settings, 2, "/dev/ttyACM0");
  settings.Save();
  setenv("VORN_COM9", "/dev/pts/7", 1);
  RunResult run = RunVornc({"--list-ports"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.substr(0, run.out.find("COM3")),
            "COM1  /dev/ttyUSB0  (default)\n"
            "COM2  /dev/ttyACM0  (settings)\n");
  // Which devices follow the heading depends on the machine, so the check stops there.
  EXPECT_NE(run.out.find("COM9  /dev/pts/7  (VORN_COM9)\nserial devices present:"), std::string::npos) << run.out;
}

TEST(SerialDevicesPresent, StableNamesFirstThenUsbAndAcmDevices) {
  TempDir dev;
  for (const char* name : {"ttyUSB1", "ttyACM0", "ttyUSB0", "ttyS0", "tty1", "null"}) WriteBytes(dev / name, "");
  std::filesystem::create_directories(dev.path() / "serial" / "by-id");
  std::filesystem::create_symlink("../../ttyUSB1", dev.path() / "serial/by-id/usb-Maker_Board_42-if00-port0");
  // The target does not exist: the name is still listed, but stands for nothing.
  std::filesystem::create_symlink("../../gone", dev.path() / "serial/by-id/usb-Unplugged");
  std::vector<posix::PresentDevice> present = posix::SerialDevicesPresent(dev.path().string());
  std::vector<std::string> shown;
  // Only the device's own path loses the scratch prefix; the target of a link keeps it. ttyUSB1 is
  // listed twice, once by its stable name and once as itself.
  for (const posix::PresentDevice& device : present)
    shown.push_back(device.path.substr(dev.Dir().size()) + " " + device.stands_for);
  EXPECT_EQ(shown, (std::vector<std::string>{"serial/by-id/usb-Maker_Board_42-if00-port0 " + dev.Dir() + "ttyUSB1",
                                             "serial/by-id/usb-Unplugged ", "ttyUSB0 ", "ttyUSB1 ", "ttyACM0 "}));
  EXPECT_TRUE(posix::SerialDevicesPresent(dev.Dir() + "absent").empty());
}

// The link's probe skips a port that another serial program holds.
TEST(Port, HeldByAnotherProgramIsRefused) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave = ptsname(master);
  int holder = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // A flock belongs to the open file description, so a second open in this same process is refused
  // just as another program's would be.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  posix::PosixSerialDevice device;
  EXPECT_FALSE(device.OpenPath(slave, 115200));
  EXPECT_EQ(device.OpenError(), slave + ": in use by another program");
  // Closing the only descriptor of that description releases the lock.
  close(holder);
  EXPECT_TRUE(device.OpenPath(slave, 115200)) << device.OpenError();
  EXPECT_EQ(device.OpenError(), "");
  device.Close();
  close(master);
}

}  // namespace
