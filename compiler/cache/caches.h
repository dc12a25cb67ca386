// The compiler's speed caches. Each stands in for work whose result it has
// already seen and gives exactly that result; switching one off makes the
// compiler do the work every time, so that tests can compare the two.
#pragma once

namespace compiler {

struct CacheSwitches {
  bool source_index = true;    // source_index.h
  bool reread = true;          // reread.h
  bool symbol_index = true;    // symbol_index.h
  bool settled_blocks = true;  // settled_blocks.h
  bool settled_lines = true;   // settled_lines.h
  bool passed_over = true;     // passed_over.h
};

inline CacheSwitches cache_switches;
inline CacheSwitches& Caches() { return cache_switches; }

}  // namespace compiler
