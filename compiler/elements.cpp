// Placeholder until this piece is written.
#include "elements.h"

namespace compiler {

void ResetElement() {}
Element GetElement() { return {0x5c, 0, true}; }
void BackElement() {}
void ComputeColumn() {}
bool FindBlock(uint8_t) { return false; }
void ExpectLeft() {}
void ExpectRight() {}
void ExpectLeftB() {}
void ExpectRightB() {}
void ExpectComma() {}
void ExpectPound() {}
void ExpectColon() {}
void ExpectDot() {}
void ExpectDotDot() {}
void ExpectFrom() {}
void ExpectTo() {}
void ExpectEnd() {}
bool GetCommaOrRight() { return false; }
bool GetCommaOrEnd() { return false; }
bool GetStepOrEnd() { return false; }
bool GetPipeOrEnd() { return false; }
bool CheckLeft() { return false; }
bool CheckLeftB() { return false; }
bool CheckComma() { return false; }
bool CheckPound() { return false; }
bool CheckColon() { return false; }
bool CheckDot() { return false; }
bool CheckDotDot() { return false; }
bool CheckAt() { return false; }
bool CheckAtAt() { return false; }
bool CheckInc() { return false; }
bool CheckDec() { return false; }
bool CheckEnd() { return false; }
void GetFilename(Filename&) {}

}  // namespace compiler
