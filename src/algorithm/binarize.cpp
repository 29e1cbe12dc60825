/*
 * Turns a padded grey frame into ridge and background pixels, in place. BinarizeRidges first runs
 * OrientedBinarize, which compares an oriented filter's response at each inner pixel with a
 * threshold, then MajorityClean, which smooths the result by a 3x3 vote, and last
 * SetBinarizeBorder. The border comes last because the filter cannot reach it and the earlier
 * passes leave other values there. Kernels are expanded at compile time into a table of functions
 * indexed by window class and sector.
 */
#include "algorithm/binarize.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "algorithm/binarize_kernels.h"
#include "algorithm/tables.h"

namespace vexa::algorithm {
namespace {

constexpr int kNoFilterAbove = 120;     // orientation codes above this are not filtered
constexpr int kMajoritySumLimit = 909;  // below: at least five of the nine are ridge
constexpr int kRingRows = 5;            // rows of output held back: the widest window reaches 4 rows

// True when a half turn leaves the kernel unchanged. Term depends on this to fold two mirrored
// pixels into one multiplication.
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
  // Cell numbers the window row by row. For a radius of 2 the side is 5 and the centre is cell 12;
  // cell 7 lies at dy = 7 / 5 - 2 = -1, dx = 7 % 5 - 2 = 0, and its mirror is cell 17.
  constexpr const BinarizeKernel& kernel = kBinarizeKernels[Class][Sector];
  constexpr int r = BinarizeRadius(Class);
  constexpr int side = 2 * r + 1;
  constexpr int centre = side * side / 2;
  constexpr int dy = Cell / side - r;
  constexpr int dx = Cell % side - r;
  constexpr std::int32_t w = kernel.at(dx, dy);
  constexpr bool symmetric = IsPointSymmetric(kernel);
  // Cells past the centre of a symmetric kernel add nothing, since their mirrored partner before
  // the centre has already counted them. The centre itself falls to the last branch and is counted
  // once.
  if constexpr (w == 0 || (symmetric && Cell > centre)) {
    return 0;
  } else if constexpr (symmetric && Cell < centre) {
    return w * (p[dy * stride + dx] + p[-dy * stride - dx]);
  } else {
    return w * p[dy * stride + dx];
  }
}

// Sums the terms of all cells, 81 for a 9x9 window. It reads a full radius around p in each
// direction, so p must lie at least that far inside the frame; the caller's border ensures it.
template <int Class, int Sector>
std::int32_t Respond(const std::uint8_t* p, std::ptrdiff_t stride) {
  constexpr int side = 2 * BinarizeRadius(Class) + 1;
  return [&]<int... Cell>(std::integer_sequence<int, Cell...>) {
    return (0 + ... + Term<Class, Sector, Cell>(p, stride));
  }(std::make_integer_sequence<int, side * side>{});
}

using ResponseFunction = std::int32_t (*)(const std::uint8_t*, std::ptrdiff_t);
using SectorResponses = std::array<ResponseFunction, kBinarizeSectors>;

// Instantiates one Respond per sector and lists them by sector number, so a sector can be used
// directly as an index.
template <int Class, int... Sector>
constexpr SectorResponses ClassResponses(std::integer_sequence<int, Sector...>) {
  return {&Respond<Class, Sector>...};
}

constexpr auto kSectorSequence = std::make_integer_sequence<int, kBinarizeSectors>{};
// The position of each row must equal the number of its window class, because OrientedBinarize
// indexes this table with the result of WindowClassOfPeriod.
constexpr std::array<SectorResponses, kBinarizeClasses> kResponses = {
    ClassResponses<kWindow9x9>(kSectorSequence),
    ClassResponses<kWindow7x7>(kSectorSequence),
    ClassResponses<kWindow5x5>(kSectorSequence),
};

bool HasFilteredPixels(std::int32_t w, std::int32_t h) {
  return w > 2 * kBinarizeBorder && h > 2 * kBinarizeBorder;
}

}  // namespace

// The orientation map has one byte per 2x2 pixels and the period map one per 8x8. Null pointers
// and frames without inner pixels count as success and change nothing; false means the buffer
// could not be allocated, and the frame is then untouched.
bool OrientedBinarize(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame,
                      const std::uint8_t* pixelOrientationMap, const std::uint8_t* ridgePeriodMap) noexcept {
  if (frame == nullptr || pixelOrientationMap == nullptr || ridgePeriodMap == nullptr) return true;
  if (!HasFilteredPixels(paddedWidth, paddedHeight)) return true;
  const std::size_t width = static_cast<std::size_t>(paddedWidth);
  std::vector<std::uint8_t> ring;
  try {
    // Later windows still need the grey values of rows already filtered, so results wait in this
    // ring instead of going straight into the frame.
    ring.assign(kRingRows * width, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto& sectorOf = Tables().SectorTable;
  const int halfWidth = paddedWidth / 2;
  const int blockColumns = paddedWidth / 8;
  const int firstRow = kBinarizeBorder;
  const int lastRow = paddedHeight - kBinarizeBorder - 1;
  auto ringRow = [&](int y) { return ring.data() + static_cast<std::size_t>(y % kRingRows) * width; };
  // Copies whole rows, so the border columns, which the filter does not write, arrive as the
  // ring's initial 0 until SetBinarizeBorder overwrites them.
  auto copyBack = [&](int y) { std::memcpy(frame + static_cast<std::size_t>(y) * width, ringRow(y), width); };

  for (int y = firstRow; y <= lastRow; ++y) {
    // Pixel (20, 20) reads orientation row 10, column 10, and period row 2, column 2.
    const std::uint8_t* orientation = pixelOrientationMap + static_cast<std::size_t>(y / 2) * halfWidth;
    const std::uint8_t* periods = ridgePeriodMap + static_cast<std::size_t>(y / 8) * blockColumns;
    const std::uint8_t* row = frame + static_cast<std::size_t>(y) * width;
    std::uint8_t* out = ringRow(y);
    for (int x = kBinarizeBorder; x < paddedWidth - kBinarizeBorder; ++x) {
      const int code = orientation[x / 2];
      // Besides leaving areas without a usable direction as background, this keeps sector 8 out of
      // the lookups below: codes 0 to 120 map to sectors 0 to 7, for example 30 to (30 - 8) / 15 +
      // 1 = 2.
      if (code > kNoFilterAbove) {
        out[x] = kBackgroundPixel;
        continue;
      }
      const int sector = sectorOf[code];
      const int windowClass = WindowClassOfPeriod(periods[x / 8]);
      const std::int32_t response = kResponses[windowClass][sector](row + x, paddedWidth);
      out[x] = response <= kBinarizeThresholds[windowClass][sector] ? kRidgePixel : kBackgroundPixel;
    }
    // No later window reaches row y - 4 any more.
    if (y - (kRingRows - 1) >= firstRow) copyBack(y - (kRingRows - 1));
  }
  // Writes the rows still held in the ring. With lastRow = 10 the loop has copied up to row 6, and
  // this copies 7 to 10; max covers frames with fewer than four filtered rows.
  for (int y = std::max(firstRow, lastRow - (kRingRows - 2)); y <= lastRow; ++y) copyBack(y);
  return true;
}

// Replaces each pixel by the majority of its 3x3 neighbourhood as it was before the pass. The
// outermost rows and columns have no full neighbourhood and stay as they are.
bool MajorityClean(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept {
  if (frame == nullptr || paddedWidth < 3 || paddedHeight < 3) return true;
  const std::size_t width = static_cast<std::size_t>(paddedWidth);
  std::vector<std::uint8_t> rows;
  std::vector<std::int32_t> columnSums;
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
  std::memcpy(above, frame, width);
  std::memcpy(current, frame + width, width);
  for (int r = 1; r <= paddedHeight - 2; ++r) {
    std::memcpy(below, frame + static_cast<std::size_t>(r + 1) * width, width);
    // With the three rows summed per column, a pixel needs three additions instead of nine.
    for (std::size_t c = 0; c < width; ++c) columnSums[c] = above[c] + current[c] + below[c];
    std::uint8_t* out = frame + static_cast<std::size_t>(r) * width;
    for (std::size_t c = 1; c + 1 < width; ++c) {
      const std::int32_t sum = columnSums[c - 1] + columnSums[c] + columnSums[c + 1];
      out[c] = sum < kMajoritySumLimit ? kRidgePixel : kBackgroundPixel;
    }
    // The two swaps move the window down one row: above takes the old current, current the old
    // below, and below is left with the stale buffer that the next memcpy fills.
    std::swap(above, current);
    std::swap(current, below);
  }
  return true;
}

// Handles frames smaller than the border too: the band is capped at the width, and the left and
// right bands may overlap because both write the same value.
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

// Stops at the first stage that cannot allocate. If that is the second one, the frame is already
// filtered but neither cleaned nor given its border.
bool BinarizeRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame,
                    const std::uint8_t* pixelOrientationMap, const std::uint8_t* ridgePeriodMap) noexcept {
  if (!OrientedBinarize(paddedWidth, paddedHeight, frame, pixelOrientationMap, ridgePeriodMap)) return false;
  if (!MajorityClean(paddedWidth, paddedHeight, frame)) return false;
  SetBinarizeBorder(paddedWidth, paddedHeight, frame);
  return true;
}

}  // namespace vexa::algorithm
