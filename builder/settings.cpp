/*
 * Keeps named text values in memory, loaded from one file at construction, and writes them back
 * only on Save. Numbers, booleans and lists are all stored as text through SetString and Remove,
 * which refuse bad names and note what changed. Save reads the file again and applies just those
 * noted names to it.
 */
#include "builder/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "builder/errors.h"
#include "builder/files.h"

namespace builder {
namespace {

constexpr char kSettingsFolder[] = "vorn";
constexpr char kSettingsFileName[] = "vorn.conf";
// A settings file is a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxSettingsFileSize = 1 << 20;
// Settings may name the user's files: the folder is the user's alone, as the
// base directory specification asks.
constexpr unsigned kSettingsFolderMode = 0700;
constexpr char kHeader[] = "# Vorn's settings, written by Vorn; one name=value a line.\n";

// A relative or empty HOME is passed over for the user database, and the root directory is the
// last resort.
std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return "/";
}

// A raw line feed would split the entry in two. The backslash is doubled so that a value such as
// C:\new is saved as C:\\new and does not come back with a line feed in it.
std::string Escape(std::string_view value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else if (c == '\r') escaped += "\\r";
    else escaped += c;
  }
  return escaped;
}

// An unknown escape keeps its character, as a hand-edited file may have one.
std::string Unescape(std::string_view text) {
  std::string value;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      value += text[i];
      continue;
    }
    char next = text[++i];
    value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return value;
}

using Values = std::map<std::string, std::string, std::less<>>;

// Parsing starts only after the whole file was read, so a failed read gives an empty map and never
// half of the settings.
Values ReadValues(const std::string& path) {
  Values values;
  std::string text;
  try {
    InputFile file(path);
    if (file.Size() > kMaxSettingsFileSize) return values;
    text.resize(static_cast<size_t>(file.Size()));
    file.ReadExactly(reinterpret_cast<uint8_t*>(text.data()), text.size());
  } catch (const FileError&) {
    return values;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // This drops the carriage return of a CR LF line end; one that belongs to a value is stored
    // escaped and survives.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t equals = line.find('=');
    // The header line contains an equals sign too, but the text before it has spaces and a "#", so
    // it is refused as a name.
    if (equals == std::string_view::npos || !IsSettingName(line.substr(0, equals))) continue;
    // The first equals sign splits the line, so a=b=c gives a the value b=c. The last of several
    // lines with one name wins.
    values.insert_or_assign(std::string(line.substr(0, equals)), Unescape(line.substr(equals + 1)));
  }
  return values;
}

std::string ListItemName(std::string_view name, size_t index) {
  return std::string(name) + "." + std::to_string(index);
}

}  // namespace

std::string SettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config && config[0] == '/' ? config : HomeDirectory() + "/.config";
  return WithDelimiter(base) + kSettingsFolder + "/" + kSettingsFileName;
}

bool IsSettingName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

// The path member is declared before the values, so it is already set when the file is read from
// it.
Settings::Settings(std::string path) : path_(std::move(path)), values_(ReadValues(path_)) {}

std::optional<std::string> Settings::GetString(std::string_view name) const {
  auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::string Settings::GetString(std::string_view name, std::string_view fallback) const {
  return GetString(name).value_or(std::string(fallback));
}

bool Settings::GetBool(std::string_view name, bool fallback) const {
  std::optional<std::string> value = GetString(name);
  // A missing value equals neither text and so reaches the fallback.
  if (value == "true") return true;
  if (value == "false") return false;
  return fallback;
}

int64_t Settings::GetInt(std::string_view name, int64_t fallback) const {
  std::optional<std::string> value = GetString(name);
  if (!value) return fallback;
  int64_t number = 0;
  const char* end = value->data() + value->size();
  auto [stop, error] = std::from_chars(value->data(), end, number);
  // The whole text must be consumed: 12px stops early and gives the fallback, as does a number too
  // large for 64 bits.
  return error == std::errc() && stop == end ? number : fallback;
}

std::vector<std::string> Settings::GetList(std::string_view name) const {
  std::vector<std::string> values;
  while (std::optional<std::string> value = GetString(ListItemName(name, values.size() + 1))) values.push_back(*value);
  return values;
}

void Settings::SetString(std::string_view name, std::string_view value) {
  if (!IsSettingName(name)) return;
  values_.insert_or_assign(std::string(name), std::string(value));
  changed_.emplace(name);
}

void Settings::SetBool(std::string_view name, bool value) { SetString(name, value ? "true" : "false"); }

void Settings::SetInt(std::string_view name, int64_t value) { SetString(name, std::to_string(value)); }

void Settings::SetList(std::string_view name, const std::vector<std::string>& values) {
  for (size_t i = 1; i <= values.size(); ++i) SetString(ListItemName(name, i), values[i - 1]);
  // Drops what a longer old list left behind: going from four items to two removes items 3 and 4.
  // An empty list removes from item 1 on.
  for (size_t i = values.size() + 1; GetString(ListItemName(name, i)); ++i) Remove(ListItemName(name, i));
}

void Settings::Remove(std::string_view name) {
  if (!IsSettingName(name)) return;
  if (auto found = values_.find(name); found != values_.end()) values_.erase(found);
  // Noted even when the name is not held here, since another program may have added it to the
  // file; Save then erases it there.
  changed_.emplace(name);
}

void Settings::Save() {
  Values merged = ReadValues(path_);
  for (const std::string& name : changed_) {
    // A changed name that has no value any more was removed.
    auto value = values_.find(name);
    if (value != values_.end()) merged.insert_or_assign(name, value->second);
    else merged.erase(name);
  }
  std::string text = kHeader;
  for (const auto& [name, value] : merged) text += name + "=" + Escape(value) + "\n";
  MakeDirectories(DirectoryOf(path_), kSettingsFolderMode);
  SaveFile(path_, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Reached only when the save succeeded; after a failure the changes stay noted and a later Save
  // tries them again.
  values_ = std::move(merged);
  changed_.clear();
}

}  // namespace builder
