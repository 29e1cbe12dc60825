// Shared helpers of the cipher tests: the reference vector files, the plain-text
// pattern they use, deterministic random bytes and hex output for failure messages.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/shared_data.h"

namespace vexa::test {

using Bytes = std::vector<std::uint8_t>;

// The entries of reference/vectors/<file>.
inline std::vector<Json> ReferenceVectors(const std::string& file) {
  return Json::ParseFile(SharedPath("reference/vectors/" + file).string())["vectors"].items();
}

#define VEXA_REQUIRE_VECTORS(file) VEXA_REQUIRE_SHARED("reference/vectors/" file)

// The plain text of length L of the vector files: bytes (37 i + 11) mod 256.
inline Bytes PatternBytes(size_t length) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((37 * i + 11) % 256);
  return bytes;
}

inline Bytes RandomBytes(std::mt19937& random, size_t length) {
  Bytes bytes(length);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

inline std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first `n` bytes of `bytes`.
inline Bytes Prefix(const Bytes& bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }

}  // namespace vexa::test
