/*
 * Compiles an empty assembly-only source through both passes and expects no bytes and no marked
 * error range.
 */
#include <gtest/gtest.h>

#include "test_support.h"

TEST(CompilerDriver, EmptyAssemblyOnlySourceGivesEmptyImage) {
  test_support::CompileRun run("", true);
  ASSERT_TRUE(run.Both()) << run.Message();
  EXPECT_EQ(run.data().ObjLength, 0u);
  EXPECT_EQ(run.data().ErrorStart, 0u);
  EXPECT_EQ(run.data().ErrorFinish, 0u);
}
