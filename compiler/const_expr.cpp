// Placeholder until this piece is written.
#include "const_expr.h"

namespace compiler {

ExpResult ResolveExp(uint8_t, bool) { return {}; }
bool ExpUnresolved() { return false; }
void RestoreExpSpan() {}

}  // namespace compiler
