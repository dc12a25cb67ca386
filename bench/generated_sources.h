// Generated sources that the compile benchmarks share: assembly of one shape in
// TWAM and in x86 (for GNU as), and Lumo whose method bodies nest blocks six deep.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {

inline constexpr int kBlockLines = 20;  // a label every 20 lines, sparser past 20,000
inline constexpr int kRows = 9;

struct Shape {
  const char* label_suffix;
  const char* line_end;
  const char* rows[kRows];
};

// Row i of a block; "%d" stands for the block's label number: labels, register
// and immediate operands, a decrement-and-branch, data lines, comments.
inline constexpr Shape kTwam = {"",
                                "\r",
                                {"        add     $10, #5", "        mov     4, 8", "        rdlong  12, ptra++",
                                 "        wrlong  #5, --ptrb[2]", "        djnz    4, @L%d", "        long    1, 2, 3",
                                 "        ' a comment line", "        if_z    sub 16, ##$12345", ""}};
// printf formats: "%%" is a literal percent sign. jnz, not loop: loop reaches
// only 128 bytes back, less than the sparse labels' blocks.
inline constexpr Shape kX86 = {
    ":",
    "\n",
    {"        addl    $5, %%eax", "        movl    %%ebx, %%ecx", "        movl    (%%esi), %%eax",
     "        movl    $5, -8(%%edi)", "        jnz     L%d", "        .long   1, 2, 3", "        # a comment line",
     "        subl    $0x12345, %%edx", ""}};

// Labels grow sparser with the length, so that 80,000 lines stay inside the
// symbol table.
inline std::string Assembly(const Shape& shape, const char* header, int lines) {
  int block_lines = std::max(kBlockLines, lines / 1000);
  std::string text = std::string(header) + shape.line_end;
  char line[96];
  for (int n = 1, block = 0; n < lines; ++block) {
    std::snprintf(line, sizeof line, "L%d%s%s", block, shape.label_suffix, shape.line_end);
    text += line;
    for (int row = 0; row < block_lines - 1 && ++n < lines; ++row) {
      std::snprintf(line, sizeof line, shape.rows[row % kRows], block);
      text += line;
      text += shape.line_end;
    }
    ++n;
  }
  return text;
}

// One method body: REPEAT, IF, CASE, REPEAT, IF, IF nested six deep.
inline constexpr const char* kNestedBody[] = {
    "  repeat i from 0 to 9",
    "    if a > b",
    "      case a",
    "        1:",
    "          repeat while b < 10",
    "            if b == 5",
    "              if a <> i",
    "                b := b + 1",
    "                a := a - 1",
    "              else",
    "                a++",
    "            else",
    "              b++",
    "        other:",
    "          a := 0",
    "    else",
    "      a += i * 3",
    "  result := a + b",
};
inline constexpr int kNestedBodyLines = sizeof kNestedBody / sizeof kNestedBody[0];
inline constexpr int kMaxMethods = 200;  // inside the 256-entry method table

// Long methods keep the method count inside the table.
inline std::string NestedLumo(int lines) {
  std::string text;
  int written = 0;
  int methods = std::min(kMaxMethods, lines / (kNestedBodyLines + 1));
  for (int m = 0; m < methods; ++m) {
    text += "PUB N" + std::to_string(m) + " | a, b, i\r";
    ++written;
    for (; written + kNestedBodyLines <= lines * (m + 1) / methods; written += kNestedBodyLines)
      for (const char* line : kNestedBody) text += std::string(line) + "\r";
  }
  for (; written < lines; ++written) text += "' filler\r";
  return text;
}

}  // namespace bench
