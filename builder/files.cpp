#include "builder/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <future>
#include <memory>

#include "compiler/compiler.h"

namespace builder {
namespace {

constexpr uint8_t kLf = 10;
constexpr uint8_t kTab = 9;
constexpr int kTemporaryNameAttempts = 100;
// A file on disk has at most a line feed for every character of its text.
constexpr uint64_t kLineFeedExpansion = 2;
// Keeps a temporary's name within the file system's limit however long the file's is.
constexpr size_t kTemporaryStemLength = 100;
constexpr size_t kHostNameCapacity = 255;
constexpr char kTemporarySuffix[] = ".vorn-tmp";
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinkHops = 40;
constexpr char kNotRegularFile[] = "not a regular file";

// Reading a FIFO or a device could block for ever or have effects; only regular
// files are read. Directories keep the system's own error.
void RequireRegularFile(const struct stat& info, const std::string& path) {
  if (S_ISDIR(info.st_mode)) throw FileError{path, EISDIR};
  if (!S_ISREG(info.st_mode)) throw FileError{path, 0, kNotRegularFile};
}

// Bytes the load keeps as they are: a table, as every byte of a text is looked up.
constexpr std::array<bool, 256> kKeptAsIs = [] {
  std::array<bool, 256> kept{};
  for (int c = 0; c < 256; ++c) kept[c] = c >= 32 || c == kTab || c == kCr;
  return kept;
}();

// Texts are looked through sixteen bytes at a time for the rare byte that changes.
using ByteBlock = uint8_t __attribute__((vector_size(16)));

// The place of the first byte the load changes among the sixteen at p, or 16.
size_t FirstChangedInBlock(const uint8_t* p) {
  ByteBlock block;
  std::memcpy(&block, p, sizeof block);
  auto changed = (block < ' ') & (block != kTab) & (block != kCr);
  uint64_t halves[2];
  std::memcpy(halves, &changed, sizeof halves);
  for (size_t half = 0; half < 2; ++half) {
    if (halves[half] == 0) continue;
    int bits =
        std::endian::native == std::endian::little ? std::countr_zero(halves[half]) : std::countl_zero(halves[half]);
    return half * 8 + static_cast<size_t>(bits) / 8;
  }
  return sizeof block;
}

// The place of the first byte from i on that the load changes, or length.
size_t NextChanged(const uint8_t* text, size_t i, size_t length) {
  for (; i + sizeof(ByteBlock) <= length; i += sizeof(ByteBlock))
    if (size_t changed = FirstChangedInBlock(text + i); changed < sizeof(ByteBlock)) return i + changed;
  while (i < length && kKeptAsIs[text[i]]) ++i;
  return i;
}

// Below this a file's buffer is not worth a system call of its own.
constexpr size_t kPrefaultedSize = 64 * 1024;

// Makes the pages of a fresh buffer present in one go: a fault for each page
// as the read fills them costs more. Only a hint; a kernel without it leaves the
// faults to the read.
void PrefaultForWriting(uint8_t* start, size_t length) {
  if (length < kPrefaultedSize) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t first = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(start) + length) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

// A directory text as DirectoryOf gives it: "" is the current directory.
std::unique_ptr<DIR, int (*)(DIR*)> OpenDirectory(const std::string& directory) {
  return {opendir(directory.empty() ? "." : directory.c_str()), closedir};
}

// Smallest name wins, so the choice among several matches does not depend on
// the directory's order.
std::optional<std::string> FindCaseInsensitive(const std::string& directory, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir = OpenDirectory(directory);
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

std::string HostName() {
  char name[kHostNameCapacity + 1] = {};
  if (gethostname(name, kHostNameCapacity) != 0) return "localhost";
  return name;
}

// A temporary's name tells which process on which host made it, so that a later
// save can tell a killed write's leftovers from a write still under way.
std::string TemporaryName(const std::string& target, unsigned counter) {
  return DirectoryOf(target) + "." + FilePart(target).substr(0, kTemporaryStemLength) + "." + HostName() + "." +
         std::to_string(getpid()) + "." + std::to_string(counter) + kTemporarySuffix;
}

// Cuts ".<digits>" off the end of name into number; false when name does not end so.
bool CutNumber(std::string_view& name, long& number) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const char* end = name.data() + name.size();
  auto [stop, error] = std::from_chars(name.data() + dot + 1, end, number);
  if (error != std::errc() || stop != end) return false;
  name.remove_suffix(name.size() - dot);
  return true;
}

// The process that made the temporary called name on host, or 0 when the name is
// not one of this program's temporaries from that host.
pid_t TemporaryOwner(std::string_view name, const std::string& host) {
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return 0;
  name.remove_suffix(std::strlen(kTemporarySuffix));
  long counter = 0, owner = 0;
  if (!CutNumber(name, counter) || !CutNumber(name, owner) || owner <= 0 || owner > INT_MAX) return 0;
  return name.ends_with("." + host) ? static_cast<pid_t>(owner) : 0;
}

// Removes what killed saves left in directory: this user's temporaries whose
// process on this host no longer exists. A live process's file is never touched.
void RemoveStaleTemporaries(const std::string& directory) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir = OpenDirectory(directory);
  if (!dir) return;
  const std::string host = HostName();
  while (dirent* entry = readdir(dir.get())) {
    pid_t owner = TemporaryOwner(entry->d_name, host);
    if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == geteuid())
      unlinkat(dirfd(dir.get()), entry->d_name, 0);
  }
}

// A new file beside target, created with the usual permissions.
int CreateTemporaryFile(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = TemporaryName(target, counter++);
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The file that path finally names: each symbolic link followed, a relative one
// from the directory the link lies in. A dangling link names the file to create.
std::string ResolveLinks(const std::string& path) {
  std::string target = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    char link[PATH_MAX];
    ssize_t length = readlink(target.c_str(), link, sizeof link);
    if (length < 0) throw FileError{path, errno};
    if (static_cast<size_t>(length) == sizeof link) throw FileError{path, ENAMETOOLONG};
    std::string next(link, static_cast<size_t>(length));
    target = next.starts_with('/') ? next : DirectoryOf(target) + next;
  }
  throw FileError{path, ELOOP};
}

// Replacing a file needs only the directory's permission; a file the user may
// not write is refused all the same, as other tools refuse it.
void CheckWritable(const std::string& target, const std::string& path) {
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) throw FileError{path, errno};
}

// The replacement keeps the permissions of the file it replaces.
void KeepMode(int fd, const std::string& target) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0) fchmod(fd, info.st_mode & 07777);
}

void WriteTemporary(int fd, const std::string& target, const std::string& path, const uint8_t* bytes, size_t count) {
  KeepMode(fd, target);
  WriteAll(fd, path, bytes, count);
  if (fsync(fd) != 0) throw FileError{path, errno};
}

// A file's new contents, written and synced beside it, not yet in its place; or,
// for a device or a FIFO, the bytes that are written into it as it stands.
struct Replacement {
  std::string path;
  std::string target;
  std::string temporary;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
};

bool InPlace(const Replacement& replacement) { return replacement.temporary.empty(); }

// Opened without blocking, so that a FIFO nobody reads is an error and not a hang;
// the writes then wait for the reader as writes to a pipe do.
bool WriteInPlace(const Replacement& replacement) {
  int fd = open(replacement.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw FileError{replacement.path, errno};
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) {
    // A regular file took the node's place since it was looked at: it is replaced as files are.
    close(fd);
    return false;
  }
  try {
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) throw FileError{replacement.path, errno};
    WriteAll(fd, replacement.path, replacement.bytes, replacement.count);
  } catch (const FileError&) {
    close(fd);
    throw;
  }
  if (close(fd) != 0) throw FileError{replacement.path, errno};
  return true;
}

// A name that is, or links to, a device or a FIFO is never renamed over: it is
// written as it stands or refused. The name is looked at through the system's own
// link following, so that /dev/stdout finds the pipe or terminal behind it.
std::optional<Replacement> OtherNode(const std::string& path, const uint8_t* bytes, size_t count,
                                     OtherNodes other_nodes) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISDIR(info.st_mode)) throw FileError{path, EISDIR};
  if (other_nodes == OtherNodes::refuse) throw FileError{path, 0, kNotRegularFile};
  return Replacement{path, path, {}, bytes, count};
}

Replacement WriteReplacement(const std::string& path, const uint8_t* bytes, size_t count, OtherNodes other_nodes) {
  if (std::optional<Replacement> node = OtherNode(path, bytes, count, other_nodes)) return *node;
  // Through a symbolic link the link's target is replaced, and the link stays.
  Replacement replacement{path, ResolveLinks(path), {}};
  CheckWritable(replacement.target, path);
  RemoveStaleTemporaries(DirectoryOf(replacement.target));
  int fd = CreateTemporaryFile(replacement.target, replacement.temporary);
  if (fd < 0) throw FileError{path, errno};
  try {
    WriteTemporary(fd, replacement.target, path, bytes, count);
  } catch (const FileError&) {
    close(fd);
    unlink(replacement.temporary.c_str());
    throw;
  }
  if (close(fd) != 0) {
    int error_number = errno;
    unlink(replacement.temporary.c_str());
    throw FileError{path, error_number};
  }
  return replacement;
}

void Replace(const Replacement& replacement, OtherNodes other_nodes) {
  if (InPlace(replacement)) {
    if (WriteInPlace(replacement)) return;
    Replace(WriteReplacement(replacement.path, replacement.bytes, replacement.count, other_nodes), other_nodes);
    return;
  }
  // A node put in the file's place while the replacement was written stays as it is.
  struct stat info;
  bool other_node = lstat(replacement.target.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  if (other_node || rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    int error_number = errno;
    unlink(replacement.temporary.c_str());
    if (other_node) throw FileError{replacement.path, 0, kNotRegularFile};
    throw FileError{replacement.path, error_number};
  }
}

}  // namespace

std::string FileError::Message() const { return path + ": " + (reason ? reason : std::strerror(error_number)); }

std::string FilePart(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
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

void MakeDirectories(const std::string& folder, unsigned mode) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
      throw FileError{part, errno};
    if (slash == std::string::npos) return;
  }
}

// A symbolic link that leads nowhere, or round in a loop, is found under its own
// name: its reading then says what is wrong with it, instead of a search going on
// to another directory's file.
std::optional<std::string> FindFile(const std::string& path) {
  if (IsFile(path)) return path;
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0) return path;
  return FindCaseInsensitive(DirectoryOf(path), FilePart(path));
}

// Looked at before it is opened, so that opening has no effect on a device, and
// opened without blocking, so that a FIFO put there since cannot hang the read.
InputFile::InputFile(const std::string& path) : path_(path), fd_(-1) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) throw FileError{path, errno};
  RequireRegularFile(info, path);
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw FileError{path, errno};
  try {
    if (fstat(fd_, &info) != 0) throw FileError{path, errno};
    RequireRegularFile(info, path);
  } catch (const FileError&) {
    close(fd_);
    throw;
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

void SaveFile(const std::string& path, const uint8_t* bytes, size_t count, OtherNodes other_nodes) {
  Replace(WriteReplacement(path, bytes, count, other_nodes), other_nodes);
}

// The first file is written and synced here, each other one on a thread of its
// own (or here too, when no thread can start), so that the waits for the disk
// overlap; the replacements follow in order, each as soon as its file is ready.
void SaveFiles(const std::vector<FileToSave>& files) {
  auto write = [](const FileToSave& file) {
    return WriteReplacement(file.path, file.bytes, file.count, OtherNodes::write_in_place);
  };
  std::vector<std::future<Replacement>> others;
  for (size_t i = 1; i < files.size(); ++i)
    others.push_back(std::async(std::launch::async | std::launch::deferred, write, std::cref(files[i])));
  std::optional<FileError> failure;
  auto settle = [&failure](auto&& written) {
    try {
      Replacement replacement = written();
      if (failure) {
        if (!InPlace(replacement)) unlink(replacement.temporary.c_str());
      } else {
        Replace(replacement, OtherNodes::write_in_place);
      }
    } catch (const FileError& error) {
      if (!failure) failure = error;
    }
  };
  if (!files.empty()) settle([&] { return write(files[0]); });
  for (std::future<Replacement>& other : others) settle([&] { return other.get(); });
  if (failure) throw *failure;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// Runs of bytes that stay as they are move at one go, and not at all before
// the first byte that changes.
StrippedText StripLinefeeds(uint8_t* text, size_t length) {
  StrippedText result{0, 0};
  size_t& kept = result.length;
  size_t i = 0;
  uint8_t previous = 0;
  for (;;) {
    size_t run = NextChanged(text, i, length);
    if (run > i) {
      previous = text[run - 1];
      if (kept != i) std::memmove(text + kept, text + i, run - i);
      kept += run - i;
    }
    if (run == length) return result;
    uint8_t c = text[run];
    if (c != kLf) ++result.control_characters;
    else if (previous != kCr) text[kept++] = kCr;
    previous = c;
    i = run + 1;
  }
}

EditorText ReadEditorText(const std::string& path, size_t capacity) {
  InputFile file(path);
  if (file.Size() > kLineFeedExpansion * capacity) throw FileError{path, EFBIG};
  EditorText result;
  FileText& text = result.text;
  text.reserve(static_cast<size_t>(file.Size()) + 1);
  PrefaultForWriting(text.data(), text.capacity());
  text.resize(static_cast<size_t>(file.Size()));
  file.ReadExactly(text.data(), text.size());
  StrippedText stripped = StripLinefeeds(text.data(), text.size());
  if (stripped.length > capacity) throw FileError{path, EFBIG};
  text.resize(stripped.length);
  result.control_characters = stripped.control_characters;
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
