// Fixed lookup tables of the extraction stages, generated once by rule, with the small
// geometry helpers that read them. The quality estimator, the summary block and the
// matcher's tables read them too, so they sit below all of those.
//
// Every table here is computed by one generator (tables.cpp) the first time it is
// asked for and is read-only afterwards. The rules keep the constants of pi and the
// evaluation order they were defined with, so the tables come out the same on every
// platform (the project builds with -ffp-contract=off and never with fast-math).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

namespace vexa::algorithm {

inline constexpr int kAtanTableSize = 150;  // HypotTable and AtanTable are [150][150]
inline constexpr int kOrientationAtanSize = 128;
inline constexpr int kDegreeAtanSize = 50;

struct ExtractionTables {
  // 10000 sin / cos of the doubled angle of orientation code k (3k degrees), pi = 3.14159.
  std::array<std::int16_t, 120> SinTable120;
  std::array<std::int16_t, 120> CosTable120;
  // 8192 sin / cos of 1.5k degrees, pi = 3.14159265; indexed by the doubled code.
  std::array<std::int16_t, 240> SinTable240;
  std::array<std::int16_t, 240> CosTable240;
  // [y][x]: atan2(y, x) in degrees / 1.5, truncated (0..60); [0][0] = 0.
  std::array<std::array<std::uint8_t, kOrientationAtanSize>, kOrientationAtanSize> OrientationAtanTable;
  // [a][b]: round(sqrt(a^2 + b^2)).
  std::array<std::array<std::uint8_t, kAtanTableSize>, kAtanTableSize> HypotTable;
  // [a][b]: floor(atan2(b, a) * 128 / 2pi) in 1/128 turns (0..32); [0][0] = 16.
  std::array<std::array<std::uint8_t, kAtanTableSize>, kAtanTableSize> AtanTable;
  // [y][x]: atan2(y, x) in whole degrees, rounded half up (0..90); [0][0] = 90.
  std::array<std::array<std::uint8_t, kDegreeAtanSize>, kDegreeAtanSize> DegreeAtanTable;
  // Orientation byte (bit 7 included) to direction sector 0..7, 8 unusable.
  std::array<std::uint8_t, 256> SectorTable;
};

// The tables, built on first use (thread-safe) and never changed afterwards.
const ExtractionTables& Tables();

// Sector 0..7 of an orientation code 0..120 in steps of 22.5 degrees; 8 for 121..255.
inline std::uint8_t SectorOfOrientation(std::uint8_t v) { return Tables().SectorTable[v]; }

// The scaled distance of (a, b), a, b >= 0: halve both while either reaches 150, then
// HypotTable[a][b] times (halvings + 1) when at least one halving took place.
int ScaledDistance(int a, int b);

// Direction of (dx, dy) in 1/128 turns, 0..127 (0 along +x, 32 along +y): AtanTable
// read after halving both until they fit it.
inline std::int32_t DirectionOfVector(std::int32_t dx, std::int32_t dy) {
  std::int32_t a = std::abs(dx), b = std::abs(dy);
  while (a >= kAtanTableSize || b >= kAtanTableSize) {
    a /= 2;
    b /= 2;
  }
  std::int32_t t = Tables().AtanTable[a][b];
  if (dx < 0) t = 64 - t;
  if (dy < 0) t = 128 - t;
  return t == 128 ? 0 : t;
}

}  // namespace vexa::algorithm
