// Fixed tables of the ridge period stage: the sampling grid that reads a grey profile
// across the ridges of a block, and the weights of the Gaussian gap fill. Both are
// built at compile time and checked in the tests against independent values.
#pragma once

#include <array>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr int kRidgeSectors = 8;     // sectors 0..7 of 22.5 degrees
inline constexpr int kProfileSamples = 24;  // samples across the ridges per block
inline constexpr int kPointsPerSample = 8;  // frame pixels averaged into one sample

// Offsets (dx, dy) of point j of sample k for sector s: grid.dx[s][k][j], grid.dy[s][k][j].
struct RidgeSamplingGrid {
  using Plane = std::array<std::array<std::array<std::int8_t, kPointsPerSample>, kProfileSamples>, kRidgeSectors>;
  Plane dx{};
  Plane dy{};
};

namespace detail {

constexpr int FloorToInt(double v) {
  const int i = static_cast<int>(v);
  return (v < static_cast<double>(i)) ? i - 1 : i;
}

// cos and sin of 22.5 and 45 degrees, correctly rounded.
inline constexpr double kCos225 = 0.92387953251128674;
inline constexpr double kSin225 = 0.38268343236508977;
inline constexpr double kRootHalf = 0.70710678118654752;

// floor(n * sqrt(1/2)) for an integer n, with the rule for an exact zero on the
// diagonals: 0 on the near side (t > 0), -1 on the far side (t < 0); `flipped` swaps
// the two (the x offset of sector 6).
constexpr int FloorDiagonal(int n, int t, bool flipped) {
  if (n != 0) return FloorToInt(n * kRootHalf);
  if (t == 0) return 0;
  const bool nearSide = t > 0;
  return (nearSide != flipped) ? 0 : -1;
}

// Sector 4 (vertical ridges) uses its own transcribed grid: dx of the 8 points of
// samples 0, 4, 5, 8 and 21; the other samples are shifts of these.
inline constexpr std::array<std::int8_t, 8> kVerticalSample0 = {-13, -13, -13, -12, -12, -12, -12, -12};
inline constexpr std::array<std::int8_t, 8> kVerticalSample4 = {-9, -9, -9, -8, -8, -9, -9, -8};
inline constexpr std::array<std::int8_t, 8> kVerticalSample5 = {-8, -8, -8, -8, -7, -7, -7, -7};
inline constexpr std::array<std::int8_t, 8> kVerticalSample8 = {-5, -5, -5, -5, -4, -5, -4, -4};
inline constexpr std::array<std::int8_t, 8> kVerticalSample21 = {8, 8, 8, 9, 9, 9, 9, 9};

constexpr int VerticalDx(int k, int j) {
  if (k <= 3) return kVerticalSample0[j] + k;
  if (k == 4) return kVerticalSample4[j];
  if (k == 8) return kVerticalSample8[j];
  if (k <= 20) return kVerticalSample5[j] + (k - 5);
  return kVerticalSample21[j] + (k - 21);
}

constexpr RidgeSamplingGrid MakeRidgeSamplingGrid() {
  RidgeSamplingGrid g;
  // cos and sin of s * 22.5 degrees for the sectors that use the rotation rule.
  constexpr double kCos[8] = {1.0, kCos225, kRootHalf, kSin225, 0.0, -kSin225, -kRootHalf, -kCos225};
  constexpr double kSin[8] = {0.0, kSin225, kRootHalf, kCos225, 1.0, kCos225, kRootHalf, kSin225};
  for (int s = 0; s < kRidgeSectors; ++s) {
    for (int k = 0; k < kProfileSamples; ++k) {
      const int t = 12 - k;
      for (int j = 0; j < kPointsPerSample; ++j) {
        const int u = j - 4;
        int dx = 0;
        int dy = 0;
        if (s == 0) {
          dx = u;
          dy = t;
        } else if (s == 2) {
          dx = FloorDiagonal(u - t, t, false);
          dy = FloorDiagonal(u + t, t, false);
        } else if (s == 6) {
          dx = FloorDiagonal(-(u + t), t, true);
          dy = FloorDiagonal(u - t, t, false);
        } else if (s == 4) {
          dx = VerticalDx(k, j);
          dy = (k <= 12) ? u : u - 1;
        } else {
          // Irrational directions: the offsets are exactly zero only at u = t = 0.
          dx = FloorToInt(u * kCos[s] - t * kSin[s]);
          dy = FloorToInt(u * kSin[s] + t * kCos[s]);
        }
        g.dx[s][k][j] = static_cast<std::int8_t>(dx);
        g.dy[s][k][j] = static_cast<std::int8_t>(dy);
      }
    }
  }
  return g;
}

}  // namespace detail

inline constexpr RidgeSamplingGrid kRidgeSamplingGrid = detail::MakeRidgeSamplingGrid();

// Weights of the 7x7 Gaussian gap fill, rows dy = -3..3, columns dx = -3..3; they equal
// round(1000 * exp(-(dx^2 + dy^2) / 2) / (2 pi)). The centre is never used.
inline constexpr int kGaussianFillRadius = 3;
inline constexpr std::array<std::array<std::int32_t, 7>, 7> kGaussianFillWeights = {{
    {0, 0, 1, 2, 1, 0, 0},
    {0, 3, 13, 22, 13, 3, 0},
    {1, 13, 59, 97, 59, 13, 1},
    {2, 22, 97, 159, 97, 22, 2},
    {1, 13, 59, 97, 59, 13, 1},
    {0, 3, 13, 22, 13, 3, 0},
    {0, 0, 1, 2, 1, 0, 0},
}};

}  // namespace vexa::algorithm
