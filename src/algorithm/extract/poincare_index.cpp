/*
 * Walks the ring once from its last code, taking each code at whichever of its two places on the
 * 240 circle lies nearer the previous one.
 */
#include "algorithm/extract/poincare_index.h"

#include <cstdlib>

namespace vexa::algorithm {

std::int32_t PoincareIndex(std::int32_t count, const std::uint8_t* ring) {
  if (ring == nullptr || count <= 0) return 0;
  auto fold = [](std::int32_t d) { return d > 120 ? 240 - d : d; };
  std::int32_t prev = ring[count - 1], sum = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t c = ring[i];
    const std::int32_t lifted = c + 120;
    const std::int32_t d1 = fold(std::abs(prev - c)), d2 = fold(std::abs(prev - lifted));
    if (d1 == d2) return 0;
    if (d2 < d1) c = lifted;
    std::int32_t step = c - prev;
    if (step > 120) step -= 240;
    if (step < -120) step += 240;
    sum += step;
    prev = c;
  }
  // The walk starts and ends on the same code, raw or lifted, so the division is exact.
  return sum / 120;
}

}  // namespace vexa::algorithm
