// Which device each COM port stands for, and the serial devices present.
#pragma once

#include <string>
#include <vector>

#include "builder/settings.h"

namespace posix {

// Where a port's device comes from, in the order they are asked.
enum class PortSource {
  environment,  // VORN_COMn
  settings,     // port.COMn in the settings file, chosen in the COM port dialog
  standard,     // /dev/ttyUSB<n-1>
};

struct PortDevice {
  std::string path;
  PortSource source;
};

// /dev/ttyUSB<n-1>: COMn's device when nothing else names one.
std::string StandardDevicePath(int port_number);
// "port.COM3": the setting that holds COM3's device.
std::string PortSettingName(int port_number);
PortDevice PortDeviceOf(int port_number, const builder::Settings& settings);
// "VORN_COM3", "settings" or "default", as a list of ports shows the source.
std::string PortSourceText(int port_number, PortSource source);
// Keeps path as COMn's device in the settings; an empty path goes back to the standard one.
void ChoosePortDevice(builder::Settings& settings, int port_number, const std::string& path);

// A serial device found under dev: the stable names of /dev/serial/by-id/ (with
// the device each stands for), then ttyUSB* and ttyACM*, each group sorted.
struct PresentDevice {
  std::string path;
  std::string stands_for;  // the by-id link's device, or empty
};
std::vector<PresentDevice> SerialDevicesPresent(const std::string& dev = "/dev");

}  // namespace posix
