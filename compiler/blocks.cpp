// Placeholder until this piece is written.
#include "blocks.h"

namespace compiler {

void ScanDev() {}
void ScanCon(ConPass) {}
void ScanObj() {}
void ScanDatFiles() {}
void ScanVar() {}
void CheckClock() {}

}  // namespace compiler
