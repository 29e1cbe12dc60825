// The singular points of a fingerprint found by core detection, in padded
// full-resolution pixels; 0 means absent.
#pragma once

#include <cstdint>

namespace vexa::algorithm {

struct SingularPoints {
  std::int32_t CoreX = 0;
  std::int32_t CoreY = 0;
  std::int32_t CoreDirection = 0;  // 0..239 in steps of 1.5 degrees
  std::int32_t SecondCoreX = 0;
  std::int32_t SecondCoreY = 0;
  std::int32_t LeftDeltaX = 0;
  std::int32_t LeftDeltaY = 0;
  std::int32_t RightDeltaX = 0;
  std::int32_t RightDeltaY = 0;

  bool HasCore() const { return CoreX != 0 && CoreY != 0; }
};

}  // namespace vexa::algorithm
