// The protocol layer: messages from their JSON text to what the server acts on,
// the error codes, and the rules that join queued messages.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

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

// A "\uD800" escape without its other half becomes "\uFFFD" (same length).
void ReplaceLoneSurrogates(std::string& body);

}  // namespace lsp
