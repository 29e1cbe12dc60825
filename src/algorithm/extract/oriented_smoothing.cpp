#include "algorithm/extract/oriented_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The nearest integer of x (|x| well below 2^31); x - floor(x) is exact in double, so
// the comparison with one half decides exactly. No sample point lies on a tie.
long NearestInteger(double x) {
  long t = static_cast<long>(x);
  if (static_cast<double>(t) > x) --t;  // floor
  return x - static_cast<double>(t) >= 0.5 ? t + 1 : t;
}

std::unique_ptr<OrientedSmoothingKernels> GenerateKernels() {
  auto k = std::make_unique<OrientedSmoothingKernels>();
  for (int code = 0; code < kSmoothingCodes; ++code) {
    std::int32_t counts[2 * kRadius + 1][2 * kRadius + 1] = {};
    const double theta = 1.5 * code * kPi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    // The sample grid is point-symmetric and the point (i, j) turns to the exact
    // negative of the point (1110 - i, 100 - j), so the points of the first half of the
    // bar count for both; the middle column i = 555 is counted as it stands.
    double vs[kAcross], vc[kAcross];
    for (int j = 0; j < kAcross; ++j) {
      const double v = static_cast<double>(j - kAcross / 2) / kAcross;
      vs[j] = v * s;
      vc[j] = v * c;
    }
    for (int i = 0; i <= kAlong / 2; ++i) {
      const double u = static_cast<double>(i - kAlong / 2) / kAcross;
      const double uc = u * c, us = u * s;
      for (int j = 0; j < kAcross; ++j) {
        const long dx = std::clamp(NearestInteger(uc - vs[j]), -long{kRadius}, long{kRadius});
        const long dy = std::clamp(NearestInteger(us + vc[j]), -long{kRadius}, long{kRadius});
        ++counts[dy + kRadius][dx + kRadius];
        if (i < kAlong / 2) ++counts[kRadius - dy][kRadius - dx];
      }
    }
    k->CentreWeight[code] = counts[kRadius][kRadius];
    int taps = 0;
    for (int dy = -kRadius; dy <= 0; ++dy)
      for (int dx = -kRadius; dx <= kRadius; ++dx) {
        if (dy == 0 && dx >= 0) break;
        const std::int32_t w = counts[dy + kRadius][dx + kRadius];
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

constexpr std::uint8_t kCodeMask = 0x7F;
constexpr std::int32_t kMaxDarken = 64, kMaxBrighten = 32;

std::uint8_t Limited(std::int32_t q, std::int32_t p) {
  const std::int32_t t = (q + p) / 2;
  return static_cast<std::uint8_t>(std::clamp(t, p - kMaxDarken, p + kMaxBrighten));
}

// Mean of the 3x3 neighbourhood inside the frame.
std::int32_t NeighbourhoodMean(const std::uint8_t* src, std::int32_t w, std::int32_t h, std::int32_t x,
                               std::int32_t y) {
  std::int32_t sum = 0, n = 0;
  for (std::int32_t yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
    for (std::int32_t xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx) sum += src[yy * w + xx], ++n;
  return sum / n;
}

// The kernel of every code as linear offsets into a frame of one width, for the
// interior where every tap lies inside. Term 0 is the centre pixel, term t >= 1 the sum
// of the two pixels of tap t - 1; the weights of terms 2m and 2m + 1 are packed into
// one word for the 16-bit multiply-add.
constexpr int kMaxTerms = kSmoothingMaxTaps + 1;
constexpr int kMaxTermPairs = (kMaxTerms + 1) / 2;

struct LinearKernels {
  std::int32_t Count[kSmoothingCodes];  // taps
  std::int32_t Centre[kSmoothingCodes];
  std::int32_t Offset[kSmoothingCodes][kSmoothingMaxTaps];
  std::int32_t Weight[kSmoothingCodes][kSmoothingMaxTaps];
  std::int32_t PackedWeights[kSmoothingCodes][kMaxTermPairs];
};

void Linearise(const OrientedSmoothingKernels& k, std::int32_t width, LinearKernels& out) {
  for (int c = 0; c < kSmoothingCodes; ++c) {
    out.Count[c] = k.TapCount[c];
    out.Centre[c] = k.CentreWeight[c];
    std::int32_t terms[kMaxTerms + 1] = {k.CentreWeight[c]};
    for (int i = 0; i < k.TapCount[c]; ++i) {
      out.Offset[c][i] = k.TapDy[c][i] * width + k.TapDx[c][i];
      out.Weight[c][i] = k.TapWeight[c][i];
      terms[i + 1] = k.TapWeight[c][i];
    }
    // Every weight is below 2^15, so each fits the signed 16-bit half of its word.
    for (int m = 0; m < kMaxTermPairs; ++m)
      out.PackedWeights[c][m] = static_cast<std::int32_t>(static_cast<std::uint32_t>(terms[2 * m]) |
                                                          (static_cast<std::uint32_t>(terms[2 * m + 1]) << 16));
  }
}

// One interior pixel of code c, every tap inside the frame.
std::uint8_t SmoothInteriorPixel(const std::uint8_t* at, const LinearKernels& k, int c) {
  const std::int32_t p = *at;
  std::int32_t s = k.Centre[c] * p;
  const std::int32_t* offset = k.Offset[c];
  const std::int32_t* weight = k.Weight[c];
  for (int i = 0; i < k.Count[c]; ++i) s += weight[i] * (at[offset[i]] + at[-offset[i]]);
  return Limited(s / kSmoothingKernelTotal, p);
}

// Interior pixels that share code c, eight at a time: eight of one row, or (kTwoRows)
// four of each of two rows; `stored` of them per row are written. A term is at most
// 2 x 255 and a weight at most 10201, so pairs of terms go through one 16-bit
// multiply-add into 32-bit sums; each result equals SmoothInteriorPixel's.
template <bool kTwoRows>
void SmoothInteriorLanes(const std::uint8_t* first, const std::uint8_t* second, std::uint8_t* outFirst,
                         std::uint8_t* outSecond, int stored, const LinearKernels& k, int c) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const ptrdiff_t rows = second - first;
  auto load = [&](const std::uint8_t* at) {
    __m128i bytes;
    if constexpr (kTwoRows) {
      std::int32_t a, b;
      std::memcpy(&a, at, sizeof a);
      std::memcpy(&b, at + rows, sizeof b);
      bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
    } else {
      bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    }
    return _mm_unpacklo_epi8(bytes, zero);
  };
  const std::int32_t taps = k.Count[c];
  const std::int32_t* offset = k.Offset[c];
  const std::int32_t* packed = k.PackedWeights[c];
  const __m128i p = load(first);
  // Term pairs (centre, tap 0), (tap 1, tap 2), ...
  __m128i a = p, b = _mm_add_epi16(load(first + offset[0]), load(first - offset[0]));
  __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi32(packed[0]));
  __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), _mm_set1_epi32(packed[0]));
  for (std::int32_t t = 1; t < taps; t += 2) {
    a = _mm_add_epi16(load(first + offset[t]), load(first - offset[t]));
    b = t + 1 < taps ? _mm_add_epi16(load(first + offset[t + 1]), load(first - offset[t + 1])) : zero;
    const __m128i weights = _mm_set1_epi32(packed[(t + 1) / 2]);
    low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights));
    high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights));
  }
  // q = sum / 112211 as (sum x 39194433) >> 42, exact for every sum below 2^25 (the
  // largest is 112211 x 255); then t = (q + p) / 2 limited to p - 64 .. p + 32.
  const __m128i magic = _mm_set1_epi32(39194433);
  auto divide = [&](__m128i v) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(v, magic), 42);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), magic), 42);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  };
  const __m128i q = _mm_packs_epi32(divide(low), divide(high));
  __m128i t = _mm_srli_epi16(_mm_add_epi16(q, p), 1);
  t = _mm_max_epi16(t, _mm_sub_epi16(p, _mm_set1_epi16(kMaxDarken)));
  t = _mm_min_epi16(t, _mm_add_epi16(p, _mm_set1_epi16(kMaxBrighten)));
  const __m128i bytes = _mm_packus_epi16(t, t);
  if constexpr (kTwoRows) {
    alignas(16) std::uint8_t result[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(result), bytes);
    std::memcpy(outFirst, result, static_cast<size_t>(stored));
    std::memcpy(outSecond, result + 4, static_cast<size_t>(stored));
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outFirst), bytes);
  }
#else
  for (int j = 0; j < stored; ++j) {
    outFirst[j] = SmoothInteriorPixel(first + j, k, c);
    if (kTwoRows) outSecond[j] = SmoothInteriorPixel(second + j, k, c);
  }
#endif
}

std::uint8_t SmoothNearBorder(const std::uint8_t* src, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                              int c) {
  const OrientedSmoothingKernels& k = SmoothingKernels();
  const std::int32_t p = src[y * w + x];
  std::int32_t s = k.CentreWeight[c] * p, t = k.CentreWeight[c];
  for (int i = 0; i < k.TapCount[c]; ++i) {
    const std::int32_t dx = k.TapDx[c][i], dy = k.TapDy[c][i], wt = k.TapWeight[c][i];
    for (int sign = -1; sign <= 1; sign += 2) {
      const std::int32_t xx = x + sign * dx, yy = y + sign * dy;
      if (xx < 0 || xx >= w || yy < 0 || yy >= h) continue;
      s += wt * src[yy * w + xx];
      t += wt;
    }
  }
  return Limited(s / t, p);
}

constexpr std::int32_t kInterior = kRadius + 1;  // every tap of every kernel stays inside from here

// Pixels [x0, x1) of row y, all of code c.
void SmoothRun(const std::uint8_t* src, std::uint8_t* frame, std::int32_t w, std::int32_t h, std::int32_t y,
               std::int32_t x0, std::int32_t x1, int c, const LinearKernels& linear) {
  const std::uint8_t* row = src + static_cast<size_t>(y) * w;
  std::uint8_t* out = frame + static_cast<size_t>(y) * w;
  if (c >= kSmoothingCodes) {
    const bool innerRow = y >= 1 && y < h - 1;
    for (std::int32_t x = x0; x < x1; ++x) {
      if (innerRow && x >= 1 && x < w - 1) {
        const std::uint8_t* up = row - w;
        const std::uint8_t* down = row + w;
        const std::int32_t sum =
            up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x] + row[x + 1] + down[x - 1] + down[x] + down[x + 1];
        out[x] = static_cast<std::uint8_t>(sum / 9);
      } else {
        out[x] = static_cast<std::uint8_t>(NeighbourhoodMean(src, w, h, x, y));
      }
    }
    return;
  }
  std::int32_t inner0 = x1, inner1 = x1;  // the part of the run where every tap is inside
  if (y >= kInterior && y < h - kInterior) {
    inner0 = std::clamp(x0, kInterior, w - kInterior);
    inner1 = std::clamp(x1, inner0, w - kInterior);
  }
  for (std::int32_t x = x0; x < std::min(inner0, x1); ++x) out[x] = SmoothNearBorder(src, w, h, x, y, c);
  std::int32_t x = inner0;
  for (; x + 8 <= inner1; x += 8) SmoothInteriorLanes<false>(row + x, nullptr, out + x, nullptr, 8, linear, c);
  for (; x < inner1; ++x) out[x] = SmoothInteriorPixel(row + x, linear, c);
  for (x = std::max(inner1, x0); x < x1; ++x) out[x] = SmoothNearBorder(src, w, h, x, y, c);
}

// Pixels [x0, x1) of rows y and y + 1, all of code c (the pixel pass, whose codes
// hold for two rows): four of each row go together through the multiply-adds.
void SmoothBandRun(const std::uint8_t* src, std::uint8_t* frame, std::int32_t w, std::int32_t h, std::int32_t y,
                   std::int32_t x0, std::int32_t x1, int c, const LinearKernels& linear) {
  const bool inside = c < kSmoothingCodes && y >= kInterior && y + 1 < h - kInterior;
  const std::int32_t inner0 = std::clamp(x0, kInterior, w - kInterior), inner1 = std::clamp(x1, inner0, w - kInterior);
  if (!inside || inner1 - inner0 < 2) {
    SmoothRun(src, frame, w, h, y, x0, x1, c, linear);
    if (y + 1 < h) SmoothRun(src, frame, w, h, y + 1, x0, x1, c, linear);
    return;
  }
  for (std::int32_t r = y; r <= y + 1; ++r) {
    SmoothRun(src, frame, w, h, r, x0, std::min(inner0, x1), c, linear);
    SmoothRun(src, frame, w, h, r, std::max(inner1, x0), x1, c, linear);
  }
  const size_t first = static_cast<size_t>(y) * w, second = first + static_cast<size_t>(w);
  for (std::int32_t x = inner0; x < inner1; x += 4) {
    // Four pixels are read even for a shorter tail; they lie in the interior too.
    const int stored = std::min(4, inner1 - x);
    if (x + 4 > w - kInterior) {
      for (std::int32_t r = y; r <= y + 1; ++r) SmoothRun(src, frame, w, h, r, x, inner1, c, linear);
      break;
    }
    SmoothInteriorLanes<true>(src + first + x, src + second + x, frame + first + x, frame + second + x, stored, linear,
                              c);
  }
}

// One pass over the frame; the code of pixel (x, y) is codes[y / kCell][x / kCell], bit
// 7 ignored, rows of w / kCell. Each row is taken in runs of neighbouring cells that
// share a code. Reads see the frame as it was before the pass.
template <int kCell>
void SmoothFrame(std::int32_t w, std::int32_t h, std::uint8_t* frame, const std::uint8_t* codes) {
  if (w <= 0 || h <= 0) return;
  const std::vector<std::uint8_t> source(frame, frame + static_cast<size_t>(w) * h);
  const std::uint8_t* src = source.data();
  auto linear = std::make_unique<LinearKernels>();
  Linearise(SmoothingKernels(), w, *linear);
  // Codes cover whole cells; a frame side that is not a multiple of the cell takes the
  // last cell's code for its remainder.
  const std::int32_t columns = w / kCell, rows = h / kCell;
  if (columns <= 0 || rows <= 0) return;
  // The pixel pass takes its two rows of one code row together.
  constexpr std::int32_t kBand = kCell == 2 ? 2 : 1;
  for (std::int32_t y = 0; y < h; y += kBand) {
    const std::uint8_t* codeRow = codes + static_cast<size_t>(std::min(y / kCell, rows - 1)) * columns;
    auto codeAt = [&](std::int32_t x) { return codeRow[std::min(x / kCell, columns - 1)] & kCodeMask; };
    for (std::int32_t x = 0; x < w;) {
      const int c = codeAt(x);
      std::int32_t end = std::min(w, (x / kCell + 1) * kCell);
      while (end < w && codeAt(end) == c) end = std::min(w, end + kCell);
      if (kBand == 2)
        SmoothBandRun(src, frame, w, h, y, x, end, c, *linear);
      else
        SmoothRun(src, frame, w, h, y, x, end, c, *linear);
      x = end;
    }
  }
}

}  // namespace

const OrientedSmoothingKernels& SmoothingKernels() {
  static const std::unique_ptr<OrientedSmoothingKernels> kernels = GenerateKernels();
  return *kernels;
}

void SmoothAlongBlockDirections(std::int32_t width, std::int32_t height, std::uint8_t* frame,
                                const std::uint8_t* blockDirections) {
  SmoothFrame<8>(width, height, frame, blockDirections);
}

void SmoothAlongPixelOrientation(std::int32_t width, std::int32_t height, std::uint8_t* frame,
                                 const std::uint8_t* pixelOrientation) {
  SmoothFrame<2>(width, height, frame, pixelOrientation);
}

}  // namespace vexa::algorithm
