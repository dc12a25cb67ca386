// The loader signature: HMAC-SHA256 under a 16-byte key, and the key's setting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace serial {

inline constexpr size_t kLoaderKeySize = 16;
inline constexpr size_t kSignatureSize = 32;
using LoaderKey = std::array<uint8_t, kLoaderKeySize>;

// The environment variable that holds the key as 32 hexadecimal digits.
inline constexpr char kLoaderKeyVariable[] = "VORN_LOADER_KEY";
// Used when the variable is not set: sixteen zero bytes.
inline constexpr LoaderKey kDefaultLoaderKey = {};

void HmacSha256(const LoaderKey& key, const uint8_t* data, size_t length, uint8_t* destination);

// 32 hexadecimal digits, or nothing when the text is not exactly that.
std::optional<LoaderKey> ParseLoaderKey(std::string_view hex);
// The key from the environment, the default when unset; nothing when the setting is malformed.
std::optional<LoaderKey> LoaderKeySetting();

}  // namespace serial
