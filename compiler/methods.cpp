// Placeholder until this piece is written.
#include "methods.h"

namespace compiler {

void ScanMethods() {}
void CompileMethods() {}

}  // namespace compiler
