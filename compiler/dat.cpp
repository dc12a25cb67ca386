// DAT block assembly.
#include "dat.h"

namespace compiler {

void AssembleDat() {}

}  // namespace compiler
