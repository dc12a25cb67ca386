// The protocol layer: messages from their JSON text to what the server acts on,
// the error codes, and the rules that join queued messages.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "compiler/compiler.h"
#include "tools/vorn-lsp/source_text.h"
#include "tools/vorn-lsp/transport.h"

namespace lsp {

using nlohmann::json;

// JSON-RPC and protocol error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;

// The protocol's messages nest a dozen levels at most; far deeper JSON would make
// copying it recurse until the stack overflows.
inline constexpr size_t kMaxJsonNesting = 256;

// One message off the input: its JSON, or the error to answer it with.
struct Incoming {
  json message;  // null when error_code is set
  int error_code = 0;
  std::string error_text;
  size_t weight = 0;  // the bytes it stands for, for the bound on what waits
};

// Decodes a message as read. Runs on the reader's thread: no server state.
Incoming Decode(ReadResult read);

// Joins `later` into `earlier` when both are didChange of one document, so that
// a flood of changes waits as one: their changes in order, the later version,
// and nothing before the last change that replaces the whole text. False when
// they do not join.
bool JoinChanges(Incoming& earlier, Incoming& later);

// Positions and ranges of a text, as the protocol counts them.
json PositionJson(const SourceText& text, uint32_t offset);
json RangeJson(const SourceText& text, SourceExtent extent);
// The offset of a request's "position", or of a position object. A line or
// character that is no whole number from 0 to 2^32 - 1 is refused
// (std::invalid_argument, answered as invalid params).
Position PositionFrom(const json& params);
uint32_t OffsetIn(const SourceText& text, const json& position);
// params.name, which must be an object; params.textDocument.uri.
const json& Member(const json& params, const char* name);
std::string UriParam(const json& params);
// An error of the compiler as the protocol shows it.
json Diagnostic(const SourceText& text, SourceExtent extent, const std::string& message);

// A "\uD800" escape without its other half becomes "\uFFFD" (same length).
void ReplaceLoneSurrogates(std::string& body);

}  // namespace lsp
