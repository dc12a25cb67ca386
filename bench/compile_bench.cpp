// Times whole compiles (both passes) of generated 20,000-line sources: a Lumo
// object of declarations, a Lumo object whose method bodies nest blocks six
// deep, and an assembly-only source of DAT lines.
//   compile_bench [lumo|nested|dat|all] [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/generated_sources.h"
#include "builder/compile.h"

namespace {

constexpr int kLines = 20000;
constexpr int kDefaultRepetitions = 10;
constexpr int kConstants = 600;  // inside the 8,192-byte PUB/CON list, with the methods
constexpr int kVariables = 500;
constexpr int kMethods = 200;  // inside the 256-entry method table

void AddLine(std::string& text, int& lines, const std::string& line) {
  text += line;
  text += '\r';
  ++lines;
}

// Comment and blank lines that the reader skips, up to the wanted count.
void AddFiller(std::string& text, int& lines, int wanted) {
  while (lines < wanted) AddLine(text, lines, lines % 3 ? "' filler comment line " + std::to_string(lines) : "");
}

std::string Name(char prefix, int number) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%c%04d", prefix, number);
  return buffer;
}

std::string LumoSource() {
  std::string text;
  int lines = 0;
  AddLine(text, lines, "CON");
  for (int i = 0; i < kConstants; ++i) {
    AddLine(text, lines, "  " + Name('C', i) + (i ? " = " + Name('C', i - 1) + " + 3" : " = 1"));
    if (i % 10 == 9) AddLine(text, lines, "  ' ten more");
  }
  AddLine(text, lines, "VAR");
  for (int i = 0; i < kVariables; ++i) AddLine(text, lines, "  long " + Name('V', i));
  for (int i = 0; i < kMethods; ++i) {
    AddLine(text, lines, "PUB " + Name('P', i));
    AddFiller(text, lines, lines + (kLines - lines) / (kMethods - i) - 1);
  }
  return text;
}

std::string DatSource() {
  static const char* const rows[] = {"  byte 1, 2, 3, 4", "  word $1234, 77", "  long 12345678, %1010",
                                     "  ' data comment", ""};
  std::string text;
  int lines = 0;
  AddLine(text, lines, "DAT");
  for (int i = 0; lines < kLines; ++i) AddLine(text, lines, rows[i % 5]);
  return text;
}

// Returns false after printing the error of a failed compile.
bool CompileOnce(CompilerData& data, const std::string& source) {
  data.Source = reinterpret_cast<const uint8_t*>(source.c_str());
  CompilePass1();
  if (!data.Error) CompilePass2();
  if (data.Error) std::fprintf(stderr, "compile failed at %u: %s\n", data.ErrorStart, data.ErrorMessage);
  return !data.Error;
}

bool Measure(const char* label, const std::string& source, bool dat_only, int repetitions) {
  CompilerData& data = *GetCompilerData();
  data.DatOnly = dat_only ? 1 : 0;
  if (!CompileOnce(data, source)) return false;  // warm-up, and proof that it compiles
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repetitions; ++i) CompileOnce(data, source);
  std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  double per_compile = elapsed.count() / repetitions;
  std::printf("%-6s %6d lines %8zu bytes  %9.3f ms/compile  %10.0f lines/s  (obj %u bytes)\n", label, kLines,
              source.size(), per_compile, kLines / (per_compile / 1000), data.ObjLength);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "all";
  int repetitions = argc > 2 ? std::atoi(argv[2]) : kDefaultRepetitions;
  if ((mode != "all" && mode != "lumo" && mode != "nested" && mode != "dat") || repetitions <= 0) {
    std::fputs("usage: compile_bench [lumo|nested|dat|all] [repetitions]\n", stderr);
    return 2;
  }
  builder::TextAreas areas(*GetCompilerData());
  bool ok = true;
  if (mode == "all" || mode == "lumo") ok = Measure("lumo", LumoSource(), false, repetitions) && ok;
  if (mode == "all" || mode == "nested") ok = Measure("nested", bench::NestedLumo(kLines), false, repetitions) && ok;
  if (mode == "all" || mode == "dat") ok = Measure("dat", DatSource(), true, repetitions) && ok;
  return ok ? 0 : 1;
}
