// Times an assembly-only compile of a generated 20,000-line TWAM source (in this
// process, then vornc as a whole process) and, in the same run, GNU as on a
// 20,000-line x86 source of the same shape (labels, register and immediate
// operands, short branches, data lines, comments).
//   asm_bench [repetitions]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "builder/compile.h"

namespace {

constexpr int kLines = 20000;
constexpr int kDefaultRepetitions = 10;
constexpr int kBlockLines = 20;  // one label every 20 lines keeps within the 1,024 DAT labels
constexpr int kRows = 9;

struct Shape {
  const char* label_suffix;
  const char* line_end;
  const char* rows[kRows];
};

// Row i of a block; "%d" stands for the block's label number.
const Shape kTwam = {"",
                     "\r",
                     {"        add     $10, #5", "        mov     4, 8", "        rdlong  12, ptra++",
                      "        wrlong  #5, --ptrb[2]", "        djnz    4, @L%d", "        long    1, 2, 3",
                      "        ' a comment line", "        if_z    sub 16, ##$12345", ""}};
// printf formats: "%%" is a literal percent sign.
const Shape kX86 = {":",
                    "\n",
                    {"        addl    $5, %%eax", "        movl    %%ebx, %%ecx", "        movl    (%%esi), %%eax",
                     "        movl    $5, -8(%%edi)", "        loop    L%d", "        .long   1, 2, 3",
                     "        # a comment line", "        subl    $0x12345, %%edx", ""}};

std::string Generate(const Shape& shape, const char* header) {
  std::string text = std::string(header) + shape.line_end;
  char line[96];
  for (int n = 1, block = 0; n < kLines; ++block) {
    std::snprintf(line, sizeof line, "L%d%s%s", block, shape.label_suffix, shape.line_end);
    text += line;
    for (int row = 0; row < kBlockLines - 1 && ++n < kLines; ++row) {
      std::snprintf(line, sizeof line, shape.rows[row % kRows], block);
      text += line;
      text += shape.line_end;
    }
    ++n;
  }
  return text;
}

double MillisecondsPerRun(int repetitions, const std::function<bool()>& run) {
  if (!run()) return -1;  // warm-up, and proof that it works
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) run();
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / repetitions;
}

bool CompileTwam(CompilerData& data, const std::string& source) {
  data.Source = reinterpret_cast<const uint8_t*>(source.c_str());
  CompilePass1();
  if (!data.Error) CompilePass2();
  if (data.Error) std::fprintf(stderr, "compile failed at %u: %s\n", data.ErrorStart, data.ErrorMessage);
  return !data.Error;
}

}  // namespace

int main(int argc, char** argv) {
  int repetitions = argc > 1 ? std::atoi(argv[1]) : kDefaultRepetitions;
  if (repetitions <= 0) {
    std::fputs("usage: asm_bench [repetitions]\n", stderr);
    return 2;
  }
  CompilerData& data = *GetCompilerData();
  builder::TextAreas areas(data);
  data.DatOnly = 1;
  const std::string twam = Generate(kTwam, "DAT");
  double vorn_ms = MillisecondsPerRun(repetitions, [&] { return CompileTwam(data, twam); });
  if (vorn_ms < 0) return 1;
  std::printf("vorn  %d lines  %9.3f ms/compile  (image %u bytes)\n", kLines, vorn_ms, data.ObjLength);

  // Both tools as whole processes, reading their source and writing their output.
  const std::string twam_path = "/tmp/vorn_asm_bench.lumo";
  const std::string x86_path = "/tmp/vorn_asm_bench.s";
  std::ofstream(twam_path) << twam;
  std::ofstream(x86_path) << Generate(kX86, "        .text");
  const std::string vornc = builder::ExecutableDirectory() + "vornc --dat-only " + twam_path;
  const std::string as = "as --32 -o /tmp/vorn_asm_bench.o " + x86_path;
  double vornc_ms = MillisecondsPerRun(repetitions, [&] { return std::system(vornc.c_str()) == 0; });
  double as_ms = MillisecondsPerRun(repetitions, [&] { return std::system(as.c_str()) == 0; });
  for (const char* path : {"/tmp/vorn_asm_bench.lumo", "/tmp/vorn_asm_bench.s", "/tmp/vorn_asm_bench.o",
                           "/tmp/vorn_asm_bench.obj", "/tmp/vorn_asm_bench.TXT"})
    std::remove(path);
  if (vornc_ms < 0 || as_ms < 0) {
    std::fputs("vornc or GNU as failed; no ratio\n", stderr);
    return 1;
  }
  std::printf("vornc %d lines  %9.3f ms/run (a whole process)\n", kLines, vornc_ms);
  std::printf("as    %d lines  %9.3f ms/run (a whole process)\n", kLines, as_ms);
  std::printf("ratio vornc/as   %6.3f\n", vornc_ms / as_ms);
  return 0;
}
