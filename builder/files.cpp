#include "builder/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace builder {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;
constexpr int kTemporaryNameAttempts = 100;
// A file on disk has at most a line feed for every character of its text.
constexpr uint64_t kLineFeedExpansion = 2;

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Characters the load removes, other than the line feeds of line ends.
bool IsDroppedControl(uint8_t c) { return c < 32 && c != kTab && c != kCr && c != kLf; }

// Smallest name wins, so the choice among several matches does not depend on
// the directory's order.
std::optional<std::string> FindCaseInsensitive(const std::string& directory, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.empty() ? "." : directory.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir.get())) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    std::string candidate = directory + entry->d_name;
    if (IsFile(candidate) && (!found || candidate < *found)) found = candidate;
  }
  return found;
}

void WriteAll(int fd, const std::string& path, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw FileError{path, written < 0 ? errno : EIO};
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

// A new file beside path, created with the usual permissions.
int CreateTemporaryFile(const std::string& path, std::string& temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = DirectoryOf(path) + "." + FilePart(path) + "." + std::to_string(getpid()) + "." +
                std::to_string(counter++) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The replacement keeps the permissions of the file it replaces.
void KeepMode(int fd, const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) fchmod(fd, info.st_mode & 07777);
}

void WriteTemporary(int fd, const std::string& path, const uint8_t* bytes, size_t count) {
  KeepMode(fd, path);
  WriteAll(fd, path, bytes, count);
  if (fsync(fd) != 0) throw FileError{path, errno};
}

}  // namespace

std::string FileError::Message() const { return path + ": " + std::strerror(error_number); }

std::string FilePart(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string WithDelimiter(std::string_view directory) {
  std::string result(directory);
  if (result.empty() || result.back() != '/') result += '/';
  return result;
}

std::string ChangeExt(std::string_view path, std::string_view ext) {
  size_t file_start = DirectoryOf(path).size();
  size_t dot = path.rfind('.');
  size_t stem_end = dot != std::string_view::npos && dot >= file_start ? dot : path.size();
  return std::string(path.substr(0, stem_end)) + "." + std::string(ext);
}

std::string ExecutableDirectory() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  return DirectoryOf(std::string_view(buffer, static_cast<size_t>(length)));
}

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<std::string> FindFile(const std::string& path) {
  if (IsFile(path)) return path;
  return FindCaseInsensitive(DirectoryOf(path), FilePart(path));
}

InputFile::InputFile(const std::string& path) : path_(path), fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  struct stat info;
  if (fd_ < 0) throw FileError{path, errno};
  if (fstat(fd_, &info) != 0) {
    int error_number = errno;
    close(fd_);
    throw FileError{path, error_number};
  }
  size_ = static_cast<uint64_t>(info.st_size);
}

InputFile::~InputFile() { close(fd_); }

// A file that ends early (shrank since its size was taken) is an error too.
void InputFile::ReadExactly(uint8_t* dest, size_t count) {
  while (count > 0) {
    ssize_t got = read(fd_, dest, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw FileError{path_, got < 0 ? errno : EIO};
    dest += got;
    count -= static_cast<size_t>(got);
  }
}

size_t ReadFileInto(const std::string& path, uint8_t* dest, size_t capacity) {
  InputFile file(path);
  if (file.Size() > capacity) throw FileError{path, EFBIG};
  file.ReadExactly(dest, static_cast<size_t>(file.Size()));
  return static_cast<size_t>(file.Size());
}

void SaveFile(const std::string& path, const uint8_t* bytes, size_t count) {
  std::string temporary;
  int fd = CreateTemporaryFile(path, temporary);
  if (fd < 0) throw FileError{path, errno};
  try {
    WriteTemporary(fd, path, bytes, count);
  } catch (const FileError&) {
    close(fd);
    unlink(temporary.c_str());
    throw;
  }
  int close_result = close(fd);
  if (close_result != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
    int error_number = errno;
    unlink(temporary.c_str());
    throw FileError{path, error_number};
  }
}

size_t StripLinefeeds(uint8_t* text, size_t length) {
  size_t kept = 0;
  uint8_t previous = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (c == kLf && previous != kCr) text[kept++] = kCr;
    else if (c >= 32 || c == kTab || c == kCr) text[kept++] = c;
    previous = c;
  }
  return kept;
}

EditorText ReadEditorText(const std::string& path, size_t capacity) {
  if (IsDirectory(path)) throw FileError{path, EISDIR};
  InputFile file(path);
  if (file.Size() > kLineFeedExpansion * capacity) throw FileError{path, EFBIG};
  EditorText result{std::vector<uint8_t>(static_cast<size_t>(file.Size())), 0};
  std::vector<uint8_t>& text = result.text;
  file.ReadExactly(text.data(), text.size());
  result.control_characters = static_cast<size_t>(std::count_if(text.begin(), text.end(), IsDroppedControl));
  text.resize(StripLinefeeds(text.data(), text.size()));
  if (text.size() > capacity) throw FileError{path, EFBIG};
  return result;
}

std::vector<uint8_t> InsertLineFeeds(const uint8_t* text, size_t length) {
  std::vector<uint8_t> disk;
  disk.reserve(length + static_cast<size_t>(std::count(text, text + length, kCr)));
  for (size_t i = 0; i < length; ++i) {
    disk.push_back(text[i]);
    if (text[i] == kCr) disk.push_back(kLf);
  }
  return disk;
}

}  // namespace builder
