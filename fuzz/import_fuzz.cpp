// Arbitrary sub-object images: a small parent that names one sub-object runs
// pass 1, the image takes the sub-object's place, then pass 2 imports it. The
// first byte picks the parent.
#include <cstring>
#include <iterator>

#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kParents[] = {
    "OBJ\r  kid : \"Sub\"\rPUB main\r",
    "OBJ\r  kid[3] : \"Sub\"\rVAR\r  long v\rPUB main\r",
    "CON\r  k = 2\rOBJ\r  kid[k] : \"Sub\"\rPUB main | x\r  x := 1\rPRI helper\rDAT\r  LONG 7\r",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0 || size - 1 > kObjCapacity) return 0;
  CompilerData& data = fuzz_support::PreparedData();
  data.DatOnly = 0;
  data.Source = reinterpret_cast<const uint8_t*>(kParents[bytes[0] % std::size(kParents)]);
  CompilePass1();
  if (data.Error) __builtin_trap();  // the parents all compile
  std::memcpy(data.ObjData, bytes + 1, size - 1);
  data.ObjFileOffsets[0] = 0;
  data.ObjFileLengths[0] = static_cast<uint32_t>(size - 1);
  fuzz_support::FilledPart image_part(data.ObjData, size - 1);
  CompilePass2();
  return 0;
}
