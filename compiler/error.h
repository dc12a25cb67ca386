// The compiler's single error exit.
#pragma once

namespace compiler {

// Thrown by Raise and caught only by CompilePass1 and CompilePass2.
struct CompileAbort {};

// Records the message in CompilerData and abandons the running pass.
[[noreturn]] void Raise(const char* message);

}  // namespace compiler
