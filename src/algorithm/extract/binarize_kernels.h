// The filter bank of ridge binarisation: 24 integer kernels (three window sizes by eight
// orientation sectors of 22.5 degrees) and their thresholds, built at compile time.
//
// Kernel weights are indexed w[dy + r][dx + r] with dx to the right and dy downwards.
// Each kernel has weight 100 at the centre, a positive band along the ridge direction
// (cos a, sin a), a = sector * 22.5 degrees, and negative lobes on both sides across it.
//
// Sector 0 is given for every window size. Sectors 1 (22.5 degrees) and 2 (45 degrees)
// are made from it by one rule:
//   1. every cell (dx, dy) is turned back into the sector-0 frame, u = dx cos a + dy sin a
//      along the ridge and v = -dx sin a + dy cos a across it, and the sector-0 kernel is
//      read there by bilinear interpolation, coordinates clamped to the window;
//   2. the values are averaged over their symmetry orbit (point symmetry; for sector 2
//      also the main diagonal), so the kernel is exactly symmetric;
//   3. the centre is set to 100 and the negative weights are scaled by one common factor
//      so that the weights sum to the class's sum for that sector (9x9: -18 and -14,
//      7x7: 2 and -10, 5x5: 0 and -6); every value is rounded half away from zero;
//   4. what rounding leaves of the sum is removed one unit per weight, whole orbits at a
//      time, from the most negative weights first (ties by row, then column).
// The other sectors follow by exact relations: sector 3 is the transpose of sector 1,
// sector 5 is sector 1 turned by 90 degrees (w5(dx, dy) = w1(dy, -dx)), sector 7 its
// mirror image (w7(dx, dy) = w1(-dx, dy)), sector 6 the mirror image of sector 2, and
// sector 4 the transpose of sector 0. The 9x9 kernel of sector 4 alone sums to -4
// instead of -6: four of its weights differ from the transpose by one. The two 49s of
// the columns dx = -2 and dx = 2 become 50 (which makes those columns equal), and the
// centre column's top end (0, -4) gains one while its bottom end (0, 4) loses one, so
// the kernel is mirror-symmetric about its centre column but not point-symmetric.
#pragma once

#include <array>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr int kBinarizeClasses = 3;  // 9x9, 7x7, 5x5
inline constexpr int kBinarizeSectors = 8;
inline constexpr int kBinarizeMaxRadius = 4;
inline constexpr int kBinarizeMaxSide = 2 * kBinarizeMaxRadius + 1;

enum BinarizeWindowClass : int { kWindow9x9 = 0, kWindow7x7 = 1, kWindow5x5 = 2 };

constexpr int BinarizeRadius(int windowClass) { return 4 - windowClass; }
constexpr int BinarizeWindowArea(int windowClass) {
  const int side = 2 * BinarizeRadius(windowClass) + 1;
  return side * side;
}

// A kernel in a 9x9 square; smaller kernels use its top-left (2r+1) x (2r+1) cells.
struct BinarizeKernel {
  int radius = 0;
  std::array<std::array<std::int32_t, kBinarizeMaxSide>, kBinarizeMaxSide> w{};

  constexpr std::int32_t at(int dx, int dy) const { return w[dy + radius][dx + radius]; }
  constexpr std::int32_t& at(int dx, int dy) { return w[dy + radius][dx + radius]; }
};

using BinarizeKernelBank = std::array<std::array<BinarizeKernel, kBinarizeSectors>, kBinarizeClasses>;

// Thresholds by window class and sector: N times the kernel's weight sum, except the
// 5x5 kernel of sector 4 (-25 where the sum gives -50).
inline constexpr std::int32_t kBinarizeThresholds[kBinarizeClasses][kBinarizeSectors] = {
    {-486, -1458, -1134, -1458, -324, -1458, -1134, -1458},
    {-196, 98, -490, 98, -196, 98, -490, 98},
    {-50, 0, -150, 0, -25, 0, -150, 0},
};

namespace detail {

// Sector-0 kernels, rows dy = -r..r from the top.
inline constexpr std::int32_t kSector0Kernel9[9][9] = {
    {-106, -150, -184, -205, -213, -205, -184, -150, -106},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {35, 49, 61, 68, 70, 68, 61, 50, 35},
    {46, 65, 80, 89, 92, 89, 80, 65, 46},
    {49, 70, 86, 96, 100, 96, 86, 70, 49},
    {46, 65, 80, 89, 92, 89, 80, 65, 46},
    {35, 50, 61, 68, 70, 68, 61, 49, 35},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-106, -150, -184, -205, -213, -205, -184, -150, -106},
};
inline constexpr std::int32_t kSector0Kernel7[7][7] = {
    {-60, -92, -113, -120, -113, -92, -60}, {0, 0, 0, 0, 0, 0, 0},        {35, 54, 66, 70, 66, 54, 35},
    {49, 76, 93, 100, 93, 76, 49},          {35, 54, 66, 70, 66, 54, 35}, {0, 0, 0, 0, 0, 0, 0},
    {-60, -92, -113, -120, -113, -92, -60},
};
inline constexpr std::int32_t kSector0Kernel5[5][5] = {
    {-60, -104, -120, -104, -60}, {35, 61, 70, 61, 35},         {49, 86, 100, 86, 49},
    {35, 61, 70, 61, 35},         {-60, -104, -120, -104, -60},
};

// Weight sums of the designed sectors 1 and 2 per window class.
inline constexpr std::int32_t kDesignedSums[kBinarizeClasses][2] = {{-18, -14}, {2, -10}, {0, -6}};

inline constexpr double kCos225 = 0.92387953251128674;
inline constexpr double kSin225 = 0.38268343236508977;
inline constexpr double kRootHalf = 0.70710678118654752;

constexpr int FloorInt(double v) {
  const int i = static_cast<int>(v);
  return (v < static_cast<double>(i)) ? i - 1 : i;
}

constexpr std::int32_t RoundHalfAway(double v) { return v >= 0 ? FloorInt(v + 0.5) : -FloorInt(-v + 0.5); }

constexpr BinarizeKernel Sector0Kernel(int windowClass) {
  BinarizeKernel k;
  k.radius = BinarizeRadius(windowClass);
  const int side = 2 * k.radius + 1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      k.w[y][x] = windowClass == kWindow9x9   ? kSector0Kernel9[y][x]
                  : windowClass == kWindow7x7 ? kSector0Kernel7[y][x]
                                              : kSector0Kernel5[y][x];
  return k;
}

constexpr double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The sector-0 kernel read at (u, v) by bilinear interpolation, clamped to the window.
constexpr double SampleBilinear(const BinarizeKernel& k, double u, double v) {
  const int r = k.radius;
  const double x = Clamp(u, -r, r) + r;
  const double y = Clamp(v, -r, r) + r;
  int x0 = FloorInt(x);
  int y0 = FloorInt(y);
  if (x0 > 2 * r - 1) x0 = 2 * r - 1;
  if (y0 > 2 * r - 1) y0 = 2 * r - 1;
  const double fx = x - x0;
  const double fy = y - y0;
  return (1 - fy) * ((1 - fx) * k.w[y0][x0] + fx * k.w[y0][x0 + 1]) +
         fy * ((1 - fx) * k.w[y0 + 1][x0] + fx * k.w[y0 + 1][x0 + 1]);
}

// The symmetry orbit of a cell: itself and its point image; with the diagonal
// symmetry also both transposes. Returns the number of distinct cells.
struct Orbit {
  int count = 0;
  int dx[4] = {};
  int dy[4] = {};
};

constexpr Orbit OrbitOf(int dx, int dy, bool diagonal) {
  Orbit o;
  const int candidates[4][2] = {{dx, dy}, {-dx, -dy}, {dy, dx}, {-dy, -dx}};
  const int n = diagonal ? 4 : 2;
  for (int i = 0; i < n; ++i) {
    bool seen = false;
    for (int j = 0; j < o.count; ++j) seen = seen || (o.dx[j] == candidates[i][0] && o.dy[j] == candidates[i][1]);
    if (!seen) {
      o.dx[o.count] = candidates[i][0];
      o.dy[o.count] = candidates[i][1];
      ++o.count;
    }
  }
  return o;
}

constexpr BinarizeKernel DesignedKernel(int windowClass, int sector) {
  const BinarizeKernel base = Sector0Kernel(windowClass);
  const int r = base.radius;
  const double c = sector == 1 ? kCos225 : kRootHalf;
  const double s = sector == 1 ? kSin225 : kRootHalf;
  const bool diagonal = sector == 2;
  const std::int32_t target = kDesignedSums[windowClass][sector - 1];

  // 1. Turned sector-0 kernel.
  double turned[kBinarizeMaxSide][kBinarizeMaxSide] = {};
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) turned[dy + r][dx + r] = SampleBilinear(base, dx * c + dy * s, -dx * s + dy * c);

  // 2. Exact symmetry; the centre is 100.
  double value[kBinarizeMaxSide][kBinarizeMaxSide] = {};
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const Orbit o = OrbitOf(dx, dy, diagonal);
      double sum = 0;
      for (int i = 0; i < o.count; ++i) sum += turned[o.dy[i] + r][o.dx[i] + r];
      value[dy + r][dx + r] = sum / o.count;
    }
  value[r][r] = 100.0;

  // 3. Negative lobes scaled to the class's sum, then rounded.
  double positive = 0;
  double negative = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const double v = value[dy + r][dx + r];
      if (v > 0) positive += v;
      if (v < 0) negative += v;
    }
  const double factor = (target - positive) / negative;
  BinarizeKernel k;
  k.radius = r;
  std::int32_t total = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const double v = value[dy + r][dx + r];
      k.at(dx, dy) = RoundHalfAway(v < 0 ? v * factor : v);
      total += k.at(dx, dy);
    }

  // 4. Remove the rounding residue, most negative weights first.
  int order[kBinarizeMaxSide * kBinarizeMaxSide] = {};
  int cells = 0;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (k.at(dx, dy) < 0) order[cells++] = (dy + r) * kBinarizeMaxSide + (dx + r);
  for (int i = 1; i < cells; ++i) {  // insertion sort by (weight, row, column)
    const int cell = order[i];
    int j = i - 1;
    auto before = [&k](int a, int b) {
      const std::int32_t wa = k.w[a / kBinarizeMaxSide][a % kBinarizeMaxSide];
      const std::int32_t wb = k.w[b / kBinarizeMaxSide][b % kBinarizeMaxSide];
      return wa != wb ? wa < wb : a < b;
    };
    while (j >= 0 && before(cell, order[j])) {
      order[j + 1] = order[j];
      --j;
    }
    order[j + 1] = cell;
  }
  std::int32_t residue = target - total;
  while (residue != 0) {
    bool changed[kBinarizeMaxSide][kBinarizeMaxSide] = {};
    for (int i = 0; i < cells && residue != 0; ++i) {
      const int dy = order[i] / kBinarizeMaxSide - r;
      const int dx = order[i] % kBinarizeMaxSide - r;
      const Orbit o = OrbitOf(dx, dy, diagonal);
      const int step = residue > 0 ? 1 : -1;
      if (changed[dy + r][dx + r] || o.count > residue * step) continue;
      for (int m = 0; m < o.count; ++m) {
        k.at(o.dx[m], o.dy[m]) += step;
        changed[o.dy[m] + r][o.dx[m] + r] = true;
      }
      residue -= step * o.count;
    }
  }
  return k;
}

// out(dx, dy) = in(mapX(dx, dy), mapY(dx, dy)) for the relations between sectors.
enum class Relation { kTranspose, kTurn90, kMirror };

constexpr BinarizeKernel Related(const BinarizeKernel& in, Relation relation) {
  BinarizeKernel out;
  out.radius = in.radius;
  const int r = in.radius;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      switch (relation) {
        case Relation::kTranspose: out.at(dx, dy) = in.at(dy, dx); break;
        case Relation::kTurn90: out.at(dx, dy) = in.at(dy, -dx); break;
        case Relation::kMirror: out.at(dx, dy) = in.at(-dx, dy); break;
      }
    }
  return out;
}

constexpr BinarizeKernelBank MakeBinarizeKernelBank() {
  BinarizeKernelBank bank{};
  for (int c = 0; c < kBinarizeClasses; ++c) {
    auto& k = bank[c];
    k[0] = Sector0Kernel(c);
    k[1] = DesignedKernel(c, 1);
    k[2] = DesignedKernel(c, 2);
    k[3] = Related(k[1], Relation::kTranspose);
    k[4] = Related(k[0], Relation::kTranspose);
    k[5] = Related(k[1], Relation::kTurn90);
    k[6] = Related(k[2], Relation::kMirror);
    k[7] = Related(k[1], Relation::kMirror);
  }
  // The 9x9 vertical kernel: four weights one off the transpose (sum -4).
  auto& vertical = bank[kWindow9x9][4];
  vertical.at(-2, -3) += 1;
  vertical.at(2, 3) += 1;
  vertical.at(0, -4) += 1;
  vertical.at(0, 4) -= 1;
  return bank;
}

}  // namespace detail

inline constexpr BinarizeKernelBank kBinarizeKernels = detail::MakeBinarizeKernelBank();

}  // namespace vexa::algorithm
