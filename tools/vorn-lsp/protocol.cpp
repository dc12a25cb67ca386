/*
 * Turns message bodies into checked JSON, joins document changes that wait side by side, and
 * converts between text offsets and the protocol's positions. Decode limits the nesting, repairs
 * escapes and parses, in that order, and reports a failure as an error code in the result.
 * JoinChanges then works on two decoded messages. The parameter helpers throw on a missing or
 * mistyped member, so their callers need no checks of their own but must be ready for the
 * exception.
 */
#include "tools/vorn-lsp/protocol.h"

#include <cctype>
#include <cmath>
#include <stdexcept>
#include <cstdint>
#include <string_view>

namespace lsp {
namespace {

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
size_t NestingDepth(std::string_view text) {
  // Works on the raw bytes, so the limit can be applied before any value is built. {"a":[1,[2]]}
  // gives 3. Kinds of bracket are not matched, since the parser judges that later.
  size_t depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Steps over the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The UTF-16 unit of a "\uXXXX" escape at `at`, or -1.
int32_t EscapedUnit(const std::string& body, size_t at) {
  // The size test also covers an offset past the end, which happens when the caller looks for the
  // second half of a pair. The -1 lies in no surrogate range.
  if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return -1;
  int32_t unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int c = static_cast<unsigned char>(body[i]);
    if (!std::isxdigit(c)) return -1;
    // Setting bit 0x20 makes a letter lower case, so E9 and e9 both give 14 * 16 + 9 = 233.
    unit = unit * 16 + (std::isdigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return unit;
}

bool IsChangeOf(const json& message, const std::string& uri) {
  // The order matters: each test guards the [] after it, since [] on a const json is undefined for
  // a missing key.
  return message.is_object() && message.value("method", "") == "textDocument/didChange" &&
         message.contains("params") && message["params"].is_object() && message["params"].contains("textDocument") &&
         message["params"]["textDocument"].is_object() && message["params"]["textDocument"].value("uri", "") == uri &&
         !uri.empty() && message["params"].contains("contentChanges") && message["params"]["contentChanges"].is_array();
}

std::string ChangedUri(const json& message) {
  // A message that is no change, or has no usable URI, gives an empty string, which IsChangeOf
  // rejects.
  if (!message.is_object() || message.value("method", "") != "textDocument/didChange") return {};
  const json& params = message.value("params", json::object());
  if (!params.is_object() || !params.contains("textDocument") || !params["textDocument"].is_object()) return {};
  const json& uri = params["textDocument"].value("uri", json());
  return uri.is_string() ? uri.get<std::string>() : std::string{};
}

constexpr int kSeverityError = 1;

// A line or character: a whole number that fits the protocol's unsigned
// integers. A float is converted only when it is one, since converting any
// other is undefined.
uint32_t Coordinate(const json& position, const char* name) {
  // at() throws when the member is missing. Of the values present, 3 and 3.0 pass, while -1, 2.5
  // and 5000000000 reach the throw below.
  const json& value = position.at(name);
  if (value.is_number_unsigned() && value.get<uint64_t>() <= UINT32_MAX) return value.get<uint32_t>();
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (number >= 0 && number <= UINT32_MAX && number == std::floor(number)) return static_cast<uint32_t>(number);
  }
  throw std::invalid_argument(std::string("the position's ") + name + " is not a whole number from 0 to 4294967295");
}

}  // namespace

json PositionJson(const SourceText& text, uint32_t offset) {
  Position position = text.PositionOf(offset);
  return {{"line", position.line}, {"character", position.character}};
}

json RangeJson(const SourceText& text, SourceExtent extent) {
  // An extent whose finish lies before its start becomes an empty range at start, so the end never
  // precedes the start.
  return {{"start", PositionJson(text, extent.start)},
          {"end", PositionJson(text, std::max(extent.start, extent.finish))}};
}

Position PositionFrom(const json& params) {
  const json& position = params.at("position");
  return {Coordinate(position, "line"), Coordinate(position, "character")};
}

// Takes the position object itself, where PositionFrom takes the params around it.
uint32_t OffsetIn(const SourceText& text, const json& position) {
  return text.OffsetOf({Coordinate(position, "line"), Coordinate(position, "character")});
}

json Diagnostic(const SourceText& text, SourceExtent extent, const std::string& message) {
  // The message must be UTF-8 by the time it is serialized, as the JSON library throws by default
  // on other bytes.
  return {{"range", RangeJson(text, extent)},
          {"severity", kSeverityError},
          {"source", "vorn"},
          {"message", Latin1ToUtf8(message)}};
}

// The result refers into params and is valid only as long as params is.
const json& Member(const json& params, const char* name) {
  if (!params.is_object() || !params.contains(name) || !params[name].is_object())
    throw std::invalid_argument(std::string("params.") + name + " is missing or not an object");
  return params[name];
}

std::string UriParam(const json& params) {
  const json& document = Member(params, "textDocument");
  if (!document.contains("uri") || !document["uri"].is_string())
    throw std::invalid_argument("params.textDocument.uri is missing or not a string");
  return document["uri"].get<std::string>();
}

// The JSON parser rejects a lone surrogate, which would lose the whole message for one bad
// character. The replacement is as long as what it replaces, so the body keeps its size and
// offsets.
void ReplaceLoneSurrogates(std::string& body) {
  auto in_range = [](int32_t unit, int32_t low, int32_t high) { return unit >= low && unit <= high; };
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    if (!in_string) {
      in_string = body[i] == '"';
      continue;
    }
    if (body[i] == '"') {
      in_string = false;
    } else if (body[i] == '\\') {
      int32_t unit = EscapedUnit(body, i);
      if (in_range(unit, 0xD800, 0xDBFF) && in_range(EscapedUnit(body, i + 6), 0xDC00, 0xDFFF)) {
        // Skips 11 here and one more in the loop, the 12 characters of the pair. A high surrogate
        // followed by another high one is replaced alone, and the second is then tested for a pair
        // of its own.
        i += 11;
      } else if (in_range(unit, 0xD800, 0xDFFF)) {
        body.replace(i + 2, 4, "FFFD");
        i += 5;
      } else {
        ++i;  // whatever is escaped, it is not the string's end
      }
    }
  }
}

Incoming Decode(ReadResult read) {
  Incoming incoming;
  // Taken first, because the body may be moved away below. It is the size as received, whether or
  // not decoding succeeds.
  incoming.weight = read.body.size();
  if (read.status != ReadStatus::message) {
    incoming.error_code = kParseError;
    incoming.error_text = std::move(read.body);
    return incoming;
  }
  if (NestingDepth(read.body) > kMaxJsonNesting) {
    incoming.error_code = kInvalidRequest;
    incoming.error_text = "the message nests deeper than " + std::to_string(kMaxJsonNesting) + " levels";
    return incoming;
  }
  ReplaceLoneSurrogates(read.body);
  // The false turns exceptions off, so bad input comes back as a discarded value.
  json parsed = json::parse(read.body, nullptr, false);
  if (parsed.is_discarded()) {
    incoming.error_code = kParseError;
    incoming.error_text = "the message is not JSON";
    return incoming;
  }
  incoming.message = std::move(parsed);
  return incoming;
}

bool JoinChanges(Incoming& earlier, Incoming& later) {
  std::string uri = ChangedUri(later.message);
  // On false neither message has been changed, so the caller can still queue later; on true its
  // parts have been moved out.
  if (later.error_code || earlier.error_code || !IsChangeOf(earlier.message, uri) || !IsChangeOf(later.message, uri))
    return false;
  json& changes = earlier.message["params"]["contentChanges"];
  for (json& change : later.message["params"]["contentChanges"]) {
    // A change without a range is the whole text: what came before it is gone.
    if (!change.is_object() || !change.contains("range")) {
      // Clearing in place keeps the reference valid. The weight restarts too: 500 joined by a full
      // text of 300 ends at 300, not 800.
      changes = json::array();
      earlier.weight = 0;
    }
    // Appended in order, since each ranged change refers to the text left by the one before it.
    changes.push_back(std::move(change));
  }
  earlier.weight += later.weight;
  // The later document identifier carries the version that the text has after all the joined
  // changes.
  earlier.message["params"]["textDocument"] = std::move(later.message["params"]["textDocument"]);
  return true;
}

}  // namespace lsp
