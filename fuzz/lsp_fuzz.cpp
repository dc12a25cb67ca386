// The language server's message reader fed arbitrary bytes, read in pieces whose
// size the first byte picks; every message read is handled and the documents it
// opened are compiled. Nothing may crash, hang or read out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tools/vorn-lsp/server.h"
#include "tools/vorn-lsp/transport.h"

namespace {

constexpr int kMaxCompiles = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = data[0] % 64 + 1;
  const uint8_t* input = data + 1;
  size_t remaining = size - 1;
  lsp::MessageReader reader([&](char* bytes, size_t count) {
    size_t take = std::min({count, chunk, remaining});
    std::memcpy(bytes, input, take);
    input += take;
    remaining -= take;
    return take;
  });
  lsp::Server server([](const std::string&) {});
  for (lsp::ReadResult message = reader.Next(); message.status != lsp::ReadStatus::end; message = reader.Next())
    server.Handle(message);
  for (int i = 0; i < kMaxCompiles && server.CompileNext(); ++i) {
  }
  return 0;
}
