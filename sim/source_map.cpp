/*
 * Traces a failed run back to source text by comparing object bodies byte for byte. During
 * compiling, the map keeps a copy of a file's body, text and source offsets; after a run, the
 * image is composed again and the bodies named by the call stack are looked up among those copies.
 */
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

void SourceMap::FileCompiled(const std::string& path, const CompilerData& data) {
  if (data.DatOnly || data.ObjLength < kFileHeader) return;
  File file{path, reinterpret_cast<const char*>(data.Source), {}, {}};
  file.body = OwnBody(data.Obj + kFileHeader, data.ObjLength - kFileHeader);
  // The offsets buffer is shared by all files, so this file's part is copied out, one entry per
  // body byte.
  file.source_offsets.assign(offsets_.get(), offsets_.get() + file.body.size());
  files_.push_back(std::move(file));
}

std::optional<SourcePlace> SourceMap::Locate(const CompilerData& data, const std::vector<CodePlace>& call_stack) const {
  auto image_buffer = std::make_unique<builder::ImageBuffer>();
  builder::ImageBuffer& image = *image_buffer;
  builder::ComposeLumoImage(image, data);
  // A frame without a match is passed over, so the error lands on the nearest caller that has
  // source.
  for (const CodePlace& place : call_stack) {
    if (place.body >= image.size()) continue;
    std::vector<uint8_t> body = OwnBody(image.data() + place.body, image.size() - place.body);
    // Among identical bodies the file recorded first wins. The returned pointers reach into files_
    // and hold only until another file is recorded or the map is destroyed.
    for (const File& file : files_)
      if (file.body == body && place.offset < file.source_offsets.size())
        return SourcePlace{&file.path, &file.source, file.source_offsets[place.offset]};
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
