/*
 * Runs the compiler over a file and its sub-objects for an editor, with the open documents
 * standing in for their files on disk. TreeCompiler::Compile wires a text buffer, an error
 * reporter and a sink into one orchestration, compiles, and turns what they gathered into
 * problems, the set of files read and, when asked, models of the files. The compiler's data is
 * shared state: Compile attaches its own text areas and a records pointer to it and must take the
 * pointer back before returning. Paths are compared in the form NormalPath gives.
 */
#include "tools/vorn-lsp/compiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lsp {
namespace {

// Compile compares the reported message with this text to decide on a second pass, so the two must
// match exactly.
constexpr char kNoPubMessage[] = "No PUB routines found";

// Serves the open documents' text in place of their files, everything else from disk.
class DocumentBuffer : public builder::TextBuffer {
 public:
  explicit DocumentBuffer(const std::map<std::string, const SourceText*>& open) : open_(open) {}

  void LoadEditorFile(const std::string& path) override {
    auto found = open_.find(NormalPath(path));
    if (found != open_.end()) {
      // Points at the open document's data, so the caller's documents must outlive the compile.
      text_ = found->second->Data();
    } else {
      disk_.LoadEditorFile(path);
      text_ = disk_.CompilerText();
    }
    name_ = path;
  }
  const uint8_t* CompilerText() override { return text_; }
  const std::string& CurrentFileName() const override { return name_; }

 private:
  const std::map<std::string, const SourceText*>& open_;
  builder::PlainTextBuffer disk_;
  // Initialised from disk_, which therefore has to be declared before it.
  const uint8_t* text_ = disk_.CompilerText();
  std::string name_;
};

class KeepReport : public builder::ErrorReporter {
 public:
  void ReportError(const builder::ErrorReport& report) override {
    error = report;
    // Copies up to the terminating zero; a report without a source leaves the earlier copy in
    // place.
    if (report.source)
      source.assign(report.source, report.source + std::strlen(reinterpret_cast<const char*>(report.source)));
  }
  std::optional<builder::ErrorReport> error;
  std::vector<uint8_t> source;  // the report's text, which the next compile overwrites
};

// Keeps what the compiler recorded of each file of a tree as its compile ends.
class ModelSink : public builder::CompiledFileSink {
 public:
  ModelSink(const builder::CompileOrchestration& orchestration, const std::map<std::string, const SourceText*>& open,
            bool keep_models)
      : orchestration_(orchestration), open_(open), keep_models_(keep_models) {}

  void FileCompiled(const std::string& path, const std::string& /*object_path*/,
                    const std::vector<std::string>& /*sub_object_files*/, const CompilerData& data) override {
    files.insert(NormalPath(path));
    // Without models data.Records is null, so this return has to stay ahead of the move below.
    if (!keep_models_) return;
    FileModel& model = models[NormalPath(path)];
    model.path = NormalPath(path);
    model.text = TextOf(model.path, data.Source);
    // Takes the contents out of the one records object that the whole compile shares.
    model.records = std::move(*data.Records);
    model.sub_objects = orchestration_.SubObjectFiles();
    source_of_object[NormalPath(builder::ChangeExt(path, "obj"))] = model.path;
  }
  // The failed file: what the compiler recorded up to the error.
  void FileFailed(const builder::ErrorReport& error, const CompilerData& data, const std::vector<uint8_t>& source) {
    files.insert(NormalPath(error.path));
    // Files on the way to the error are added here, so the set covers a failed compile too.
    for (const builder::ObjLine& parent : error.parents) files.insert(NormalPath(parent.path));
    if (!keep_models_) return;
    FinishToolRecords();
    FileModel& model = models[NormalPath(error.path)];
    model.path = NormalPath(error.path);
    auto open = open_.find(model.path);
    model.text = open != open_.end() ? *open->second : SourceText::FromBytes(source);
    model.records = std::move(*data.Records);
    model.sub_objects = orchestration_.SubObjectFiles();
  }
  // Sub-objects compiled from source are known by their source.
  void Finish() {
    // Runs after the compile, when source_of_object is complete. An object file with no source in
    // this tree keeps its own normalised path.
    for (auto& [path, model] : models)
      for (std::string& file : model.sub_objects) {
        auto source = source_of_object.find(NormalPath(file));
        file = source != source_of_object.end() ? source->second : NormalPath(file);
      }
  }

  std::map<std::string, FileModel> models;
  std::set<std::string> files;  // every file the compile read, models kept or not

 private:
  SourceText TextOf(const std::string& path, const uint8_t* source) const {
    auto open = open_.find(path);
    if (open != open_.end()) return *open->second;
    return SourceText::FromBytes({source, source + std::strlen(reinterpret_cast<const char*>(source))});
  }

  const builder::CompileOrchestration& orchestration_;
  const std::map<std::string, const SourceText*>& open_;
  const bool keep_models_;
  std::map<std::string, std::string> source_of_object;
};

// The text of a file of the compile: the open document's, else the file's.
std::optional<SourceText> TextOfFile(const std::string& path, const std::map<std::string, const SourceText*>& open) {
  auto found = open.find(NormalPath(path));
  if (found != open.end()) return *found->second;
  try {
    builder::FileText bytes = builder::ReadEditorText(path, builder::kTextAreaSize).text;
    return SourceText::FromBytes({bytes.begin(), bytes.end()});
  } catch (const builder::FileError&) {
    // Compile then leaves out the problem for that parent.
    return std::nullopt;
  }
}

}  // namespace

// Works on the text of the path without touching the disk: a/./b/../c becomes a/c, while symbolic
// links are not resolved and relative paths stay relative. Keys of the open documents must have
// this form, or lookups miss them.
std::string NormalPath(const std::string& path) {
  return path.empty() ? path : std::filesystem::path(path).lexically_normal().string();
}

TreeCompiler::TreeCompiler() : areas_(*GetCompilerData()) {}

CompileOutcome TreeCompiler::Compile(const CompileInput& input) {
  // Another owner of the compiler may have given it other text areas since.
  CompilerData& data = *GetCompilerData();
  areas_.AttachTo(data);
  ToolRecords records;
  // The records live in this call's stack frame; the pointer is cleared at the end so that the
  // compiler does not keep a dangling one.
  data.Records = input.with_models ? &records : nullptr;
  DocumentBuffer buffer(input.open);
  builder::NoProgress progress;
  KeepReport reporter;
  builder::CompileOrchestration orchestration(buffer, progress, reporter);
  ModelSink sink(orchestration, input.open, input.with_models);
  orchestration.SetCompiledFileSink(&sink);
  orchestration.SetDirectories("", input.path, input.library_directory);
  kept_.Clear();
  orchestration.KeepOutputsIn(kept_);

  CompileOutcome outcome;
  // A text larger than the compiler's area is reported at the top of the file and not compiled.
  if (input.text->Size() > builder::kTextAreaSize) {
    outcome.problems.push_back({input.path, *input.text, {0, 0}, builder::FileError{input.path, EFBIG}.Message()});
  } else {
    auto compile = [&](bool dat_only) {
      // Clears the first pass's error, so that a second pass that succeeds reports nothing.
      reporter.error.reset();
      try {
        orchestration.CompileTree(input.path, input.unsaved ? builder::SearchFrom::library : builder::SearchFrom::current,
                                  dat_only);
      } catch (const builder::CommandAbort&) {
      } catch (const builder::FileError& error) {
        reporter.ReportError({error.Message(), error.path, nullptr, 0, 0, true});
      }
    };
    // A second pass follows when the missing PUB is in the top file itself; a sub-object with the
    // same message stays an error.
    compile(false);
    // A source of DAT blocks alone is compiled as assembly.
    if (reporter.error && reporter.error->message == kNoPubMessage &&
        NormalPath(reporter.error->path) == NormalPath(input.path))
      compile(true);
    if (reporter.error && !reporter.error->platform_error) {
      const builder::ErrorReport& error = *reporter.error;
      // Has to run while data.Records is set, since it moves the records of the failed file.
      sink.FileFailed(error, data, reporter.source);
      auto open_text = input.open.find(NormalPath(error.path));
      SourceText text = open_text != input.open.end() ? *open_text->second : SourceText::FromBytes(reporter.source);
      const SourceExtent extent{error.error_start, error.error_finish};
      outcome.problems.push_back({NormalPath(error.path), text, extent, error.message});
      // Each OBJ line on the way says that its sub-object failed, and where.
      for (const builder::ObjLine& parent : error.parents)
        if (std::optional<SourceText> parent_text = TextOfFile(parent.path, input.open))
          outcome.problems.push_back({NormalPath(parent.path), std::move(*parent_text), {parent.start, parent.finish},
                                      "Error in " + builder::FilePart(error.path) + ": " + error.message,
                                      NormalPath(error.path), extent, error.message});
    } else if (reporter.error) {
      // A file that could not be read has no extent: the message stands at the top.
      outcome.problems.push_back({input.path, *input.text, {0, 0}, reporter.error->message});
    }
  }
  data.Records = nullptr;
  outcome.files = std::move(sink.files);
  if (input.with_models) {
    sink.Finish();
    outcome.models = std::move(sink.models);
  }
  return outcome;
}

}  // namespace lsp
