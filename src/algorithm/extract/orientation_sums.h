// Orientation code and reliability of one 13 x 13 window from its four difference
// sums (horizontal, falling diagonal, vertical, rising diagonal), in two forms: the
// rule as it reads, one window at a time, and the same rule over a row of windows
// without a branch, which the compiler vectorises. Both give the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "algorithm/extract/window_sum.h"

namespace vexa::algorithm {

inline constexpr std::int32_t kOrientationDiagonalScale = 85;      // diagonal sums scaled by 85 / 100
inline constexpr std::int32_t kOrientationMinimumStrength = 3718;  // weaker windows get no reliability

// n / d truncated toward zero, through double precision: for 32-bit operands the
// correctly rounded double quotient always truncates to the integer quotient, and the
// floating-point division pipelines (and vectorises) where the integer one does not.
inline std::int32_t TruncatedQuotient(std::int32_t n, std::int32_t d) {
  return static_cast<std::int32_t>(static_cast<double>(n) / static_cast<double>(d));
}

struct PixelOrientation {
  std::uint8_t code;         // 0..119, or 127 for a flat window
  std::uint8_t reliability;  // 0..254, lower is better; 255 flat or weak
};

inline PixelOrientation OrientationFromSums(std::int32_t s0, std::int32_t s1, std::int32_t s2, std::int32_t s3) {
  s1 = s1 * kOrientationDiagonalScale / 100;
  s3 = s3 * kOrientationDiagonalScale / 100;
  const std::int32_t strongest = std::max(std::max(s0, s1), std::max(s2, s3));

  // The adjacent pair with the smallest sum, with the measures before and after it.
  std::int32_t p = s0, a = s1, b = s2, n = s3, base = 45;
  auto consider = [&](std::int32_t pp, std::int32_t aa, std::int32_t bb, std::int32_t nn, std::int32_t bb_base) {
    if (aa + bb < a + b) p = pp, a = aa, b = bb, n = nn, base = bb_base;
  };
  consider(s1, s2, s3, s0, 75);
  consider(s2, s3, s0, s1, 105);
  consider(s3, s0, s1, s2, 15);

  PixelOrientation r{127, 255};
  const std::int32_t d = p + a + b + n - 4 * strongest;
  if (d != 0) {
    const std::int32_t offset = TruncatedQuotient(15 * (3 * (n - p) - a + b), d);
    std::uint8_t code = static_cast<std::uint8_t>(base + offset);
    if (code == 120) code = 0;
    r.code = code;
    if (strongest <= kOrientationMinimumStrength) return r;  // too weak for a reliability
    std::int32_t lo = a, hi = n;
    if (b < a) lo = b, hi = p;
    const std::int32_t k = (hi - lo) * (15 - std::abs(offset)) / 15;
    lo = k > lo ? 0 : lo - k;
    hi += k;
    r.reliability = hi == 0 ? 255 : static_cast<std::uint8_t>(std::clamp(TruncatedQuotient(lo * 255, hi), 0, 255));
  }
  if (strongest <= kOrientationMinimumStrength) r.reliability = 255;
  return r;
}

// The same rule for `count` windows at once: every choice is a select and every
// division a floating-point quotient truncated toward zero, like the rule's integer
// divisions. Single precision (four to a vector) is exact where the magnitudes of
// numerator and divisor add up to less than 2^24: a window sum is at most
// 13 x 13 x 510 = 86190, |offset| <= 60 (|3 (n - p) - a + b| <= 4 (max - min) <= 4 |D|),
// so the scaled diagonals, the offset and k stay below 6 million; only the final
// lo x 255 / hi, which can reach 2^30, takes double precision. Where the rule would
// divide by zero, the quotient is taken by 1 and not used.
inline void OrientationFromSumRow(std::int32_t count, const std::int32_t* sum0, const std::int32_t* sum1,
                                  const std::int32_t* sum2, const std::int32_t* sum3, std::uint8_t* codes,
                                  std::uint8_t* reliabilities) {
  for (std::int32_t x = 0; x < count; ++x) {
    const std::int32_t s0 = sum0[x], s2 = sum2[x];
    const std::int32_t s1 = FloatQuotient(sum1[x] * kOrientationDiagonalScale, 100);
    const std::int32_t s3 = FloatQuotient(sum3[x] * kOrientationDiagonalScale, 100);
    const std::int32_t strongest = std::max(std::max(s0, s1), std::max(s2, s3));

    std::int32_t p = s0, a = s1, b = s2, n = s3, base = 45;
    bool take = s2 + s3 < a + b;
    p = Choose(take, s1, p), a = Choose(take, s2, a), b = Choose(take, s3, b), n = Choose(take, s0, n);
    base = Choose(take, 75, base);
    take = s3 + s0 < a + b;
    p = Choose(take, s2, p), a = Choose(take, s3, a), b = Choose(take, s0, b), n = Choose(take, s1, n);
    base = Choose(take, 105, base);
    take = s0 + s1 < a + b;
    p = Choose(take, s3, p), a = Choose(take, s0, a), b = Choose(take, s1, b), n = Choose(take, s2, n);
    base = Choose(take, 15, base);

    const std::int32_t d = p + a + b + n - 4 * strongest;
    const bool flat = d == 0;
    const std::int32_t offset = FloatQuotient(15 * (3 * (n - p) - a + b), Choose(flat, 1, d));
    const std::int32_t code = (base + offset) & 0xFF;  // kept as a byte
    const bool lowFirst = b < a;
    std::int32_t lo = Choose(lowFirst, b, a), hi = Choose(lowFirst, p, n);
    const std::int32_t k = FloatQuotient((hi - lo) * (15 - std::abs(offset)), 15);
    lo = Choose(k > lo, 0, lo - k);
    hi += k;
    const std::int32_t level = std::min(std::max(TruncatedQuotient(lo * 255, Choose(hi == 0, 1, hi)), 0), 255);
    const bool unrated = flat | (strongest <= kOrientationMinimumStrength) | (hi == 0);
    codes[x] = static_cast<std::uint8_t>(Choose(flat, 127, Choose(code == 120, 0, code)));
    reliabilities[x] = static_cast<std::uint8_t>(Choose(unrated, 255, level));
  }
}

}  // namespace vexa::algorithm
