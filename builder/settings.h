// The settings that the language and the loader do not define (the editor's
// options, recent files, which device each COM port stands for), kept in one
// plain text file of "name=value" lines: $XDG_CONFIG_HOME/vorn/vorn.conf, by
// default ~/.config/vorn/vorn.conf.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace builder {

// $XDG_CONFIG_HOME/vorn/vorn.conf, or ~/.config/vorn/vorn.conf when that is unset
// or not absolute.
std::string SettingsFilePath();

// A name is letters, digits, '.', '_' and '-'; a value is any text (saved with
// backslash, carriage return and line feed escaped as \\, \r and \n).
bool IsSettingName(std::string_view name);

class Settings {
 public:
  // Reads the file at path; a file that is absent or unreadable gives no settings,
  // and a line that is not "name=value" is skipped.
  explicit Settings(std::string path = SettingsFilePath());

  const std::string& Path() const { return path_; }

  std::optional<std::string> GetString(std::string_view name) const;
  std::string GetString(std::string_view name, std::string_view fallback) const;
  // "true" or "false"; anything else reads as the fallback.
  bool GetBool(std::string_view name, bool fallback) const;
  // A decimal number that fits; anything else reads as the fallback.
  int64_t GetInt(std::string_view name, int64_t fallback) const;
  // The values of name.1, name.2, ... up to the first that is missing.
  std::vector<std::string> GetList(std::string_view name) const;

  // A name that IsSettingName refuses is ignored.
  void SetString(std::string_view name, std::string_view value);
  void SetBool(std::string_view name, bool value);
  void SetInt(std::string_view name, int64_t value);
  // Replaces the whole list name.1 ... name.N.
  void SetList(std::string_view name, const std::vector<std::string>& values);
  void Remove(std::string_view name);

  // Writes the file through SaveFile (the old file survives a failure), creating
  // its directory. What another program saved there since this was read stays,
  // except for the names this object changed. Throws FileError.
  void Save();

 private:
  std::string path_;
  std::map<std::string, std::string, std::less<>> values_;
  std::set<std::string, std::less<>> changed_;  // set or removed since reading
};

}  // namespace builder
