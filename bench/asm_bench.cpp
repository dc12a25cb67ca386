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

#include "bench/generated_sources.h"
#include "builder/compile.h"

namespace {

constexpr int kLines = 20000;
constexpr int kDefaultRepetitions = 10;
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
  const std::string twam = bench::Assembly(bench::kTwam, "DAT", kLines);
  double vorn_ms = MillisecondsPerRun(repetitions, [&] { return CompileTwam(data, twam); });
  if (vorn_ms < 0) return 1;
  std::printf("vorn  %d lines  %9.3f ms/compile  (image %u bytes)\n", kLines, vorn_ms, data.ObjLength);

  // Both tools as whole processes, reading their source and writing their output.
  const std::string twam_path = "/tmp/vorn_asm_bench.lumo";
  const std::string x86_path = "/tmp/vorn_asm_bench.s";
  std::ofstream(twam_path) << twam;
  std::ofstream(x86_path) << bench::Assembly(bench::kX86, "        .text", kLines);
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
