/*
 * Turns a grey frame into ridge and background pixels in place, in three steps that BinarizeRidges
 * runs in a fixed order: an oriented filter, a 3x3 vote and a border fill. The filter picks a
 * kernel per pixel from the orientation and period maps and compares the response with that
 * kernel's threshold. The filter and the vote must both read pixels from before their own pass, so
 * they keep a few rows in side buffers while overwriting the frame. With SSE2 eight pixels are
 * handled at once; the scalar loops finish what is left of a row and give the same values.
 */
#include "algorithm/extract/binarize.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/binarize_kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VEXA_BINARIZE_SSE2 1
#endif

namespace vexa::algorithm {
namespace {

constexpr int kNoFilterAbove = 120;     // orientation codes above this are not filtered
// With 0 / 200 input, five ridge pixels leave at most 4 * 200 = 800, below the limit, while four
// leave 5 * 200 = 1000, above it.
constexpr int kMajoritySumLimit = 909;  // below: at least five of the nine are ridge
constexpr int kRingRows = 5;            // rows of output held back: the widest window reaches 4 rows

constexpr bool IsPointSymmetric(const BinarizeKernel& k) {
  for (int dy = -k.radius; dy <= k.radius; ++dy)
    for (int dx = -k.radius; dx <= k.radius; ++dx)
      if (k.at(dx, dy) != k.at(-dx, -dy)) return false;
  return true;
}

// One term of a kernel's response, weight and offset known at compile time, so the
// kernel is applied fully unrolled. Point-symmetric kernels add the two pixels of a
// pair before multiplying.
template <int Class, int Sector, int Cell>
inline std::int32_t Term(const std::uint8_t* p, std::ptrdiff_t stride) {
  constexpr const BinarizeKernel& kernel = kBinarizeKernels[Class][Sector];
  constexpr int r = BinarizeRadius(Class);
  constexpr int side = 2 * r + 1;
  constexpr int centre = side * side / 2;
  // Cells are numbered row by row from the top-left. In the 5x5 class side is 5 and centre is 12,
  // so cell 7 gives dy = 7 / 5 - 2 = -1 and dx = 7 % 5 - 2 = 0, the pixel just above the centre;
  // cell 17 is its point image.
  constexpr int dy = Cell / side - r;
  constexpr int dx = Cell % side - r;
  constexpr std::int32_t w = kernel.at(dx, dy);
  constexpr bool symmetric = IsPointSymmetric(kernel);
  // Zero weights contribute nothing, and in a symmetric kernel the cells after the centre are
  // dropped because the branch below already added their pixel to its partner's. The centre cell
  // has no partner and falls to the last branch, as do the cells of the 9x9 sector 4 kernel, which
  // is not point-symmetric.
  if constexpr (w == 0 || (symmetric && Cell > centre)) {
    return 0;
  } else if constexpr (symmetric && Cell < centre) {
    return w * (p[dy * stride + dx] + p[-dy * stride - dx]);
  } else {
    return w * p[dy * stride + dx];
  }
}

template <int Class, int Sector>
std::int32_t Respond(const std::uint8_t* p, std::ptrdiff_t stride) {
  constexpr int side = 2 * BinarizeRadius(Class) + 1;
  return [&]<int... Cell>(std::integer_sequence<int, Cell...>) {
    return (0 + ... + Term<Class, Sector, Cell>(p, stride));
  }
  (std::make_integer_sequence<int, side * side>{});
}

using ResponseFunction = std::int32_t (*)(const std::uint8_t*, std::ptrdiff_t);
using SectorResponses = std::array<ResponseFunction, kBinarizeSectors>;

template <int Class, int... Sector>
constexpr SectorResponses ClassResponses(std::integer_sequence<int, Sector...>) {
  return {&Respond<Class, Sector>...};
}

constexpr auto kSectorSequence = std::make_integer_sequence<int, kBinarizeSectors>{};
// Indexed by window class, then sector, so the three rows must stay in the order of the enum
// values kWindow9x9 = 0, kWindow7x7 = 1 and kWindow5x5 = 2.
constexpr std::array<SectorResponses, kBinarizeClasses> kResponses = {
    ClassResponses<kWindow9x9>(kSectorSequence),
    ClassResponses<kWindow7x7>(kSectorSequence),
    ClassResponses<kWindow5x5>(kSectorSequence),
};

#if VEXA_BINARIZE_SSE2
// Eight neighbouring pixels that share one kernel are filtered together: each kernel row
// is taken as pairs of taps (2q, 2q + 1), whose two weights multiply two pixels of each
// of the eight windows in one multiply-add of 16-bit lanes into 32-bit sums.
constexpr int kSegment = 8;

struct PairedKernel {
  std::int32_t pair[kBinarizeMaxSide][(kBinarizeMaxSide + 1) / 2];  // (w[2q] & 0xFFFF) | w[2q + 1] << 16
};

constexpr std::array<std::array<PairedKernel, kBinarizeSectors>, kBinarizeClasses> MakePairedKernels() {
  std::array<std::array<PairedKernel, kBinarizeSectors>, kBinarizeClasses> out{};
  for (int c = 0; c < kBinarizeClasses; ++c)
    for (int s = 0; s < kBinarizeSectors; ++s) {
      const BinarizeKernel& k = kBinarizeKernels[c][s];
      const int side = 2 * k.radius + 1;
      for (int row = 0; row < side; ++row)
        for (int q = 0; 2 * q < side; ++q) {
          const std::int32_t even = k.w[row][2 * q];
          // The side is odd, so the last pair of a row lacks a second tap; weight 0 cancels the
          // extra pixel that RespondSegment loads there.
          const std::int32_t odd = 2 * q + 1 < side ? k.w[row][2 * q + 1] : 0;
          // The mask keeps the sign bits of a negative even weight out of the upper half. For -106
          // and -150 the halves are 0xFF96 and 0xFF6A, which _mm_madd_epi16 reads back as the two
          // signed values.
          out[c][s].pair[row][q] = static_cast<std::int32_t>((static_cast<std::uint32_t>(even) & 0xFFFFu) |
                                                             (static_cast<std::uint32_t>(odd) << 16));
        }
    }
  return out;
}

constexpr auto kPairedKernels = MakePairedKernels();

// Responses of the eight windows centred at p[0..7]; reads columns -r .. 7 + r + 1.
template <int Class>
void RespondSegment(const std::uint8_t* p, std::ptrdiff_t stride, const PairedKernel& k, __m128i& low, __m128i& high) {
  constexpr int r = BinarizeRadius(Class);
  constexpr int side = 2 * r + 1;
  constexpr int pairs = (side + 1) / 2;
  const __m128i zero = _mm_setzero_si128();
  __m128i sumLow = zero;
  __m128i sumHigh = zero;
  for (int row = 0; row < side; ++row) {
    const std::uint8_t* base = p + (row - r) * stride - r;
    for (int q = 0; q < pairs; ++q) {
      // Lane i of a and b holds the two pixels under taps 2q and 2q + 1 of window i. Interleaving
      // puts them side by side, so one multiply-add yields the sum of both products for that
      // window; the low half serves windows 0..3 and the high half 4..7.
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 2 * q));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + 2 * q + 1));
      const __m128i ab = _mm_unpacklo_epi8(a, b);
      const __m128i weights = _mm_set1_epi32(k.pair[row][q]);
      sumLow = _mm_add_epi32(sumLow, _mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), weights));
      sumHigh = _mm_add_epi32(sumHigh, _mm_madd_epi16(_mm_unpackhi_epi8(ab, zero), weights));
    }
  }
  low = sumLow;
  high = sumHigh;
}

// The eight outputs (0 / 200) of the segment at p for one kernel.
void SegmentOutputs(const std::uint8_t* p, std::ptrdiff_t stride, int windowClass, int sector, std::uint8_t* out) {
  const PairedKernel& k = kPairedKernels[windowClass][sector];
  __m128i low;
  __m128i high;
  switch (windowClass) {
    case kWindow9x9: RespondSegment<kWindow9x9>(p, stride, k, low, high); break;
    case kWindow7x7: RespondSegment<kWindow7x7>(p, stride, k, low, high); break;
    default: RespondSegment<kWindow5x5>(p, stride, k, low, high); break;
  }
  const __m128i threshold = _mm_set1_epi32(kBinarizeThresholds[windowClass][sector]);
  // A response equal to the threshold is not above it and becomes ridge, as with the <= in
  // filterPixel: with threshold -486, -486 gives 0 and -485 gives 200. The signed packs keep the
  // all-ones and zero masks intact down to bytes, and the AND turns them into 200 and 0.
  const __m128i above = _mm_packs_epi32(_mm_cmpgt_epi32(low, threshold), _mm_cmpgt_epi32(high, threshold));
  const __m128i bytes =
      _mm_and_si128(_mm_packs_epi16(above, above), _mm_set1_epi8(static_cast<char>(kBackgroundPixel)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

// Filters the segment x .. x + 7 of one row (one block, so one window class). Each pair
// of pixels has its own orientation entry; the segment is filtered once per distinct
// sector among them.
void FilterSegment(const std::uint8_t* row, std::ptrdiff_t stride, const std::uint8_t* orientation, std::uint8_t period,
                   const std::array<std::uint8_t, 256>& sectorOf, std::uint8_t* out) {
  constexpr int kEntries = kSegment / 2;
  int sectors[kEntries];
  for (int i = 0; i < kEntries; ++i) sectors[i] = orientation[i] > kNoFilterAbove ? -1 : sectorOf[orientation[i]];
  const int windowClass = WindowClassOfPeriod(period);
  const bool oneSector = (sectors[0] == sectors[1]) & (sectors[1] == sectors[2]) & (sectors[2] == sectors[3]);
  if (oneSector) {  // the common case: one kernel for the whole segment
    if (sectors[0] < 0) {
      std::memset(out, kBackgroundPixel, kSegment);
    } else {
      SegmentOutputs(row, stride, windowClass, sectors[0], out);
    }
    return;
  }
  std::memset(out, kBackgroundPixel, kSegment);
  std::uint32_t done = 0;  // bit i: entry i written
  for (int i = 0; i < kEntries; ++i) {
    // A pass filters all eight pixels with one kernel but copies just the pairs of that sector.
    // For sectors {2, 2, 3, -1}, entry 0 writes pixels 0..3, entry 1 is skipped as done, entry 2
    // writes pixels 4 and 5, and pixels 6 and 7 keep the background fill.
    if (sectors[i] < 0 || (done >> i & 1u)) continue;
    alignas(8) std::uint8_t outputs[kSegment];
    SegmentOutputs(row, stride, windowClass, sectors[i], outputs);
    for (int j = i; j < kEntries; ++j) {
      if (sectors[j] != sectors[i]) continue;
      out[2 * j] = outputs[2 * j];
      out[2 * j + 1] = outputs[2 * j + 1];
      done |= 1u << j;
    }
  }
}
#endif

bool HasFilteredPixels(std::int32_t w, std::int32_t h) { return w > 2 * kBinarizeBorder && h > 2 * kBinarizeBorder; }

}  // namespace

bool OrientedBinarize(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame,
                      const std::uint8_t* pixelOrientationMap, const std::uint8_t* ridgePeriodMap) noexcept {
  if (frame == nullptr || pixelOrientationMap == nullptr || ridgePeriodMap == nullptr) return true;
  if (!HasFilteredPixels(paddedWidth, paddedHeight)) return true;
  const std::size_t width = static_cast<std::size_t>(paddedWidth);
  std::vector<std::uint8_t> ring;
  try {
    // The zero fill reaches the frame: copyBack moves whole rows, so the outer 8 columns of a
    // filtered row become 0, and the vote at column 8 counts column 7 as ridge.
    ring.assign(kRingRows * width, 0);
  } catch (const std::bad_alloc&) {
    // The function is noexcept, so an escaping exception would end the program; the failure
    // becomes a return value while the frame is still unchanged.
    return false;
  }
  const auto& sectorOf = Tables().SectorTable;
  const int halfWidth = paddedWidth / 2;
  const int blockColumns = paddedWidth / 8;
  const int firstRow = kBinarizeBorder;
  const int lastRow = paddedHeight - kBinarizeBorder - 1;
  // Row y uses slot y % 5: row 13 takes over slot 3 from row 8, which was copied back at the end
  // of row 12.
  auto ringRow = [&](int y) { return ring.data() + static_cast<std::size_t>(y % kRingRows) * width; };
  auto copyBack = [&](int y) { std::memcpy(frame + static_cast<std::size_t>(y) * width, ringRow(y), width); };

  for (int y = firstRow; y <= lastRow; ++y) {
    const std::uint8_t* orientation = pixelOrientationMap + static_cast<std::size_t>(y / 2) * halfWidth;
    const std::uint8_t* periods = ridgePeriodMap + static_cast<std::size_t>(y / 8) * blockColumns;
    const std::uint8_t* row = frame + static_cast<std::size_t>(y) * width;
    std::uint8_t* out = ringRow(y);
    auto filterPixel = [&](int x) {
      const int code = orientation[x / 2];
      if (code > kNoFilterAbove) {
        out[x] = kBackgroundPixel;
        return;
      }
      const int sector = sectorOf[code];
      const int windowClass = WindowClassOfPeriod(periods[x / 8]);
      const std::int32_t response = kResponses[windowClass][sector](row + x, paddedWidth);
      out[x] = response <= kBinarizeThresholds[windowClass][sector] ? kRidgePixel : kBackgroundPixel;
    };
    // With SSE2 and a width that is a multiple of 8, the segments cover the whole filtered range.
    // At width 36 they stop at x = 24, and the scalar loop takes columns 24..27.
    int x = kBinarizeBorder;
#if VEXA_BINARIZE_SSE2
    // Segments of eight pixels within one block; the widest window of the last one reads
    // up to 5 columns past it, which stays inside the frame.
    for (; x + kBinarizeBorder + kSegment <= paddedWidth; x += kSegment) {
      FilterSegment(row + x, paddedWidth, orientation + x / 2, periods[x / 8], sectorOf, out + x);
    }
#endif
    for (; x < paddedWidth - kBinarizeBorder; ++x) filterPixel(x);
    // No later window reaches row y - 4 any more.
    if (y - (kRingRows - 1) >= firstRow) copyBack(y - (kRingRows - 1));
  }
  // The loop above leaves its last four rows in the ring. At height 32, rows 8..23 are filtered,
  // 8..19 are already back and 20..23 follow here; the max covers a range shorter than four rows.
  for (int y = std::max(firstRow, lastRow - (kRingRows - 2)); y <= lastRow; ++y) copyBack(y);
  return true;
}

bool MajorityClean(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept {
  if (frame == nullptr || paddedWidth < 3 || paddedHeight < 3) return true;
  const std::size_t width = static_cast<std::size_t>(paddedWidth);
  std::vector<std::uint8_t> rows;
  std::vector<std::int16_t> columnSums;  // at most 3 * 255
  try {
    rows.assign(3 * width, 0);
    columnSums.assign(width, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Saved copies of rows r - 1 and r as they were before the pass; row r + 1 is still
  // unchanged in the frame.
  std::uint8_t* above = rows.data();
  std::uint8_t* current = rows.data() + width;
  std::uint8_t* below = rows.data() + 2 * width;
  std::int16_t* sums = columnSums.data();
  std::memcpy(above, frame, width);
  std::memcpy(current, frame + width, width);
  for (int r = 1; r <= paddedHeight - 2; ++r) {
    std::memcpy(below, frame + static_cast<std::size_t>(r + 1) * width, width);
    std::uint8_t* out = frame + static_cast<std::size_t>(r) * width;
    std::size_t c = 0;
#if VEXA_BINARIZE_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; c + 8 <= width; c += 8) {
      auto widen = [&](const std::uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + c)), zero);
      };
      const __m128i sum = _mm_add_epi16(_mm_add_epi16(widen(above), widen(current)), widen(below));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + c), sum);
    }
#endif
    for (; c < width; ++c) sums[c] = static_cast<std::int16_t>(above[c] + current[c] + below[c]);
    c = 1;
#if VEXA_BINARIZE_SSE2
    const __m128i limit = _mm_set1_epi16(kMajoritySumLimit);
    const __m128i background = _mm_set1_epi16(kBackgroundPixel);
    // load(c + 1) reads sums up to c + 8, so c + 9 must not exceed the width; the stores then end
    // at column width - 2 at the latest.
    for (; c + 9 <= width; c += 8) {
      auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at)); };
      const __m128i window = _mm_add_epi16(_mm_add_epi16(load(c - 1), load(c)), load(c + 1));
      const __m128i values = _mm_andnot_si128(_mm_cmplt_epi16(window, limit), background);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(values, values));
    }
#endif
    for (; c + 1 < width; ++c) {
      const std::int32_t window = sums[c - 1] + sums[c] + sums[c + 1];
      out[c] = window < kMajoritySumLimit ? kRidgePixel : kBackgroundPixel;
    }
    // Two swaps rotate the buffers: current becomes above, below becomes current, and the old
    // above is free to be overwritten by the next row.
    std::swap(above, current);
    std::swap(current, below);
  }
  return true;
}

void SetBinarizeBorder(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept {
  if (frame == nullptr || paddedWidth <= 0 || paddedHeight <= 0) return;
  const std::size_t width = static_cast<std::size_t>(paddedWidth);
  const int band = std::min(kBinarizeBorder, paddedWidth);
  for (int y = 0; y < paddedHeight; ++y) {
    std::uint8_t* row = frame + static_cast<std::size_t>(y) * width;
    if (y < kBinarizeBorder || y >= paddedHeight - kBinarizeBorder) {
      std::memset(row, kBackgroundPixel, width);
    } else {
      std::memset(row, kBackgroundPixel, static_cast<std::size_t>(band));
      std::memset(row + (paddedWidth - band), kBackgroundPixel, static_cast<std::size_t>(band));
    }
  }
}

// The vote's limit is made for the filter's two-valued output, and the border comes last because
// it replaces what the first two passes leave in the outer 8 rows and columns, including the rows
// the filter skipped. A failed allocation stops the sequence at once.
bool BinarizeRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame,
                    const std::uint8_t* pixelOrientationMap, const std::uint8_t* ridgePeriodMap) noexcept {
  if (!OrientedBinarize(paddedWidth, paddedHeight, frame, pixelOrientationMap, ridgePeriodMap)) return false;
  if (!MajorityClean(paddedWidth, paddedHeight, frame)) return false;
  SetBinarizeBorder(paddedWidth, paddedHeight, frame);
  return true;
}

}  // namespace vexa::algorithm
