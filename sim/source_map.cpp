#include "sim/source_map.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint32_t kFileHeader = 4;

// A body's own bytes as the distiller compares them: the places of its
// sub-objects cleared, since those differ between images.
std::vector<uint8_t> OwnBody(const uint8_t* body, size_t available) {
  size_t own = std::min<size_t>(16 * (body[0] | body[1] << 8), available);
  std::vector<uint8_t> bytes(body, body + own);
  uint32_t table = bytes.size() >= 4 ? 4 * body[2] : 0;
  uint32_t entries = bytes.size() >= 4 ? body[3] : 0;
  // With body[2] = 3 and body[3] = 2 the table starts at byte 12, and bytes 12, 13, 16 and 17 are
  // cleared. The bound keeps a table that runs past the copy from being written.
  for (uint32_t i = 0; i < entries && table + 4 * i + 2 <= bytes.size(); ++i) {
    bytes[table + 4 * i] = 0;
    bytes[table + 4 * i + 1] = 0;
  }
  return bytes;
}

}  // namespace

SourceMap::SourceMap(CompilerData& data)
    : data_(data), offsets_(std::make_unique_for_overwrite<uint32_t[]>(kObjCapacity)) {
  data_.ObjSource = offsets_.get();
}

// Clears the pointer because data outlives the map and the buffer is freed with it.
SourceMap::~SourceMap() { data_.ObjSource = nullptr; }

void SourceMap::FileCompiled(const std::string& path, const std::string& object_path,
                             const std::vector<std::string>& sub_object_files, const CompilerData& data) {
  if (data.DatOnly || data.ObjLength < kFileHeader) return;
  File file{path, object_path, reinterpret_cast<const char*>(data.Source), {}, {}, {}};
  file.body = OwnBody(data.Obj + kFileHeader, data.ObjLength - kFileHeader);
  file.source_offsets.assign(offsets_.get(), offsets_.get() + file.body.size());
  uint32_t entries = file.body.size() >= 4 ? file.body[3] : 0;
  for (uint32_t j = 0; j < entries; ++j) {
    uint32_t sub_object = data.ObjInstanceFiles[j];
    // A child compiled twice in one tree wrote the same object both times.
    auto child = std::ranges::find_if(files_.rbegin(), files_.rend(), [&](const File& compiled) {
      return sub_object < sub_object_files.size() && compiled.object_path == sub_object_files[sub_object];
    });
    file.entry_files.push_back(child == files_.rend() ? std::nullopt
                                                      : std::optional(size_t(files_.rend() - child - 1)));
  }
  files_.push_back(std::move(file));
}

const SourceMap::File* SourceMap::FileWithBody(const std::vector<uint8_t>& body) const {
  auto file = std::ranges::find(files_, body, &File::body);
  return file == files_.end() ? nullptr : &*file;
}

// The file that the call at `call`, running in caller, went into: the entry its
// bytecode names when that entry leads to callee_body (an array's elements share
// one file), else the first entry that does. A call through a method pointer
// names no entry, so there twins that share a body are not told apart.
const SourceMap::File* SourceMap::Callee(const File& caller, const builder::ImageBuffer& image, const CodePlace& call,
                                         uint32_t callee_body) const {
  if (callee_body == call.body) return &caller;
  if (caller.entry_files.empty()) return nullptr;
  uint32_t table_index = caller.body[2];
  auto leads_to_callee = [&](uint32_t j) {
    uint32_t at = call.body + 4 * (table_index + j);
    if (j >= caller.entry_files.size() || at + 2 > image.size()) return false;
    return call.body + 16 * (image[at] | image[at + 1] << 8) == callee_body;
  };
  auto file_of = [&](uint32_t j) { return caller.entry_files[j] ? &files_[*caller.entry_files[j]] : nullptr; };
  uint32_t code = call.body + call.offset;
  if (code + 1 < image.size() && image[code] >= compiler::bc_call_object && image[code] < compiler::bc_call_own) {
    uint32_t named = image[code + 1];
    if (named >= table_index && leads_to_callee(named - table_index)) return file_of(named - table_index);
  }
  for (uint32_t j = 0; j < caller.entry_files.size(); ++j)
    if (leads_to_callee(j)) return file_of(j);
  return nullptr;
}

std::optional<SourcePlace> SourceMap::Locate(const CompilerData& data, const std::vector<CodePlace>& call_stack) const {
  auto image_buffer = std::make_unique<builder::ImageBuffer>();
  builder::ImageBuffer& image = *image_buffer;
  builder::ComposeLumoImage(image, data);
  auto body_at = [&](const CodePlace& place) {
    return place.body < image.size() ? OwnBody(image.data() + place.body, image.size() - place.body)
                                     : std::vector<uint8_t>{};
  };
  // From the outermost caller, which runs in the top file (compiled last), inwards;
  // a file whose body is not the one running is not followed further.
  std::vector<const File*> running(call_stack.size(), nullptr);
  const File* file = files_.empty() ? nullptr : &files_.back();
  for (size_t k = call_stack.size(); k-- > 0;) {
    if (file && k + 1 < call_stack.size()) file = Callee(*file, image, call_stack[k + 1], call_stack[k].body);
    if (file && file->body != body_at(call_stack[k])) file = nullptr;
    running[k] = file;
  }
  for (size_t k = 0; k < call_stack.size(); ++k) {
    const CodePlace& place = call_stack[k];
    const File* found = running[k] ? running[k] : FileWithBody(body_at(place));
    if (found && place.offset < found->source_offsets.size())
      return SourcePlace{&found->path, &found->source, found->source_offsets[place.offset]};
  }
  return std::nullopt;
}

std::optional<builder::ErrorReport> RunErrorReport(const SourceMap& map, const CompilerData& data,
                                                   const RunOutcome& outcome) {
  std::optional<SourcePlace> place = map.Locate(data, outcome.call_stack);
  if (!place) return std::nullopt;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(place->source->c_str());
  return builder::ErrorReport{outcome.message, *place->path, text, place->offset, place->offset, false};
}

}  // namespace sim
