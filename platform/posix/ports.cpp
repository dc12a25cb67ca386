/*
 * Finds the device path for a COM port number and lists the serial devices that are present.
 * PortDeviceOf takes the first source that answers, and ChoosePortDevice edits the setting it asks
 * second, leaving it to the caller to save the settings. SerialDevicesPresent reads the folders
 * anew on each call, so its result is a snapshot.
 */
#include "platform/posix/ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace posix {
namespace {

constexpr char kPortVariablePrefix[] = "VORN_COM";
constexpr char kStandardDevicePrefix[] = "/dev/ttyUSB";
constexpr const char* kDevicePrefixes[] = {"ttyUSB", "ttyACM"};

std::string PortVariable(int port_number) { return kPortVariablePrefix + std::to_string(port_number); }

// The entries of folder whose names pass keep, sorted; none when it cannot be read.
template <typename Keep>
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder, Keep keep) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  // Opening and stepping both report through error instead of throwing, so a folder that is
  // missing or fails halfway just ends the list.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    if (keep(entry->path().filename().string())) found.push_back(entry->path());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::string StandardDevicePath(int port_number) { return kStandardDevicePrefix + std::to_string(port_number - 1); }

std::string PortSettingName(int port_number) { return "port.COM" + std::to_string(port_number); }

PortDevice PortDeviceOf(int port_number, const builder::Settings& settings) {
  if (const char* path = std::getenv(PortVariable(port_number).c_str())) return {path, PortSource::environment};
  // An empty setting counts as none and falls through to the standard device.
  if (std::optional<std::string> path = settings.GetString(PortSettingName(port_number)); path && !path->empty())
    return {*path, PortSource::settings};
  return {StandardDevicePath(port_number), PortSource::standard};
}

std::string PortSourceText(int port_number, PortSource source) {
  switch (source) {
    case PortSource::environment:
      return PortVariable(port_number);
    case PortSource::settings:
      return "settings";
    case PortSource::standard:
      break;
  }
  return "default";
}

void ChoosePortDevice(builder::Settings& settings, int port_number, const std::string& path) {
  // The standard device is kept as the absence of a setting: choosing /dev/ttyUSB2 for COM3
  // removes port.COM3.
  if (path.empty() || path == StandardDevicePath(port_number)) settings.Remove(PortSettingName(port_number));
  else settings.SetString(PortSettingName(port_number), path);
}

std::vector<PresentDevice> SerialDevicesPresent(const std::string& dev) {
  std::vector<PresentDevice> present;
  for (const std::filesystem::path& link :
       Entries(std::filesystem::path(dev) / "serial" / "by-id", [](const std::string&) { return true; })) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(link, error);
    // A link whose target cannot be resolved is still listed, with nothing in stands_for.
    present.push_back({link.string(), error ? std::string() : target.string()});
  }
  for (const char* prefix : kDevicePrefixes)
    for (const std::filesystem::path& device :
         Entries(dev, [prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; }))
      present.push_back({device.string(), ""});
  return present;
}

}  // namespace posix
