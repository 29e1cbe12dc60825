#include "instance/validity_code.h"

#include <cstddef>

#include "fir/crc32.h"
#include "platform/last_error.h"
#include "vexa/result.h"

namespace vexa::api {
namespace {

// |v| in unsigned arithmetic, so that INT32_MIN gives 2^31 without overflow.
std::uint32_t Magnitude(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return v < 0 ? 0u - u : u;
}

void PutBigEndian(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t CrcOfBigEndianWords(const std::uint32_t words[4]) {
  std::uint8_t bytes[16];
  for (std::size_t i = 0; i < 4; ++i) PutBigEndian(words[i], bytes + 4 * i);
  return fir::Crc32(bytes, sizeof bytes);
}

// The derivation of code1 is part of the contract with callers (docs/validity-code.md):
// each word combines two magnitudes with fixed multipliers and an addend, modulo 2^32,
// and is raised when it falls below a lower bound.
struct DerivedWordRule {
  int first, second;
  std::uint32_t first_multiplier, second_multiplier, addend;
};
constexpr DerivedWordRule kDerivedWordRules[4] = {
    {0, 1, 7, 3, 0x1F2Eu},
    {1, 2, 5, 11, 0x3A4Bu},
    {2, 3, 13, 17, 0x5C6Du},
    {3, 0, 19, 23, 0x7E8Fu},
};
constexpr std::uint32_t kDerivedLowerBound = 0x00010000u;
constexpr std::uint32_t kDerivedRaise = 0x9D000000u;

}  // namespace

void DeriveValidityWords(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::uint32_t out[4]) {
  const std::uint32_t m[4] = {Magnitude(a), Magnitude(b), Magnitude(c), Magnitude(d)};
  for (std::size_t i = 0; i < 4; ++i) {
    const DerivedWordRule& r = kDerivedWordRules[i];
    std::uint32_t v = m[r.first] * r.first_multiplier + m[r.second] * r.second_multiplier + r.addend;
    if (v < kDerivedLowerBound) v += kDerivedRaise;
    out[i] = v;
  }
}

std::uint32_t GetValidityCode(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::uint32_t* code1,
                              std::uint32_t* code2) {
  if (!code1 || !code2) return platform::SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  std::uint32_t derived[4];
  DeriveValidityWords(a, b, c, d, derived);
  const std::uint32_t inputs[4] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                   static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(d)};
  *code1 = CrcOfBigEndianWords(derived);
  *code2 = CrcOfBigEndianWords(inputs);
  return platform::SetLastErrorAndReturn(VEXA_OK);
}

}  // namespace vexa::api
