#include "serial/hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

namespace serial {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// HMAC pads a short key with zero bytes to the hash's block, as the boot code does.
void HmacSha256(const LoaderKey& key, const uint8_t* data, size_t length, uint8_t* destination) {
  unsigned int result_length = kSignatureSize;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, length, destination, &result_length);
}

std::optional<LoaderKey> ParseLoaderKey(std::string_view hex) {
  if (hex.size() != 2 * kLoaderKeySize) return std::nullopt;
  LoaderKey key;
  for (size_t i = 0; i < kLoaderKeySize; ++i) {
    int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return key;
}

std::optional<LoaderKey> LoaderKeySetting() {
  const char* setting = std::getenv(kLoaderKeyVariable);
  return setting ? ParseLoaderKey(setting) : kDefaultLoaderKey;
}

}  // namespace serial
