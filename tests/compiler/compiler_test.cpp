// The pass drivers: calling order, the error exit and what a pass leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/compiler/test_support.h"

using test_support::CompileRun;

TEST(CompilerDriver, EmptySourceNeedsAPubUnlessAssemblyOnly) {
  CompileRun full("");
  EXPECT_FALSE(full.Pass1());
  EXPECT_EQ(full.Message(), "No PUB routines found");
  EXPECT_EQ(full.data().Error, 1);

  // The second argument selects assembly only, where no PUB is required and an empty source gives
  // an empty object.
  CompileRun dat_only("", true);
  ASSERT_TRUE(dat_only.Both()) << dat_only.Message();
  EXPECT_EQ(dat_only.data().ObjLength, 0u);
}

TEST(CompilerDriver, SuccessfulPassesClearTheErrorExtent) {
  // Reading elements moves ErrorStart and ErrorFinish even when nothing is wrong, so a pass that
  // succeeds has to set both back to zero. That is checked after each pass, since the second one
  // reads the source again.
  CompileRun run("CON\n  x = 1\nPUB main\n");
  ASSERT_TRUE(run.Pass1()) << run.Message();
  EXPECT_EQ(run.data().ErrorStart, 0u);
  EXPECT_EQ(run.data().ErrorFinish, 0u);
  ASSERT_TRUE(run.Pass2()) << run.Message();
  EXPECT_EQ(run.data().ErrorStart, 0u);
  EXPECT_EQ(run.data().ErrorFinish, 0u);
  EXPECT_GT(run.data().ListLength, 0u);
  EXPECT_GT(run.data().DocLength, 0u);
}

TEST(CompilerDriver, ASkippedListingLeavesTheObjectAndDocumentationAsTheyWere) {
  const std::string source = "CON\n  x = 1\nVAR\n  long v\nDAT\n  table long 5, x\nPUB main | t\n  t := x\n";
  CompileRun kept(source);
  ASSERT_TRUE(kept.Both()) << kept.Message();
  const std::vector<uint8_t> obj = kept.Obj();
  const std::string documentation = kept.Documentation();
  // Shows that this source does produce a listing; otherwise the zero length at the end would
  // prove nothing.
  ASSERT_GT(kept.data().ListLength, 0u);

  CompileRun skipped(source);
  skipped.data().SkipListing = 1;
  ASSERT_TRUE(skipped.Both()) << skipped.Message();
  EXPECT_EQ(skipped.Obj(), obj);
  EXPECT_EQ(skipped.Documentation(), documentation);
  EXPECT_EQ(skipped.data().ListLength, 0u);
}

TEST(CompilerDriver, AFailedPassIsFollowedByACleanOne) {
  CompileRun bad("CON\n  x = 1 +\nPUB main\n");
  EXPECT_FALSE(bad.Pass1());
  EXPECT_EQ(bad.data().ListLength, 0u);
  EXPECT_EQ(bad.data().DocLength, 0u);

  CompileRun good("CON\n  x = 1\nPUB main\n");
  EXPECT_TRUE(good.Both()) << good.Message();
}

TEST(CompilerDriver, ThirtyThreeSubObjectsFailInPassOne) {
  std::string source = "PUB main\nOBJ\n";
  // The file names all differ, so none counts as a repeat: file0 to file31 fill the 32 places and
  // file32 is the one marked, quotes included.
  for (int i = 0; i < 33; ++i) source += "  o" + std::to_string(i) + " : \"file" + std::to_string(i) + "\"\n";
  CompileRun run(source);
  EXPECT_FALSE(run.Pass1());
  EXPECT_EQ(run.Message(), "Limit of 32 unique objects exceeded");
  EXPECT_EQ(run.Marked(), "\"file32\"");
}

TEST(CompilerDriver, InvalidSubObjectIsNamedInCapitalsInTheListingBufferKeptOrNot) {
  for (uint8_t skip_listing : {0, 1}) {
    CompileRun run("PUB main\nOBJ\n  child : \"Child\"\n");
    CompilerData& data = run.data();
    data.SkipListing = skip_listing;
    std::fill_n(data.ListBuffer, 64, 0);  // no message left from an earlier compile
    // Pass1 has to come first, as it takes in the OBJ block; the image of the sub-object is then
    // put in place by hand before Pass2 looks at it.
    ASSERT_TRUE(run.Pass1()) << run.Message();
    data.ObjData[0] = 1;  // a one-byte image cannot hold a header
    data.ObjFileOffsets[0] = 0;
    data.ObjFileLengths[0] = 1;
    EXPECT_FALSE(run.Pass2());
    EXPECT_EQ(run.Message(), "Invalid object file: Child.OBJ") << int(skip_listing);
    // The message lies in the listing buffer itself, so it lasts only until that buffer is written
    // again.
    EXPECT_EQ(static_cast<const void*>(data.ErrorMessage), static_cast<const void*>(data.ListBuffer));
  }
}
