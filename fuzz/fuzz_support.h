// What the fuzz targets share: the compiler's text areas and a whole compile.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "builder/compile.h"
#include "compiler/compiler.h"

namespace fuzz_support {

// Gives the compiler listing and documentation areas, allocated once per process.
inline CompilerData& PreparedData() {
  static const builder::TextAreas areas;
  CompilerData& data = *GetCompilerData();
  areas.AttachTo(data);
  return data;
}

// The bytes as a source that ends exactly at its terminator, so that any read
// past it is caught.
inline std::vector<uint8_t> Terminated(const uint8_t* bytes, size_t size) {
  std::vector<uint8_t> source(bytes, bytes + size);
  source.push_back(0);
  return source;
}

// The object image of a source that compiles.
inline std::vector<uint8_t> CompiledImage(const char* source_text) {
  CompilerData& data = PreparedData();
  data.DatOnly = 0;
  data.Source = reinterpret_cast<const uint8_t*>(source_text);
  CompilePass1();
  CompilePass2();
  if (data.Error) __builtin_trap();  // the target's own fixture is broken
  return {data.Obj, data.Obj + data.ObjLength};
}

// Marks a fixed area as unreadable past the part a test filled, so that the
// compiler reading beyond a given length is caught although the area goes on.
class FilledPart {
 public:
  FilledPart(uint8_t* area, size_t filled) : area_(area) {
    ASAN_POISON_MEMORY_REGION(area + filled, kObjCapacity - filled);
  }
  ~FilledPart() { ASAN_UNPOISON_MEMORY_REGION(area_, kObjCapacity); }
  FilledPart(const FilledPart&) = delete;
  FilledPart& operator=(const FilledPart&) = delete;

 private:
  uint8_t* area_;
};

}  // namespace fuzz_support
