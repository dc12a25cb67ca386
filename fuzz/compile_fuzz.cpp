// A whole compile, both passes, of arbitrary source bytes. The first byte picks
// the mode; every sub-object named gets a small valid image and every data file
// a few bytes, so that pass 2 runs as far as the source lets it.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"

namespace {

constexpr char kChildSource[] = "CON\r  x = 5\rVAR\r  long counter\rPUB main\rPUB start\r";
constexpr uint8_t kDatFileBytes[] = {1, 2, 3, 4, 5, 6, 7, 8};

void SupplyFiles(CompilerData& data, const std::vector<uint8_t>& child) {
  uint32_t obj_count = std::min(data.ObjFileCount, kMaxObjFiles);
  for (uint32_t i = 0; i < obj_count; ++i) {
    data.ObjFileOffsets[i] = 0;
    data.ObjFileLengths[i] = static_cast<uint32_t>(child.size());
  }
  std::memcpy(data.ObjData, child.data(), child.size());
  uint32_t dat_count = std::min(data.DatFileCount, kMaxDatFiles);
  for (uint32_t i = 0; i < dat_count; ++i) {
    data.DatFileOffsets[i] = 0;
    data.DatFileLengths[i] = sizeof kDatFileBytes;
  }
  std::memcpy(data.DatData, kDatFileBytes, sizeof kDatFileBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  static const std::vector<uint8_t> child = fuzz_support::CompiledImage(kChildSource);
  CompilerData& data = fuzz_support::PreparedData();
  std::vector<uint8_t> source = fuzz_support::Terminated(bytes + 1, size - 1);
  data.DatOnly = bytes[0] & 1;
  data.Source = source.data();
  CompilePass1();
  if (data.Error) return 0;
  SupplyFiles(data, child);
  fuzz_support::FilledPart obj_part(data.ObjData, child.size());
  fuzz_support::FilledPart dat_part(data.DatData, sizeof kDatFileBytes);
  CompilePass2();
  return 0;
}
