#include "algorithm/extract/poincare_index.h"

#include <cstdlib>

namespace vexa::algorithm {

int32_t PoincareIndex(int32_t count, const uint8_t* ring) {
  if (ring == nullptr || count <= 0) return 0;
  auto fold = [](int32_t d) { return d > 120 ? 240 - d : d; };
  int32_t prev = ring[count - 1], sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t c = ring[i];
    const int32_t lifted = c + 120;
    const int32_t d1 = fold(std::abs(prev - c)), d2 = fold(std::abs(prev - lifted));
    if (d1 == d2) return 0;
    if (d2 < d1) c = lifted;
    int32_t step = c - prev;
    if (step > 120) step -= 240;
    if (step < -120) step += 240;
    sum += step;
    prev = c;
  }
  return sum / 120;
}

}  // namespace vexa::algorithm
