// Programs whose results were worked out by hand, one or more for each group of
// bytecodes: what the simulator tests check, and part of the corpus that
// bench/bytecode_stats counts bytecodes over.
#pragma once

#include <cstdint>

namespace sim_support {

// Pairs Lumo source texts with the signed 32-bit value that main must leave in RESULT.
// ExpectResult takes the entries one at a time, compiles each as a lone source, requires the run
// to return rather than abort or fail, and then compares the value. Entries share no state, so
// their order does not matter, but each must be complete in itself and cannot name another
// object's file. Most programs give each feature its own decimal place or term in the sum, so that
// a wrong total hints at which part went wrong.
struct WorkedProgram {
  // Printed with every failed check in ExpectResult, so it should tell this entry from the others.
  // Nothing chooses behaviour by it.
  const char* what;
  // Adjacent literals are joined before Lumo sees them, so only \n ends a source line, wherever
  // the C++ text is split. The spaces after a \n are the block structure: losing two of them can
  // move a statement out of its REPEAT or IF and change the result without a compile error.
  const char* source;
  // Compared after the run's value is cast to int32_t, so a sum past 31 bits is expected as its
  // wrapped negative. The entry for constants starts from 0u to keep the addition unsigned, where
  // wrapping is defined, and casts at the end: $92355A74 there is a negative result. Overflow in a
  // signed sum would be undefined.
  int32_t result;
};

// Expected values are mostly left as sums that follow the program. In the entry for REPEAT count,
// five passes give 5, i at 1, 2 and 4 adds 30 while NEXT skips 3, and QUIT at i = 8 adds 8000. For
// stale locals, three leftover 7s would give 26 instead of 5. The last entry returns 7, then the 8
// and 9 written by the earlier passes, so 3 becomes 37, 378 and 3789. Its offset 35 depends on the
// bytecode layout: an edit that moves f's constant needs a new offset.
inline const WorkedProgram kWorkedPrograms[] = {
    {"recursion",
     "PUB main\n  RESULT := fib(15) * 1000 + fact(6)\n"
     "PRI fib(n)\n  IF n < 2\n    RETURN n\n  RETURN fib(n - 1) + fib(n - 2)\n"
     "PRI fact(n) : f\n  f := 1\n  REPEAT WHILE n > 1\n    f *= n--\n",
     610 * 1000 + 720},
    {"constants of every push form",
     "PUB main\n  RESULT := -1 + 0 + 1 + 255 + 511 - 256 + 512 + 1000 - 1000 + $7FFF_FFFF + $FFFF + $12345678\n",
     static_cast<int32_t>(0u - 1 + 0 + 1 + 255 + 511 - 256 + 512 + 0x7FFFFFFFu + 0xFFFF + 0x12345678)},
    {"locals beyond 7 and indexed locals",
     "PUB main | a, b, c, d, e, f, g, h, i, j[3]\n  j[0] := 4\n  j[2] := 6\n  i := 9\n  h := 1\n"
     "  RESULT := i * 100 + j[2] * 10 + j[0] + h",
     965},
    {"pre and post increments, clear and set in expressions",
     "PUB main | x, y\n  x := 5\n  y := x++ * 100\n  y += ++x * 10\n  y += x~\n  RESULT := y * 10 + x + (x~~ & 0) + "
     "x\n",
     (500 + 70 + 7) * 10 + 0 + 0 - 1},
    {"IF, ELSEIF, ELSE and IFNOT",
     "PUB main | i\n  REPEAT i FROM 1 TO 4\n    IF i == 1\n      RESULT += 1\n    ELSEIF i == 2\n      RESULT += 20\n"
     "    ELSEIFNOT i == 4\n      RESULT += 300\n    ELSE\n      RESULT += 4000\n  IFNOT RESULT\n    RESULT := -1\n",
     4321},
    {"REPEAT count, WHILE, UNTIL, NEXT and QUIT",
     "PUB main | i\n  REPEAT 5\n    RESULT++\n  REPEAT\n    i++\n    IF i == 3\n      NEXT\n    RESULT += 10\n  "
     "UNTIL i == 4\n"
     "  REPEAT\n    IF ++i > 7\n      QUIT\n  REPEAT 0\n    RESULT := 0\n  RESULT += i * 1000\n",
     5 + 30 + 8000},
    {"REPEAT FROM up, down, with a step, QUIT from a CASE inside",
     "PUB main | i\n  REPEAT i FROM 1 TO 4\n    RESULT += i\n  REPEAT i FROM 3 TO 1\n    RESULT := RESULT * 10 + i\n"
     "  REPEAT i FROM 0 TO 10 STEP 5\n    RESULT += i * 1000\n  REPEAT i FROM 1 TO 10\n    CASE i\n      2: NEXT\n   "
     "   4: QUIT\n"
     "    RESULT += 100000\n",
     10321 + 15000 + 200000},
    {"CASE values, ranges in both orders and OTHER",
     "PUB main | i\n  REPEAT i FROM 0 TO 9\n    CASE i\n      0, 9: RESULT += 1\n      3..5: RESULT += 10\n"
     "      8..7: RESULT += 100\n      OTHER: RESULT += 1000\n",
     2 + 30 + 200 + 3000},
    {"LOOKUP and LOOKDOWN, Z forms, ranges, no match",
     "PUB main\n  RESULT := LOOKUP(3: 5, 10..8, 7) + LOOKUPZ(0: 42) * 10 + LOOKDOWN(9: 1, 10..8) * 1000"
     " + LOOKDOWNZ(7: 5, 6, 7) * 10000 + LOOKUP(9: 1, 2)\n",
     9 + 420 + 3000 + 20000},
    {"the conditional operator", "PUB main | a\n  a := 2\n  RESULT := (a > 1 ? 10 : 20) + (a < 1 ? 100 : 200)\n", 210},
    {"bit fields of locals, memory and fields after an index",
     "VAR\n  long v[2]\n  byte b\nPUB main | x\n  x := $F0\n  x[3..0] := 5\n  x[.8] := 1\n  v[1] := $1234\n"
     "  v[1][15..12] := 9\n  b := $FF\n  b[7..4] := 0\n  RESULT := x * 100000 + (v[1] >> 12) * 100 + b + x[7..4] * "
     "10\n",
     0x1F5 * 100000 + 9 * 100 + 15 + 150},
    {"fields modified in place", "PUB main | x\n  x := $0F\n  x[7..4] += 3\n  x[.0]~\n  !x[3..0]\n  RESULT := x\n",
     0x31},
    {"VAR, DAT and memory of every size through BYTE, WORD and LONG",
     "VAR\n  word w[2]\nPUB main\n  w[1] := $1_2345\n  LONG[@w] += $10000\n  BYTE[@t][1] := 7\n"
     "  RESULT := w[1] * 10 + w[0] + WORD[@w][1] + t[0] + BYTE[@t][1] * 100\n"
     "DAT\nt LONG 3\n",
     0x2346 * 10 + 0 + 0x2346 + 0x703 + 700},
    {"addresses of locals", "PUB main | a, b\n  LONG[@b] := 6\n  BYTE[@a][1] := 1\n  RESULT := a + b\n", 256 + 6},
    {"method pointers, own methods and with an index",
     "PUB main | p, q\n  p := @twice\n  q := @main[1]\n  RESULT := ~p(21) + (~q) * 100\n"
     "PRI first\n  RETURN 1\nPRI twice(n)\n  RETURN n * 2\n",
     42 + 100},
    {"method index in a call",
     "PUB main\n  RESULT := one[1](5)\nPRI one(n)\n  RETURN n + 1\nPRI two(n)\n  RETURN n + 2\n", 7},
    {"abort traps through several frames",
     "PUB main\n  RESULT := \\outer(3) + \\outer(0) * 10\n  \\outer(3)\n"
     "PRI outer(n)\n  RETURN middle(n) + 1000\nPRI middle(n)\n  inner(n)\n  RETURN 5\n"
     "PRI inner(n) : r\n  r := 9\n  IF n == 3\n    ABORT 7\n  IF n == 4\n    ABORT\n",
     7 + 10050},
    {"ABORT without a value aborts with the method's result",
     "PUB main\n  RESULT := \\f\nPRI f\n  RESULT := 12\n  ABORT\n", 12},
    {"strings, STRSIZE and STRCOMP",
     "PUB main | s\n  s := STRING(\"hello\")\n  RESULT := STRSIZE(s) + STRCOMP(s, STRING(\"hello\")) * 10"
     " + STRCOMP(s, STRING(\"help\")) * 100 + BYTE[s][1]\n",
     5 - 10 + 0 + 'e'},
    {"moves and fills, overlapping moves",
     "VAR\n  byte b[8]\n  long l[4]\n  long far[16]\nPUB main | i\n  BYTEFILL(@b, 7, 8)\n  b[2] := 1\n  "
     "BYTEMOVE(@b[4], @b, 4)\n"
     "  LONGFILL(@l, 3, 4)\n  l[0] := 9\n  LONGMOVE(@l[1], @l, 3)\n  WORDFILL(@far, $101, 2)\n  WIDEFILL(@far[8], 5, "
     "1)\n"
     "  REPEAT i FROM 0 TO 7\n    RESULT += b[i]\n  RESULT := RESULT * 1000 + l[1] * 100 + l[3] * 10 + far[0] + "
     "far[15]\n",
     44 * 1000 + 900 + 30 + 0x01010101 + 5},
    {"moves and fills between registers, aux and locals",
     "PUB main | a, b, c\n  REGFILL(100, 3, 2)\n  REG2AUX(5, 100, 2)\n  AUX2LOC(1, 5, 2)\n  LOCFILL(3, 4, 1)\n"
     "  LOC2REG(200, 1, 3)\n  RESULT := a + b * 10 + c * 100 + REG[202] * 1000\n",
     3 + 30 + 400 + 4000},
    {"64-bit quotients and remainders, NEGB and MUXB",
     "PUB main\n  RESULT := QUO64(1, 0, 16) + REM64U(0, 17, 5) * 10 + QUO64(-1, -10, 3) + REM64(-1, -10, 3)"
     " + NEGB(5, 1) + NEGB(5, 0) + MUXB($FF, $0F, $A5) * 1000\n",
     0x10000000 + 20 - 3 - 1 - 5 + 5 + 0xF5 * 1000},
    {"SQRT, RNDF and RNDR in place",
     "PUB main | x, y\n  x := 1000\n  SQRT(x)\n  y := 12345\n  RNDF(y)\n  RNDF(y)\n  RNDR(y)\n  RNDR(y)\n"
     "  RESULT := x * 100000 + y\n",
     31 * 100000 + 12345},
    {"registers, indexed and with fields",
     "PUB main\n  REG[300] := 5\n  REG[300][7..4] := 3\n  PTRA := 2\n  PTRA[1] := 9\n  RESULT := REG[300] + PTRA * "
     "1000"
     " + REG[25] * 100\n",
     0x35 + 2000 + 900},
    // fresh's locals lie where fill's parameter and locals were.
    {"locals start at 0 in every call, whatever an earlier call left there",
     "PUB main\n  fill(7)\n  RESULT := fresh\nPRI fill(x) | a, b, c\n  a := x\n  b := x\n  c := x\n"
     "PRI fresh | a, b, c\n  RESULT := 5 + a + b + c\n",
     5},
    // @d + 35 is the constant that f returns; each call runs what was last written there.
    {"code written while it runs",
     "PUB main | i\n  RESULT := 3\n  REPEAT i FROM 1 TO 3\n    RESULT := RESULT * 10 + f\n    BYTE[@d + 35] := i + "
     "7\n"
     "PRI f\n  RETURN 7\nDAT\nd BYTE 1\n",
     3789},
};

}  // namespace sim_support
