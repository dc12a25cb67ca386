// Runs the compiler on a source text held in a test, and checks what it refuses.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builder/compile.h"
#include "compiler/compiler.h"

namespace test_support {

// Source texts in tests use "\n" for readability; the compiler sees CR alone.
class CompileRun {
 public:
  explicit CompileRun(const std::string& source, bool dat_only = false) : data_(*GetCompilerData()) {
    static const builder::TextAreas areas;
    areas.AttachTo(data_);
    data_.DatOnly = dat_only ? 1 : 0;
    data_.SkipListing = 0;
    source_ = source;
    for (char& c : source_)
      if (c == '\n') c = '\r';
    data_.Source = reinterpret_cast<const uint8_t*>(source_.c_str());
  }

  bool Pass1() {
    CompilePass1();
    return data_.Error == 0;
  }
  bool Pass2() {
    CompilePass2();
    return data_.Error == 0;
  }
  bool Both() { return Pass1() && Pass2(); }

  // The message of the failed pass, or "" after success.
  std::string Message() const { return data_.Error ? data_.ErrorMessage : ""; }
  // The source text that the error marks.
  std::string Marked() const { return source_.substr(data_.ErrorStart, data_.ErrorFinish - data_.ErrorStart); }
  std::vector<uint8_t> Obj() const { return {data_.Obj, data_.Obj + data_.ObjLength}; }
  std::string Listing() const { return {reinterpret_cast<const char*>(data_.ListBuffer), data_.ListLength}; }
  std::string Documentation() const { return {reinterpret_cast<const char*>(data_.DocBuffer), data_.DocLength}; }
  CompilerData& data() { return data_; }

 private:
  CompilerData& data_;
  std::string source_;
};

// A source the compiler must refuse: the message it gives and the text the error
// marks (left out: the mark is not checked).
struct Refusal {
  std::string source;
  std::string message;
  std::optional<std::string> marked;
};

// What an attempt ended in: its message ("" for success) and the marked text.
struct Outcome {
  std::string message;
  std::string marked;
};

// Each case, given to attempt (a source to anything with a message and a marked
// text), fails with its message and marks its text.
template <typename Attempt>
void ExpectRefusals(Attempt attempt, const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.source);
    const auto out = attempt(c.source);
    EXPECT_EQ(out.message, c.message);
    if (c.marked) {
      EXPECT_EQ(out.marked, *c.marked);
    }
  }
}

// The usual attempt: both passes over the whole source.
inline void ExpectRefusals(const std::vector<Refusal>& cases, bool dat_only = false) {
  ExpectRefusals(
      [dat_only](const std::string& source) {
        CompileRun run(source, dat_only);
        run.Both();
        return Outcome{run.Message(), run.Marked()};
      },
      cases);
}

}  // namespace test_support
