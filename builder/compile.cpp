#include "builder/compile.h"

#include <algorithm>
#include <cstring>

#include "builder/images.h"

namespace builder {
namespace {

constexpr char kNestingMessage[] = "Object nesting exceeds 16 levels - illegal circular reference may exist";
constexpr char kCannotFindMessage[] = "Cannot find .lumo or .obj file for ";
constexpr char kObjLimitMessage[] = "Obj files exceed 64k";
constexpr char kDatLimitMessage[] = "DAT files exceed 64k";
constexpr char kReadFailureMessage[] = "Failure reading file ";
constexpr char kRuntimeMemoryMessage[] = "Object exceeds runtime memory limit by ";
constexpr char kChangedMessage[] = " changed during the compile";
// An output folder is as open as the user's umask lets it be, as the sources' folders are.
constexpr unsigned kOutputDirectoryMode = 0777;

// A name slot of CompilerData, read no further than the slot (or limit) allows.
std::string SlotText(const char* slot, size_t limit) { return std::string(slot, strnlen(slot, limit)); }

// The search modes from mode to the library file directory, in order.
std::vector<SearchFrom> SearchLevels(SearchFrom mode) {
  std::vector<SearchFrom> levels;
  for (int level = static_cast<int>(mode); level <= static_cast<int>(SearchFrom::library); ++level)
    levels.push_back(static_cast<SearchFrom>(level));
  return levels;
}

}  // namespace

void KeptOutputs::Keep(const std::string& path, const uint8_t* bytes, size_t count) {
  files_[path].assign(bytes, bytes + count);
}

const std::vector<uint8_t>* KeptOutputs::Find(const std::string& path) const {
  if (auto exact = files_.find(path); exact != files_.end()) return &exact->second;
  const std::string directory = DirectoryOf(path);
  const std::string name = UpperCase(FilePart(path));
  for (const auto& [kept_path, bytes] : files_)
    if (DirectoryOf(kept_path) == directory && UpperCase(FilePart(kept_path)) == name) return &bytes;
  return nullptr;
}

PlainTextBuffer::PlainTextBuffer() : text_{0} {}

// The text is used where it was read: the 0 goes into the byte kept for it.
void PlainTextBuffer::LoadEditorFile(const std::string& path) {
  FileText text = ReadEditorText(path, kTextAreaSize).text;
  text.push_back(0);
  text_ = std::move(text);
  file_name_ = path;
}

TextAreas::TextAreas()
    : list_(std::make_unique_for_overwrite<uint8_t[]>(kTextAreaSize)),
      doc_(std::make_unique_for_overwrite<uint8_t[]>(kTextAreaSize)) {}

void TextAreas::AttachTo(CompilerData& data) const {
  data.ListBuffer = list_.get();
  data.ListLimit = kTextAreaSize;
  data.DocBuffer = doc_.get();
  data.DocLimit = kTextAreaSize;
}

CompileOrchestration::CompileOrchestration(TextBuffer& buffer, ProgressSink& progress, ErrorReporter& reporter)
    : buffer_(buffer), progress_(progress), reporter_(reporter), data_(*GetCompilerData()) {}

void CompileOrchestration::SetDirectories(const std::string& top_file_name, const std::string& current_file_name,
                                          std::optional<std::string> library_directory) {
  directories_[0] = top_file_name.empty() ? "<none>" : DirectoryOf(top_file_name);
  directories_[1] = DirectoryOf(current_file_name);
  directories_[2] = library_directory ? WithDelimiter(*library_directory) : "";
}

// Finding the executable costs more than most compiles' whole search.
const std::string& CompileOrchestration::Directory(SearchFrom level) const {
  std::string& directory = directories_[static_cast<int>(level) - 1];
  if (level == SearchFrom::library && directory.empty()) directory = ExecutableDirectory();
  return directory;
}

void CompileOrchestration::SetOutputDirectory(const std::string& directory) {
  output_directory_ = directory.empty() ? "" : WithDelimiter(directory);
}

std::string CompileOrchestration::OutputStem(const std::string& source) const {
  return output_directory_.empty() ? source : output_directory_ + FilePart(source);
}

void CompileOrchestration::CompileTree(std::string root_file, SearchFrom start, bool dat_only,
                                       const std::vector<std::string>& further_outputs) {
  data_.DatOnly = dat_only ? 1 : 0;
  compile_root_file_ = root_file;
  nesting_depth_ = 0;
  obj_lines_.clear();
  guard_.Clear();
  written_from_.clear();
  // What cannot be written is the source's error: that is what the user compiled.
  try {
    if (!output_directory_.empty()) MakeDirectories(output_directory_, kOutputDirectoryMode);
  } catch (const FileError& error) {
    PlatformError(root_file, error.Message());
  }
  // The root's own outputs are checked before anything is written.
  guard_.AddSource(root_file);
  std::vector<std::string> outputs = OutputsOf(root_file);
  outputs.insert(outputs.end(), further_outputs.begin(), further_outputs.end());
  RefuseOverwritingSources(outputs);
  CompileRecursively(root_file, start);
}

std::string CompileOrchestration::CompileRecursively(const std::string& file_name, SearchFrom search_mode) {
  progress_.ShowStatus(UpperCase(FilePart(file_name)));
  if (++nesting_depth_ > kMaxNesting) CompileError(kNestingMessage);
  sub_object_files_.clear();
  LoadCompilerFile(file_name);
  guard_.AddSource(file_name);
  RunPass(CompilePass1);
  // Compiling a child overwrites CompilerData, so the list is kept here, with the
  // object file each child compiled from source has just written.
  std::vector<SubObject> sub_objects = SavedSubObjects();
  std::vector<std::optional<std::string>> compiled(sub_objects.size());
  for (size_t i = 0; i < sub_objects.size(); ++i)
    compiled[i] = CompileSubObject(file_name, search_mode, sub_objects[i]);
  // Pass 2 relies on the state that pass 1 of this very file leaves, which only
  // a child's compile can have overwritten.
  if (std::ranges::any_of(compiled, [](const auto& object) { return object.has_value(); })) {
    LoadCompilerFile(file_name);
    RunPass(CompilePass1);
    if (!SameNames(SavedSubObjects(), sub_objects)) CompileError(file_name + kChangedMessage);
  }
  LoadObjFiles(sub_objects, compiled, search_mode);
  LoadDatFiles(search_mode);
  SetSourceFileName(file_name);
  RunPass(CompilePass2);
  if (!data_.DatOnly) CheckRuntimeMemory();
  const std::vector<std::string> outputs = OutputsOf(buffer_.CurrentFileName());
  RefuseOverwritingSources(outputs);
  RefuseSharedOutput(buffer_.CurrentFileName(), outputs[1]);
  if (compiled_file_sink_) compiled_file_sink_->FileCompiled(buffer_.CurrentFileName(), outputs[1], sub_object_files_, data_);
  SaveOutputs(buffer_.CurrentFileName(),
              {{outputs[0], data_.DocBuffer, data_.DocLength}, {outputs[1], data_.Obj, data_.ObjLength}});
  --nesting_depth_;
  return outputs[1];
}

// The documentation and object files written for a source, in the order they are written.
std::vector<std::string> CompileOrchestration::OutputsOf(const std::string& source) const {
  std::string stem = OutputStem(source);
  return {ChangeExt(stem, "TXT"), ChangeExt(stem, "obj")};
}

void CompileOrchestration::RefuseOverwritingSources(const std::vector<std::string>& outputs) {
  try {
    for (const std::string& output : outputs) guard_.CheckSources(output);
  } catch (const FileError& error) {
    PlatformError(error.path, error.Message());
  }
}

// A sub-object used twice writes its files twice; another source of the same name
// would replace the object that a parent compiled before has loaded.
void CompileOrchestration::RefuseSharedOutput(const std::string& source, const std::string& object_file) {
  auto [written, first] = written_from_.try_emplace(object_file, source);
  if (first || written->second == source || IdentityOf(written->second) == IdentityOf(source)) return;
  PlatformError(source, object_file + " is the object file of " + written->second + " too");
}

bool CompileOrchestration::SameNames(const std::vector<SubObject>& a, const std::vector<SubObject>& b) {
  return std::ranges::equal(a, b, [](const SubObject& x, const SubObject& y) { return x.name == y.name; });
}

void CompileOrchestration::LoadCompilerFile(const std::string& file_name) {
  try {
    buffer_.LoadEditorFile(file_name);
  } catch (const FileError& error) {
    PlatformError(error.path, error.Message());
  }
  data_.Source = buffer_.CompilerText();
}

void CompileOrchestration::CompileError(const std::string& message) {
  reporter_.ReportError({message, buffer_.CurrentFileName(), buffer_.CompilerText(), data_.ErrorStart,
                         data_.ErrorFinish, false, obj_lines_});
  throw CommandAbort{};
}

void CompileOrchestration::PlatformError(const std::string& path, const std::string& message) {
  reporter_.ReportError({message, path, nullptr, 0, 0, true});
  throw CommandAbort{};
}

void CompileOrchestration::RunPass(void (*pass)()) {
  pass();
  if (data_.Error) CompileError(data_.ErrorMessage);
}

std::vector<CompileOrchestration::SubObject> CompileOrchestration::SavedSubObjects() const {
  std::vector<SubObject> sub_objects;
  uint32_t count = std::min(data_.ObjFileCount, kMaxObjFiles);
  for (uint32_t i = 0; i < count; ++i)
    sub_objects.push_back(
        {SlotText(data_.ObjFileNames[i], kSubObjectNameLength), data_.ObjFileNameStart[i], data_.ObjFileNameFinish[i]});
  return sub_objects;
}

// Each directory is searched by the files of its own search mode and those of
// lower modes, and a source found there is compiled with that directory's mode.
// Within a directory the source wins over the object file. Returns the object
// file written when the child was compiled from source.
std::optional<std::string> CompileOrchestration::CompileSubObject(const std::string& file_name, SearchFrom search_mode,
                                                                  const SubObject& sub_object) {
  for (SearchFrom level : SearchLevels(search_mode)) {
    if (std::optional<std::string> source = FindIn(level, sub_object.name + ".lumo")) {
      obj_lines_.push_back({file_name, sub_object.start, sub_object.finish});
      std::string object = CompileRecursively(*source, level);
      obj_lines_.pop_back();
      return object;
    }
    if (FindIn(level, sub_object.name + ".obj")) return std::nullopt;
  }
  LoadCompilerFile(file_name);
  data_.ErrorStart = sub_object.start;
  data_.ErrorFinish = sub_object.finish;
  CompileError(kCannotFindMessage + sub_object.name);
}

std::optional<std::string> CompileOrchestration::FindIn(SearchFrom level, const std::string& name) const {
  return FindFile(Directory(level) + name);
}

// The library file directory is the last resort, whether the file is there or not.
std::string CompileOrchestration::FindForLoading(const std::string& name, SearchFrom search_mode) const {
  for (SearchFrom level : SearchLevels(search_mode))
    if (std::optional<std::string> path = FindIn(level, name)) return *path;
  return Directory(SearchFrom::library) + name;
}

// Returns the file's size after reading it into area at offset total.
uint32_t CompileOrchestration::LoadFileAt(const std::string& path, uint8_t* area, uint32_t total,
                                          const char* limit_message) {
  if (const std::vector<uint8_t>* kept = kept_ ? kept_->Find(path) : nullptr) {
    if (total + kept->size() > kObjCapacity) CompileError(limit_message);
    std::copy(kept->begin(), kept->end(), area + total);
    return static_cast<uint32_t>(kept->size());
  }
  try {
    InputFile file(path);
    if (total + file.Size() > kObjCapacity) CompileError(limit_message);
    file.ReadExactly(area + total, static_cast<size_t>(file.Size()));
    return static_cast<uint32_t>(file.Size());
  } catch (const FileError&) {
    CompileError(kReadFailureMessage + path);
  }
}

// A child compiled in this command is loaded from exactly the file its compile
// wrote, not from another file whose name differs only in case.
void CompileOrchestration::LoadObjFiles(const std::vector<SubObject>& sub_objects,
                                        const std::vector<std::optional<std::string>>& compiled,
                                        SearchFrom search_mode) {
  uint32_t total = 0;
  sub_object_files_.clear();
  for (size_t i = 0; i < sub_objects.size(); ++i) {
    std::string path = compiled[i] ? *compiled[i] : FindForLoading(sub_objects[i].name + ".obj", search_mode);
    sub_object_files_.push_back(path);
    data_.ObjFileOffsets[i] = total;
    data_.ObjFileLengths[i] = LoadFileAt(path, data_.ObjData, total, kObjLimitMessage);
    total += data_.ObjFileLengths[i];
  }
}

void CompileOrchestration::LoadDatFiles(SearchFrom search_mode) {
  uint32_t total = 0;
  uint32_t count = std::min(data_.DatFileCount, kMaxDatFiles);
  for (uint32_t i = 0; i < count; ++i) {
    std::string path = FindForLoading(SlotText(data_.DatFileNames[i], kFileNameSlot), search_mode);
    guard_.AddSource(path);
    data_.DatFileOffsets[i] = total;
    data_.DatFileLengths[i] = LoadFileAt(path, data_.DatData, total, kDatLimitMessage);
    total += data_.DatFileLengths[i];
  }
}

void CompileOrchestration::SetSourceFileName(const std::string& file_name) {
  std::string file_part = FilePart(file_name).substr(0, kFileNameSlot - 1);
  std::memcpy(data_.SourceFileName, file_part.c_str(), file_part.size() + 1);
}

// The header words count 16-byte units; the limit is in bytes.
void CompileOrchestration::CheckRuntimeMemory() {
  uint32_t total = 16 * (LittleEndianWord(data_.Obj) + LittleEndianWord(data_.Obj + 2)) + 16;
  if (total > kRuntimeMemory)
    CompileError(kRuntimeMemoryMessage + std::to_string((total - kRuntimeMemory) / 4) + " longs");
}

void CompileOrchestration::SaveOutputs(const std::string& source, const std::vector<FileToSave>& files) {
  if (kept_) {
    for (const FileToSave& file : files) kept_->Keep(file.path, file.bytes, file.count);
    return;
  }
  try {
    guard_.SaveCompiled(files);
  } catch (const FileError& error) {
    PlatformError(source, error.Message());
  }
}

}  // namespace builder
