// File access for the host side of compiling: names, case-insensitive lookup,
// whole-file reads, atomic saves and the conversion of a file into editor text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/errors.h"

namespace builder {

// The path with the text from the last "." of its file part replaced by "." + ext.
std::string ChangeExt(std::string_view path, std::string_view ext);
// The path without its directory.
std::string FilePart(std::string_view path);
// The text with its letters in upper case, as the progress and the dialogs show file names.
std::string UpperCase(std::string text);
// The directory of path with a trailing delimiter, or "" for a bare file name.
std::string DirectoryOf(std::string_view path);
// Adds the trailing delimiter a directory text lacks.
std::string WithDelimiter(std::string_view directory);
// The directory of the running executable, with a trailing delimiter.
std::string ExecutableDirectory();

// Makes the folder and each missing folder on the way to it with mode (less the
// umask); folders that exist are left as they are. Throws FileError.
void MakeDirectories(const std::string& folder, unsigned mode);

// True when path names an existing file that is not a directory.
bool IsFile(const std::string& path);

// The existing file that path names: the exact name first (also a symbolic link
// that leads nowhere, whose reading then fails), else a case-insensitive match in
// the same directory. Directories do not count as files.
std::optional<std::string> FindFile(const std::string& path);

// An open regular file for reading; anything else (a FIFO, a device, a directory)
// is refused without blocking. Throws FileError.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  uint64_t Size() const { return size_; }
  void ReadExactly(uint8_t* dest, size_t count);

 private:
  std::string path_;
  int fd_;
  uint64_t size_;
};

// Reads the whole file into dest; a file larger than capacity is an error.
size_t ReadFileInto(const std::string& path, uint8_t* dest, size_t capacity);

// What a save does with a name that is, or links to, a device or a FIFO.
enum class OtherNodes {
  write_in_place,  // written as it stands (/dev/stdout, a pipe); a FIFO nobody reads is an error
  refuse,          // "PATH: not a regular file"
};

// Creates or replaces the file with exactly count bytes. The old file is replaced
// by a rename, so a failed write leaves it intact; a symbolic link stays a link
// and its target is replaced; a file the user may not write is refused; the
// replacement keeps the old file's mode. A device or a FIFO is never replaced by a
// regular file: other_nodes says what happens instead. Temporaries that killed
// saves left in the directory are removed. Throws FileError.
void SaveFile(const std::string& path, const uint8_t* bytes, size_t count,
              OtherNodes other_nodes = OtherNodes::write_in_place);

struct FileToSave {
  std::string path;
  const uint8_t* bytes;
  size_t count;
};

// Saves the files as SaveFile saves each (devices and FIFOs written in place), one
// after the other: a file is replaced only after every file before it was, and
// nothing after the first that fails.
// Their writes and waits for the disk overlap. Throws the first FileError.
void SaveFiles(const std::vector<FileToSave>& files);

// Device and inode: two names for one file have the same identity.
struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

struct StrippedText {
  size_t length;
  size_t control_characters;  // removed, not counting the line feeds of line ends
};

// Turns file bytes into editor text in place: CR LF becomes CR, a lone LF (as
// Linux tools write) becomes CR, and every other control character except tab is
// removed.
StrippedText StripLinefeeds(uint8_t* text, size_t length);

// Storage that a file is read into. Its start is aligned for the kernel's copy:
// on some processors a read into memory 16 bytes past a 32-byte boundary takes
// five times as long. Growing it leaves the new bytes unset, as the read is
// about to fill them.
template <typename T>
struct ReadAlignedAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  ReadAlignedAllocator() = default;
  template <typename U>
  ReadAlignedAllocator(const ReadAlignedAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlignment); }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
    else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ReadAlignedAllocator<U>&) const {
    return true;
  }
};
using FileText = std::vector<uint8_t, ReadAlignedAllocator<uint8_t>>;

// A file read as editor text, by the editor and the command line alike.
struct EditorText {
  // Its storage holds one byte more, so that the 0 the compiler's text ends in
  // can follow without moving it.
  FileText text;
  size_t control_characters;  // removed, not counting the line feeds of line ends
};

// Reads the file and turns it into editor text (StripLinefeeds). The limit is on
// the text, so that a full buffer saved with its line feeds loads again; a file
// of more than twice capacity is refused unread. Throws FileError: EISDIR for a
// directory, EFBIG for too much text.
EditorText ReadEditorText(const std::string& path, size_t capacity);

// Text as files hold it: a line feed after every carriage return.
std::vector<uint8_t> InsertLineFeeds(const uint8_t* text, size_t length);

}  // namespace builder
