#include "algorithm/extract/thinning.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace vexa::algorithm {
namespace {

constexpr int kSkeletonBelow = 100;  // after thinning: values below are skeleton

// The four classes of a pixel value relative to iteration i: not yet marked (U),
// marked in this iteration (M = i), removed in this iteration (D = 200 - i), and
// background or removed earlier (O).
struct IterationClasses {
  int i;
  int unmarked(std::uint8_t v) const { return v < i; }
  int outside(std::uint8_t v) const { return v > 200 - i; }
};

// Decides one unmarked pixel in the pass across (Across) or the pass down, which is the
// pass across with x and y exchanged: marks it, removes it, or leaves it. Returns 1
// when it was removed.
template <bool Across>
[[gnu::always_inline]] inline int DecidePixel(std::uint8_t* p, std::ptrdiff_t width, IterationClasses c) {
  // `along` steps to the pixel before / after along the pass (left / right across, up /
  // down for the pass down); `side` to the neighbours on either side of that line.
  const std::ptrdiff_t along = Across ? 1 : width;
  const std::ptrdiff_t side = Across ? width : 1;
  // Named for the pass across: L / R along the pass, T / B to its sides.
  const int uL = c.unmarked(p[-along]), oL = c.outside(p[-along]);
  const int uR = c.unmarked(p[along]), oR = c.outside(p[along]);
  if (!oL && !(uL && oR)) return 0;  // neither a left nor a right edge: unchanged
  const int uT = c.unmarked(p[-side]), uB = c.unmarked(p[side]);
  const int uTL = c.unmarked(p[-side - along]), oTL = c.outside(p[-side - along]);
  const int uTR = c.unmarked(p[-side + along]), oTR = c.outside(p[-side + along]);
  const int uBL = c.unmarked(p[side - along]), oBL = c.outside(p[side - along]);
  const int uBR = c.unmarked(p[side + along]), oBR = c.outside(p[side + along]);
  // Left edge (L outside): marked when one of these holds, else removed.
  const int keepLeft = (uR ^ 1) | ((uTR | uT | uB | uBR) ^ 1) | ((uT | oTL) ^ 1) | ((uB | oBL) ^ 1);
  // Right edge (L unmarked, R outside): unchanged when one of these holds, else removed.
  const int keepRight = ((uBL | uB | uT | uTL) ^ 1) | ((uB | oBR) ^ 1) | ((uT | oTR) ^ 1);
  const int remove = (oL & (keepLeft ^ 1)) | (uL & oR & (keepRight ^ 1));
  if (remove) {
    *p = static_cast<std::uint8_t>(200 - c.i);
  } else if (oL) {
    *p = static_cast<std::uint8_t>(c.i);
  }
  return remove;
}

// One pass over the pixels that can still be unmarked, listed as frame offsets in scan
// order (rows from the top, left to right); removed pixels leave the list.
template <bool Across>
int ListPass(std::uint8_t* frame, std::ptrdiff_t width, std::vector<std::uint32_t>& candidates, IterationClasses c) {
  int removed = 0;
  std::size_t kept = 0;
  for (const std::uint32_t offset : candidates) {
    std::uint8_t* p = frame + offset;
    if (c.unmarked(*p)) removed += DecidePixel<Across>(p, width, c);
    if (*p < kSkeletonBelow) candidates[kept++] = offset;
  }
  candidates.resize(kept);
  return removed;
}

// The same pass scanning rows 8 .. bottom - 1 and columns 8 .. right - 1 in full.
template <bool Across>
int ScanPass(std::uint8_t* frame, std::ptrdiff_t width, int right, int bottom, IterationClasses c) {
  int removed = 0;
  for (int y = kThinningMargin; y < bottom; ++y)
    for (int x = kThinningMargin; x < right; ++x) {
      std::uint8_t* p = frame + y * width + x;
      if (c.unmarked(*p)) removed += DecidePixel<Across>(p, width, c);
    }
  return removed;
}

// Lists the pixels of the region that can be unmarked in some iteration (values below
// the last mark) in scan order. False when the list cannot be allocated.
bool ListCandidates(const std::uint8_t* frame, std::ptrdiff_t width, int right, int bottom,
                    std::vector<std::uint32_t>& candidates) {
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bottom) > UINT32_MAX) return false;
  std::size_t count = 0;
  for (int y = kThinningMargin; y < bottom; ++y)
    for (int x = kThinningMargin; x < right; ++x) count += frame[y * width + x] < kSkeletonBelow;
  try {
    candidates.reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = kThinningMargin; y < bottom; ++y)
    for (int x = kThinningMargin; x < right; ++x)
      if (frame[y * width + x] < kSkeletonBelow) candidates.push_back(static_cast<std::uint32_t>(y * width + x));
  return true;
}

bool Bit(const std::uint8_t* p) { return (*p & 1u) != 0; }

// The staircase rules: a corner of two set neighbours whose opposite diagonal is clear,
// or three of the four edge neighbours set.
bool IsStaircasePixel(const std::uint8_t* p, std::ptrdiff_t width) {
  const bool l = Bit(p - 1), r = Bit(p + 1), t = Bit(p - width), b = Bit(p + width);
  if (l && t && !Bit(p + width + 1)) return true;
  if (l && b && !Bit(p - width + 1)) return true;
  if (r && b && !Bit(p - width - 1)) return true;
  if (r && t && !Bit(p + width - 1)) return true;
  return (l + t + r + b) == 3;
}

// Label by the transitions of bit 0 around the pixel, in the cycle R, TR, T, TL, L,
// BL, B, BR.
std::uint8_t LabelOf(const std::uint8_t* p, std::ptrdiff_t width) {
  const bool ring[8] = {Bit(p + 1), Bit(p - width + 1), Bit(p - width), Bit(p - width - 1),
                        Bit(p - 1), Bit(p + width - 1), Bit(p + width), Bit(p + width + 1)};
  int transitions = 0;
  for (int k = 0; k < 8; ++k) transitions += ring[k] != ring[(k + 1) % 8];
  switch (transitions) {
    case 2: return kLabelEnding;
    case 4: return kLabelRidge;
    case 6: return kLabelBifurcation;
    case 8: return kLabelCrossing;
    default: return kLabelErased;
  }
}

}  // namespace

std::int32_t ThinRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t rightBound,
                        std::int32_t bottomBound, std::uint8_t* frame) noexcept {
  if (frame == nullptr || paddedWidth <= 0 || paddedHeight <= 0) return 0;
  const std::ptrdiff_t width = paddedWidth;
  const int right = std::min(rightBound, paddedWidth - 1);
  const int bottom = std::min(bottomBound, paddedHeight - 1);
  int iterations = 0;
  if (right > kThinningMargin && bottom > kThinningMargin) {
    // The passes visit only the listed pixels; should the list not fit in memory they
    // scan the whole region instead, with the same result.
    std::vector<std::uint32_t> candidates;
    const bool listed = ListCandidates(frame, width, right, bottom, candidates);
    for (int i = 1; i <= kMaxThinningIterations; ++i) {
      iterations = i;
      const IterationClasses classes{i};
      int removed = 0;
      if (listed) {
        removed = ListPass<true>(frame, width, candidates, classes);
        removed += ListPass<false>(frame, width, candidates, classes);
      } else {
        removed = ScanPass<true>(frame, width, right, bottom, classes);
        removed += ScanPass<false>(frame, width, right, bottom, classes);
      }
      if (removed == 0) break;
    }
  }
  const std::size_t pixels = static_cast<std::size_t>(paddedWidth) * static_cast<std::size_t>(paddedHeight);
  for (std::size_t k = 0; k < pixels; ++k) frame[k] = frame[k] < kSkeletonBelow ? 1 : 0;
  return iterations;
}

std::int32_t ThinRidges(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept {
  return ThinRidges(paddedWidth, paddedHeight, paddedWidth - kThinningMargin, paddedHeight - kThinningMargin, frame);
}

void RemoveStaircasePixels(std::int32_t top, std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t left,
                           std::int32_t right, std::int32_t bottom, std::uint8_t* frame) noexcept {
  if (frame == nullptr) return;
  const std::ptrdiff_t width = paddedWidth;
  top = std::max(top, 1);
  left = std::max(left, 1);
  right = std::min(right, paddedWidth - 1);
  bottom = std::min(bottom, paddedHeight - 1);
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* row = frame + y * width;
    for (int x = left; x < right; ++x) {
      if (row[x] != 0 && IsStaircasePixel(row + x, width)) row[x] = 0;
    }
  }
}

void RemoveStaircasePixels(std::int32_t paddedWidth, std::int32_t paddedHeight, std::uint8_t* frame) noexcept {
  RemoveStaircasePixels(kThinningMargin, paddedWidth, paddedHeight, kThinningMargin, paddedWidth - kThinningMargin,
                        paddedHeight - kThinningMargin, frame);
}

std::int32_t LabelSkeleton(std::int32_t left, std::int32_t paddedWidth, std::int32_t paddedHeight, std::int32_t top,
                           std::int32_t right, std::int32_t bottom, std::uint8_t* frame) noexcept {
  if (frame == nullptr) return 0;
  const std::ptrdiff_t width = paddedWidth;
  // The rectangle clipped to the frame, then to the labelled columns and rows.
  const int x0 = std::max(left, 2);
  const int y0 = std::max(top, kThinningMargin);
  const int x1 = std::min(right, paddedWidth - 1);  // exclusive: the last column is PW - 2
  const int y1 = std::min(bottom, paddedHeight - 1);
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* p = frame + y * width + x;
      if (*p != 0) *p = LabelOf(p, width);
    }
  }
  return 0;
}

}  // namespace vexa::algorithm
