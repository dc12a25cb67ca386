// A run watched from another thread: it reports its progress, stops where it
// stands when asked, and runs to the same end as an unwatched run otherwise.
#include <gtest/gtest.h>

#include <thread>

#include "tests/sim/sim_support.h"

namespace {

constexpr char kEndless[] = "PUB main\n  REPEAT\n    RESULT++\n";

TEST(WatchedRun, AStopFromAnotherThreadEndsTheRunAtItsPlace) {
  test_support::CompileRun compile(kEndless);
  ASSERT_TRUE(compile.Both()) << compile.Message();
  for (bool decode : {true, false}) {
    std::atomic<bool> stop = false;
    std::atomic<uint64_t> progress = 0;
    sim::RunSettings settings;
    settings.step_limit = UINT64_MAX;
    settings.stop = &stop;
    settings.progress = &progress;
    settings.decode = decode;
    std::thread stopper([&] {
      while (progress.load() < 3 * sim::kWatchedSlice) std::this_thread::yield();
      stop = true;
    });
    sim::RunOutcome outcome = sim::Run(compile.data(), settings);
    stopper.join();
    EXPECT_EQ(outcome.end, sim::RunEnd::failed) << decode;
    EXPECT_EQ(outcome.message, sim::kStoppedMessage) << decode;
    EXPECT_GE(outcome.steps, 3 * sim::kWatchedSlice) << decode;
    EXPECT_EQ(outcome.steps % sim::kWatchedSlice, 0u) << "a stop is seen between slices";
    EXPECT_EQ(outcome.call_stack.size(), 1u) << "where it stood, as a run error";
  }
}

// The slices change nothing of what the run does: same result, steps and limit message.
TEST(WatchedRun, RunsAsAnUnwatchedRunDoes) {
  const char* sources[] = {"PUB main | i\n  REPEAT 1200000\n    i++\n  RESULT := i\n", kEndless};
  for (const char* source : sources) {
    std::atomic<bool> stop = false;
    std::atomic<uint64_t> progress = 0;
    sim::RunSettings watched;
    watched.step_limit = 2 * sim::kWatchedSlice + 7;
    watched.stop = &stop;
    watched.progress = &progress;
    sim::RunSettings plain;
    plain.step_limit = watched.step_limit;
    sim_support::Run a = sim_support::RunSource(source, watched), b = sim_support::RunSource(source, plain);
    EXPECT_EQ(a.outcome.end, b.outcome.end) << source;
    EXPECT_EQ(a.outcome.value, b.outcome.value) << source;
    EXPECT_EQ(a.outcome.steps, b.outcome.steps) << source;
    EXPECT_EQ(a.outcome.message, b.outcome.message) << source;
    EXPECT_GT(progress.load(), 0u) << source;
  }
}

}  // namespace
