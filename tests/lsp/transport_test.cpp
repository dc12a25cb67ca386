/*
 * Feeds byte streams to MessageReader and checks what Next() reports for good, malformed,
 * oversized and truncated messages. ReadAll plays the input source: it hands the string over in
 * limited pieces and collects results up to and including the one with status end. The tests
 * therefore compare whole lists, in which the last entry is the end of input and the earlier ones
 * are bodies or errors.
 */
#include "tools/vorn-lsp/transport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using lsp::MessageReader;
using lsp::ReadStatus;

// Reads the input in pieces of chunk bytes, to show that no message depends on
// arriving in one read.
std::vector<lsp::ReadResult> ReadAll(const std::string& input, size_t chunk) {
  size_t at = 0;
  MessageReader reader([&](char* bytes, size_t count) {
    // The smallest of three limits wins. When the input is used up it is 0, which tells the reader
    // that the stream has ended.
    size_t take = std::min({count, chunk, input.size() - at});
    std::copy_n(input.data() + at, take, bytes);
    at += take;
    return take;
  });
  std::vector<lsp::ReadResult> results;
  for (;;) {
    results.push_back(reader.Next());
    if (results.back().status == ReadStatus::end) return results;
  }
}

TEST(TransportTest, FramesAreReadWhateverTheReadsReturn) {
  // The second message has a lower-case header name, extra spaces and a second header; the third
  // ends its lines with a bare line feed.
  std::string input =
      lsp::Frame("{\"a\":1}") + "content-length:  2\r\nContent-Type: x\r\n\r\n{}" + "Content-Length: 3\n\n[1]";
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{65536}}) {
    auto results = ReadAll(input, chunk);
    ASSERT_EQ(results.size(), 4u) << chunk;
    EXPECT_EQ(results[0].body, "{\"a\":1}");
    EXPECT_EQ(results[1].body, "{}");
    EXPECT_EQ(results[2].body, "[1]");
    EXPECT_EQ(results[3].status, ReadStatus::end);
  }
}

TEST(TransportTest, BadHeadersAreReportedAndReadingGoesOn) {
  struct Case {
    std::string header;
    ReadStatus status;
  };
  const std::string next = lsp::Frame("ok");
  for (const Case& c : {Case{"Content-Type: x\r\n\r\n", ReadStatus::bad_header},
                        Case{"Content-Length: twelve\r\n\r\n", ReadStatus::bad_header},
                        Case{"Content-Length: -1\r\n\r\n", ReadStatus::bad_header},
                        Case{"no colon here\r\nContent-Length: 2\r\n\r\n{}", ReadStatus::bad_header},
                        Case{std::string(5000, 'x') + "\r\nContent-Length: 2\r\n\r\n{}", ReadStatus::bad_header},
                        Case{std::string(5000, 'x') + "\r\n\r\n", ReadStatus::bad_header},
                        Case{"Content-Length: 99999999999999999999999\r\n\r\n", ReadStatus::bad_header}}) {
    auto results = ReadAll(c.header + next, 100);
    ASSERT_GE(results.size(), 2u) << c.header.substr(0, 40);
    EXPECT_EQ(results[0].status, c.status) << c.header.substr(0, 40);
    // Some cases leave a body behind the bad header, so the number of results is left open and the
    // good message is looked up from the back, just before the end.
    EXPECT_EQ(results[results.size() - 2].body, "ok") << c.header.substr(0, 40);
  }
}

TEST(TransportTest, AnOversizedBodyIsSkippedNotKept) {
  // One byte over the limit, with the body really present: the reader has to get past all of it to
  // find the next frame.
  std::string big =
      "Content-Length: " + std::to_string(lsp::kMaxBodySize + 1) + "\r\n\r\n" + std::string(lsp::kMaxBodySize + 1, ' ');
  auto results = ReadAll(big + lsp::Frame("ok"), 1 << 20);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].status, ReadStatus::too_large);
  EXPECT_EQ(results[1].body, "ok");
}

TEST(TransportTest, AnInputThatEndsInsideAMessageEnds) {
  for (std::string input : {"Content-Length: 10\r\n\r\n{}", "Content-Length: 10", "Content-"}) {
    auto results = ReadAll(input, 3);
    ASSERT_EQ(results.size(), 1u) << input;
    EXPECT_EQ(results[0].status, ReadStatus::end);
  }
}

}  // namespace
