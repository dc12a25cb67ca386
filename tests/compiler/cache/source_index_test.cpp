// Once a source has been read through, FindBlock and FindFileOrBlock skip to
// what they look for; they must leave the reader exactly as reading every
// element would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/error.h"
#include "compiler/state.h"
#include "compiler/types.h"

namespace {

using namespace compiler;

// What a skip leaves behind, and what the next two reads return.
struct Landing {
  // After a failed or throwing skip, the next and back fields keep their zeros.
  bool found = false;
  uint32_t start = 0, finish = 0, position = 0;
  bool doc_seen = false;
  uint8_t next_type = 0;
  uint32_t next_value = 0, next_finish = 0;
  uint8_t back_type = 0;  // the skipped-to element read again after BackElement
  std::string error;
};

class Skipper {
 public:
  explicit Skipper(const std::string& text) : text_(text) {
    // The reader takes a carriage return as the end of a line, so the newlines of the literals are
    // converted first.
    for (char& c : text_)
      if (c == '\n') c = '\r';
    // Source points into text_, so this object has to live as long as its text is read, and
    // building another Skipper redirects the reader to the new text.
    Data().Source = reinterpret_cast<const uint8_t*>(text_.c_str());
    LoadAutoSymbols();
    // The index is global state. Without this call, what was learned from an earlier Skipper's
    // text could be applied to this one.
    ForgetSourceIndex();
    SetDocCopy(false);
  }

  // The long way: the index is never complete.
  void ReadEveryElement() { State().source_index.overflow = true; }

  void ReadThroughOnce() {
    ResetElement();
    while (!GetElement().end_of_source) {
    }
  }

  template <typename Skip>
  std::vector<Landing> Landings(Skip skip) {
    ResetElement();
    ClearDocSeen();
    std::vector<Landing> landings;
    // The bound ends the loop should a skip keep succeeding without moving on.
    for (int guard = 0; guard < 100; ++guard) {
      Landing landing;
      try {
        landing.found = skip();
      } catch (const CompileAbort&) {
        landing.error = Data().ErrorMessage;
      }
      CompilerData& data = Data();
      // Taken before the reads below, which move both the extent and the position.
      landing.start = data.ErrorStart;
      landing.finish = data.ErrorFinish;
      landing.position = ReaderPosition();
      landing.doc_seen = DocSeen();
      if (landing.found && landing.error.empty()) {
        // The reader stands just after the found element. One step back rereads it, one more read
        // gives its successor, and the last step back returns to where the skip ended, so the next
        // skip starts from there.
        BackElement();
        landing.back_type = GetElement().type;
        Element next = GetElement();
        landing.next_type = next.type;
        landing.next_value = next.value;
        landing.next_finish = data.ErrorFinish;
        BackElement();
      }
      // The unsuccessful landing is stored before the loop ends, so the state a failed skip leaves
      // is compared too.
      landings.push_back(landing);
      if (!landing.found || !landing.error.empty()) break;
    }
    return landings;
  }

 private:
  std::string text_;
};

void ExpectSame(const std::vector<Landing>& slow, const std::vector<Landing>& fast, const std::string& what) {
  // A size mismatch returns from the function here, which keeps fast[i] in range below.
  ASSERT_EQ(slow.size(), fast.size()) << what;
  for (size_t i = 0; i < slow.size(); ++i) {
    SCOPED_TRACE(what + " landing " + std::to_string(i));
    EXPECT_EQ(slow[i].found, fast[i].found);
    EXPECT_EQ(slow[i].start, fast[i].start);
    EXPECT_EQ(slow[i].finish, fast[i].finish);
    EXPECT_EQ(slow[i].position, fast[i].position);
    EXPECT_EQ(slow[i].doc_seen, fast[i].doc_seen);
    EXPECT_EQ(slow[i].next_type, fast[i].next_type);
    EXPECT_EQ(slow[i].next_value, fast[i].next_value);
    EXPECT_EQ(slow[i].next_finish, fast[i].next_finish);
    EXPECT_EQ(slow[i].back_type, fast[i].back_type);
    EXPECT_EQ(slow[i].error, fast[i].error);
  }
}

// Designators inside strings, line comments and nested braces must not be landed on.
const char* const kSources[] = {
    "",
    "PUB main\n",
    "CON x = 1\nPUB a\nPRI b\nPUB c\n",
    "'' head doc\n{{ block doc }}\nCON\n  a = 1 ' PUB in a comment\n{ PUB nested { DAT } }\nPUB go ( a ,b )\n'' doc\n",
    "DAT\n  byte \"PUB CON\", 0\n  file \"x.bin\"\nPUB m\nDAT\n  FILE \"y.bin\" ' two files\n",
    "CON\n  x = 1\n PUB late\nPUB ok\n",  // a designator out of column 1
    "\tDAT\nPUB m\n",
    "OBJ\n  o : \"child\"\nVAR\n  long v\nDEV\n  PRECOMPILE \"p\"\nPUB m\n{{\n}}",
    "PUB m\n  x := 1 ''trailing doc at the end",
};

TEST(SourceIndex, SkippingLandsWhereReadingEveryElementLands) {
  for (const char* source : kSources) {
    for (uint8_t block = block_con; block <= block_dev; ++block) {
      auto find = [block] { return FindBlock(block); };
      Skipper slow(source);
      slow.ReadEveryElement();
      // The slow run is finished before the fast reader is built, because both work on the same
      // global reader state.
      std::vector<Landing> expected = slow.Landings(find);
      Skipper fast(source);
      fast.ReadThroughOnce();
      ExpectSame(expected, fast.Landings(find), std::string(source) + " block " + std::to_string(block));
    }
    auto find_file = [] {
      Element e = FindFileOrBlock();
      return !e.end_of_source;
    };
    Skipper slow(source);
    slow.ReadEveryElement();
    std::vector<Landing> expected = slow.Landings(find_file);
    Skipper fast(source);
    fast.ReadThroughOnce();
    ExpectSame(expected, fast.Landings(find_file), std::string(source) + " files");
  }
}

TEST(SourceIndex, ReplayedReadsFollowTheSymbolTable) {
  Skipper reader("late late\n");
  ResetElement();
  EXPECT_EQ(GetElement().type, type_undefined);
  BackElement();
  CopyName();
  // The reread has to look the name up again: repeating the element recorded by the first read
  // would still give type_undefined.
  EnterSymbol(type_con, 7);  // defined between the read and the read again
  Element again = GetElement();
  EXPECT_EQ(again.type, type_con);
  EXPECT_EQ(uint32_t{again.value}, 7u);  // a copy: the member is unaligned
}

}  // namespace
