#include "algorithm/oriented_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vexa::algorithm {
namespace {

// ---- Kernel bank ----------------------------------------------------------------------
//
// The bar is sampled on a centred grid of 1111 x 101 points, 1/101 pixel apart
// (u = (i - 555) / 101 along it, v = (j - 50) / 101 across it); each point is turned by
// 1.5c degrees (pi as the C library's M_PI) to (u cos - v sin, u sin + v cos), x right
// and y down, and counted at its nearest pixel offset. The count of an offset is its
// weight, so every kernel totals 1111 x 101 = 112211. Decisions where the sampling
// alone leaves a choice:
//   * the corners of near-axis bars (codes 1..6, 54..66 but 60, 114..119) reach offset
//     6 with a few points; those are counted at offset 5, so offsets stay within -5..5
//     and the total stays exact;
//   * at codes 20, 40, 80 and 100 a few points lie on a pixel border in exact
//     arithmetic; the double-precision coordinates decide (they are never exactly .5),
//     which keeps every kernel point-symmetric.
// Taps are the offsets with dy < 0, or dy = 0 and dx < 0, in the order dy ascending,
// then dx ascending.
constexpr int kAlong = 1111, kAcross = 101, kRadius = 5;
constexpr double kPi = 3.141592653589793;

std::unique_ptr<OrientedSmoothingKernels> GenerateKernels() {
  auto k = std::make_unique<OrientedSmoothingKernels>();
  for (int code = 0; code < kSmoothingCodes; ++code) {
    int32_t counts[2 * kRadius + 1][2 * kRadius + 1] = {};
    const double theta = 1.5 * code * kPi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    for (int i = 0; i < kAlong; ++i) {
      const double u = static_cast<double>(i - kAlong / 2) / kAcross;
      for (int j = 0; j < kAcross; ++j) {
        const double v = static_cast<double>(j - kAcross / 2) / kAcross;
        const long dx = std::clamp(std::lround(u * c - v * s), -long{kRadius}, long{kRadius});
        const long dy = std::clamp(std::lround(u * s + v * c), -long{kRadius}, long{kRadius});
        ++counts[dy + kRadius][dx + kRadius];
      }
    }
    k->CentreWeight[code] = counts[kRadius][kRadius];
    int taps = 0;
    for (int dy = -kRadius; dy <= 0; ++dy)
      for (int dx = -kRadius; dx <= kRadius; ++dx) {
        if (dy == 0 && dx >= 0) break;
        const int32_t w = counts[dy + kRadius][dx + kRadius];
        if (w == 0) continue;
        k->TapDy[code][taps] = dy;
        k->TapDx[code][taps] = dx;
        k->TapWeight[code][taps] = w;
        ++taps;
      }
    k->TapCount[code] = taps;
  }
  return k;
}

// ---- Filter -----------------------------------------------------------------------------

constexpr uint8_t kCodeMask = 0x7F;
constexpr int32_t kMaxDarken = 64, kMaxBrighten = 32;

uint8_t Limited(int32_t q, int32_t p) {
  const int32_t t = (q + p) / 2;
  return static_cast<uint8_t>(std::clamp(t, p - kMaxDarken, p + kMaxBrighten));
}

// Mean of the 3x3 neighbourhood inside the frame.
int32_t NeighbourhoodMean(const uint8_t* src, int32_t w, int32_t h, int32_t x, int32_t y) {
  int32_t sum = 0, n = 0;
  for (int32_t yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
    for (int32_t xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) sum += src[yy * w + xx], ++n;
  return sum / n;
}

// The kernel of every code as linear offsets into a frame of one width, for the
// interior where every tap lies inside.
struct LinearKernels {
  int32_t Count[kSmoothingCodes];
  int32_t Centre[kSmoothingCodes];
  int32_t Offset[kSmoothingCodes][kSmoothingMaxTaps];
  int32_t Weight[kSmoothingCodes][kSmoothingMaxTaps];
};

void Linearise(const OrientedSmoothingKernels& k, int32_t width, LinearKernels& out) {
  for (int c = 0; c < kSmoothingCodes; ++c) {
    out.Count[c] = k.TapCount[c];
    out.Centre[c] = k.CentreWeight[c];
    for (int i = 0; i < k.TapCount[c]; ++i) {
      out.Offset[c][i] = k.TapDy[c][i] * width + k.TapDx[c][i];
      out.Weight[c][i] = k.TapWeight[c][i];
    }
  }
}

// One interior pixel of code c, every tap inside the frame.
uint8_t SmoothInteriorPixel(const uint8_t* at, const LinearKernels& k, int c) {
  const int32_t p = *at;
  int32_t s = k.Centre[c] * p;
  const int32_t* offset = k.Offset[c];
  const int32_t* weight = k.Weight[c];
  for (int i = 0; i < k.Count[c]; ++i) s += weight[i] * (at[offset[i]] + at[-offset[i]]);
  return Limited(s / kSmoothingKernelTotal, p);
}

// A square of kSide x kSide interior pixels that share code c (a block row segment of
// the first pass, a 2x2 orientation pixel of the second): every tap is added to all of
// them at once. The weights fit 16 bits and so does a pair of grey values, so the
// products widen from 16-bit operands; the fixed shape lets the compiler keep the sums
// in vector registers.
template <int kColumns, int kRows>
void SmoothInteriorPatch(const uint8_t* src, uint8_t* dst, int32_t width, const LinearKernels& k, int c) {
  int32_t acc[kRows][kColumns];
  const int16_t centre = static_cast<int16_t>(k.Centre[c]);
  for (int r = 0; r < kRows; ++r)
    for (int j = 0; j < kColumns; ++j) acc[r][j] = int32_t{centre} * src[r * width + j];
  for (int i = 0; i < k.Count[c]; ++i) {
    const int32_t offset = k.Offset[c][i];
    const int16_t w = static_cast<int16_t>(k.Weight[c][i]);
    for (int r = 0; r < kRows; ++r) {
      const uint8_t* ahead = src + r * width + offset;
      const uint8_t* behind = src + r * width - offset;
      for (int j = 0; j < kColumns; ++j)
        acc[r][j] += int32_t{w} * static_cast<int16_t>(ahead[j] + behind[j]);
    }
  }
  for (int r = 0; r < kRows; ++r)
    for (int j = 0; j < kColumns; ++j)
      dst[r * width + j] = Limited(acc[r][j] / kSmoothingKernelTotal, src[r * width + j]);
}

uint8_t SmoothNearBorder(const uint8_t* src, int32_t w, int32_t h, int32_t x, int32_t y, int c) {
  const OrientedSmoothingKernels& k = SmoothingKernels();
  const int32_t p = src[y * w + x];
  int32_t s = k.CentreWeight[c] * p, t = k.CentreWeight[c];
  for (int i = 0; i < k.TapCount[c]; ++i) {
    const int32_t dx = k.TapDx[c][i], dy = k.TapDy[c][i], wt = k.TapWeight[c][i];
    for (int sign = -1; sign <= 1; sign += 2) {
      const int32_t xx = x + sign * dx, yy = y + sign * dy;
      if (xx < 0 || xx >= w || yy < 0 || yy >= h) continue;
      s += wt * src[yy * w + xx];
      t += wt;
    }
  }
  return Limited(s / t, p);
}

// One pixel by the plain rules.
void SmoothPixel(const uint8_t* src, uint8_t* frame, int32_t w, int32_t h, int32_t x, int32_t y, int c,
                 const LinearKernels& linear) {
  constexpr int32_t kInterior = kRadius + 1;  // every tap of every kernel stays inside
  uint8_t& out = frame[static_cast<size_t>(y) * w + x];
  if (c >= kSmoothingCodes) {
    out = static_cast<uint8_t>(NeighbourhoodMean(src, w, h, x, y));
  } else if (y >= kInterior && y < h - kInterior && x >= kInterior && x < w - kInterior) {
    out = SmoothInteriorPixel(src + static_cast<size_t>(y) * w + x, linear, c);
  } else {
    out = SmoothNearBorder(src, w, h, x, y, c);
  }
}

// One pass over the frame; the code of pixel (x, y) is codes[y / kCell][x / kCell], bit
// 7 ignored, rows of w / kCell. The work goes in patches of kColumns x kRows pixels,
// which lie within one code cell. Reads see the frame as it was before the pass.
template <int kCell, int kColumns, int kRows>
void SmoothFrame(int32_t w, int32_t h, uint8_t* frame, const uint8_t* codes) {
  if (w <= 0 || h <= 0) return;
  const std::vector<uint8_t> source(frame, frame + static_cast<size_t>(w) * h);
  const uint8_t* src = source.data();
  LinearKernels linear;
  Linearise(SmoothingKernels(), w, linear);
  constexpr int32_t kInterior = kRadius + 1;
  const int32_t columns = w / kCell;
  for (int32_t y0 = 0; y0 < h; y0 += kRows)
    for (int32_t x0 = 0; x0 < w; x0 += kColumns) {
      const int c = codes[static_cast<size_t>(y0 / kCell) * columns + x0 / kCell] & kCodeMask;
      const bool inside = x0 >= kInterior && x0 + kColumns <= w - kInterior && y0 >= kInterior &&
                          y0 + kRows <= h - kInterior;
      if (inside && c < kSmoothingCodes) {
        const size_t at = static_cast<size_t>(y0) * w + x0;
        SmoothInteriorPatch<kColumns, kRows>(src + at, frame + at, w, linear, c);
        continue;
      }
      for (int32_t y = y0; y < std::min(h, y0 + kRows); ++y)
        for (int32_t x = x0; x < std::min(w, x0 + kColumns); ++x) SmoothPixel(src, frame, w, h, x, y, c, linear);
    }
}

}  // namespace

const OrientedSmoothingKernels& SmoothingKernels() {
  static const std::unique_ptr<OrientedSmoothingKernels> kernels = GenerateKernels();
  return *kernels;
}

void SmoothAlongBlockDirections(int32_t width, int32_t height, uint8_t* frame, const uint8_t* blockDirections) {
  SmoothFrame<8, 8, 1>(width, height, frame, blockDirections);
}

void SmoothAlongPixelOrientation(int32_t width, int32_t height, uint8_t* frame, const uint8_t* pixelOrientation) {
  SmoothFrame<2, 2, 2>(width, height, frame, pixelOrientation);
}

}  // namespace vexa::algorithm
