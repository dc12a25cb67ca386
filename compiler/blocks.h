// The scans of DEV, CON, OBJ and VAR blocks, the FILE names of DAT blocks, and
// the clock check.
#pragma once

#include <array>
#include <cstdint>

namespace compiler {

inline constexpr uint32_t kMaxDevFiles = 32;
inline constexpr uint32_t kVarSpaceLimit = 524288;

struct DevFileList {
  uint32_t count;
  std::array<std::array<char, 256>, kMaxDevFiles> names;
  std::array<uint32_t, kMaxDevFiles> start;
  std::array<uint32_t, kMaxDevFiles> finish;
};

struct BlockState {
  DevFileList precompile;
  DevFileList archive;
  uint32_t obj_table_start;
  uint32_t obj_instance_count;
  uint32_t var_size;
};

enum class ConPass { first, second };

void ScanDev();
void ScanCon(ConPass pass);
void ScanObj();
void ScanDatFiles();
void ScanVar();
void CheckClock();

}  // namespace compiler
