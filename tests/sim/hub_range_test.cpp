// vornc --run on memory accesses that run past the end of hub memory: the error
// names the first address outside it, whether the access starts inside or not.
#include <gtest/gtest.h>

#include "tests/builder/builder_support.h"

namespace {

using namespace builder_support;

TEST(HubRange, TheErrorNamesTheFirstAddressOutsideHubMemory) {
  const struct {
    const char* source;
    const char* message;
  } cases[] = {
      {"PUB main\n  RESULT := LONG[$7FFFE]\n", "address $80000 is outside hub memory"},
      {"PUB main\n  RESULT := BYTE[$80003]\n", "address $80003 is outside hub memory"},
      {"PUB main\n  BYTEFILL($7FFF0, 0, 100)\n", "address $80000 is outside hub memory"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteSource(dir / "Main.lumo", c.source);
    RunResult run = RunVornc({"--run", dir / "Main.lumo"});
    EXPECT_EQ(run.exit_code, 1) << c.source;
    EXPECT_EQ(FirstLine(run.err), dir / "Main.lumo" + ":2:3: error: " + c.message) << c.source;
  }
}

}  // namespace
