#include "serial/hmac.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>

#include <cstdlib>
#include <string>

#include "builder/errors.h"

namespace serial {
namespace {

// libcrypto is opened on the first signature, so that compiles, which never
// sign, do not pay for loading it at every start.
struct Crypto {
  decltype(&HMAC) hmac;
  decltype(&EVP_sha256) sha256;
};

const Crypto& LoadCrypto() {
  static const std::string library_name = "libcrypto.so." + std::to_string(OPENSSL_SHLIB_VERSION);
  static Crypto crypto{};
  if (crypto.hmac) return crypto;
  void* library = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library) {
    crypto.hmac = reinterpret_cast<decltype(&HMAC)>(dlsym(library, "HMAC"));
    crypto.sha256 = reinterpret_cast<decltype(&EVP_sha256)>(dlsym(library, "EVP_sha256"));
  }
  if (!crypto.hmac || !crypto.sha256) {
    crypto = {};
    throw builder::FileError{library_name, 0, "cannot be loaded for the loader's signature"};
  }
  return crypto;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// HMAC pads a short key with zero bytes to the hash's block, as the boot code does.
void HmacSha256(const LoaderKey& key, const uint8_t* data, size_t length, uint8_t* destination) {
  const Crypto& crypto = LoadCrypto();
  unsigned int result_length = kSignatureSize;
  crypto.hmac(crypto.sha256(), key.data(), static_cast<int>(key.size()), data, length, destination, &result_length);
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
