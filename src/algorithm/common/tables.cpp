#include "algorithm/common/tables.h"

#include <cmath>
#include <memory>

namespace vexa::algorithm {
namespace {

// The constants of pi differ on purpose: each table was defined with its own, and
// entries on exact multiples of 30 degrees depend on which one is used.
constexpr double kPiFor120 = 3.14159;
constexpr double kPiFor240 = 3.14159265;
constexpr double kPi = 3.141592653589793;

std::int16_t TruncatedScaled(double scale, double value) {
  return static_cast<std::int16_t>(std::trunc(scale * value));
}

void FillTrigTables(ExtractionTables& t) {
  for (int k = 0; k < 120; ++k) {
    const double angle = 3.0 * k * kPiFor120 / 180.0;
    t.SinTable120[k] = TruncatedScaled(10000.0, std::sin(angle));
    t.CosTable120[k] = TruncatedScaled(10000.0, std::cos(angle));
  }
  for (int k = 0; k < 240; ++k) {
    const double angle = 1.5 * k * kPiFor240 / 180.0;
    t.SinTable240[k] = TruncatedScaled(8192.0, std::sin(angle));
    t.CosTable240[k] = TruncatedScaled(8192.0, std::cos(angle));
  }
}

void FillOrientationAtan(ExtractionTables& t) {
  for (int y = 0; y < kOrientationAtanSize; ++y)
    for (int x = 0; x < kOrientationAtanSize; ++x) {
      // Degrees first, then steps of 1.5: the diagonal and the x = 0 column land
      // exactly on 30 and 60 this way (a single factor 120/pi gives 29.999...).
      const double degrees = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / kPi;
      t.OrientationAtanTable[y][x] = static_cast<std::uint8_t>(std::trunc(degrees / 1.5));
    }
}

void FillHypotAndAtan(ExtractionTables& t) {
  for (int a = 0; a < kAtanTableSize; ++a)
    for (int b = 0; b < kAtanTableSize; ++b) {
      // Exact integer rounding of sqrt(a^2 + b^2): r is the largest integer with
      // r^2 <= s, and the root rounds up when s >= r^2 + r + 1 (s never lies on .5).
      const int s = a * a + b * b;
      int r = static_cast<int>(std::sqrt(static_cast<double>(s)));
      while (r * r > s) --r;
      while ((r + 1) * (r + 1) <= s) ++r;
      t.HypotTable[a][b] = static_cast<std::uint8_t>(s > r * r + r ? r + 1 : r);
      const double turns = std::atan2(static_cast<double>(b), static_cast<double>(a)) * 128.0 / (2.0 * kPi);
      t.AtanTable[a][b] = static_cast<std::uint8_t>(std::floor(turns));
    }
  t.AtanTable[0][0] = 16;
}

void FillDegreeAtan(ExtractionTables& t) {
  for (int y = 0; y < kDegreeAtanSize; ++y)
    for (int x = 0; x < kDegreeAtanSize; ++x) {
      const double degrees = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 180.0 / kPi;
      t.DegreeAtanTable[y][x] = static_cast<std::uint8_t>(std::floor(degrees + 0.5));
    }
  t.DegreeAtanTable[0][0] = 90;
}

void FillSectorTable(ExtractionTables& t) {
  for (int v = 0; v < 256; ++v) {
    std::uint8_t sector = 8;
    if (v <= 7 || (v >= 113 && v <= 120))
      sector = 0;
    else if (v <= 112)
      sector = static_cast<std::uint8_t>((v - 8) / 15 + 1);
    t.SectorTable[v] = sector;
  }
}

std::unique_ptr<ExtractionTables> Generate() {
  auto t = std::make_unique<ExtractionTables>();
  FillTrigTables(*t);
  FillOrientationAtan(*t);
  FillHypotAndAtan(*t);
  FillDegreeAtan(*t);
  FillSectorTable(*t);
  return t;
}

}  // namespace

const ExtractionTables& Tables() {
  static const std::unique_ptr<ExtractionTables> tables = Generate();
  return *tables;
}

int ScaledDistance(int a, int b) {
  int halvings = 0;
  while (a >= kAtanTableSize || b >= kAtanTableSize) {
    a /= 2;
    b /= 2;
    ++halvings;
  }
  const int d = Tables().HypotTable[a][b];
  return halvings > 0 ? d * (halvings + 1) : d;
}

}  // namespace vexa::algorithm
