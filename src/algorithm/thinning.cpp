#include "algorithm/thinning.h"

#include <algorithm>
#include <cstddef>

namespace vexa::algorithm {
namespace {

constexpr int kSkeletonBelow = 100;  // after thinning: values below are skeleton

// The four classes of a pixel value relative to iteration i: not yet marked (U),
// marked in this iteration (M = i), removed in this iteration (D = 200 - i), and
// background or removed earlier (O).
struct IterationClasses {
  int i;
  bool unmarked(std::uint8_t v) const { return v < i; }
  bool outside(std::uint8_t v) const { return v > 200 - i; }
};

// One pass of an iteration. `along` steps to the pixel before / after along the pass
// (left / right for the pass across, up / down for the pass down); `side` steps to the
// neighbours on either side of that line. Returns the number of pixels removed.
int ThinningPass(std::uint8_t* frame, std::ptrdiff_t width, int right, int bottom, std::ptrdiff_t along,
                 std::ptrdiff_t side, IterationClasses c) {
  const auto marked = static_cast<std::uint8_t>(c.i);
  const auto removed = static_cast<std::uint8_t>(200 - c.i);
  int count = 0;
  for (int y = kThinningMargin; y < bottom; ++y) {
    std::uint8_t* p = frame + y * width + kThinningMargin;
    for (int x = kThinningMargin; x < right; ++x, ++p) {
      if (!c.unmarked(*p)) continue;
      // Named for the pass across: L / R along the pass, T / B to its sides.
      const std::uint8_t l = p[-along], r = p[along], t = p[-side], b = p[side];
      const std::uint8_t tl = p[-side - along], tr = p[-side + along];
      const std::uint8_t bl = p[side - along], br = p[side + along];
      if (c.outside(l)) {
        const bool keep = !c.unmarked(r) ||
                          (!c.unmarked(tr) && !c.unmarked(t) && !c.unmarked(b) && !c.unmarked(br)) ||
                          (!c.unmarked(t) && !c.outside(tl)) || (!c.unmarked(b) && !c.outside(bl));
        if (keep) {
          *p = marked;
        } else {
          *p = removed;
          ++count;
        }
      } else if (c.unmarked(l) && c.outside(r)) {
        const bool keep = (!c.unmarked(bl) && !c.unmarked(b) && !c.unmarked(t) && !c.unmarked(tl)) ||
                          (!c.unmarked(b) && !c.outside(br)) || (!c.unmarked(t) && !c.outside(tr));
        if (!keep) {
          *p = removed;
          ++count;
        }
      }
    }
  }
  return count;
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
  const bool ring[8] = {Bit(p + 1),     Bit(p - width + 1), Bit(p - width), Bit(p - width - 1),
                        Bit(p - 1),     Bit(p + width - 1), Bit(p + width), Bit(p + width + 1)};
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
    for (int i = 1; i <= kMaxThinningIterations; ++i) {
      iterations = i;
      const IterationClasses classes{i};
      int removed = ThinningPass(frame, width, right, bottom, 1, width, classes);
      removed += ThinningPass(frame, width, right, bottom, width, 1, classes);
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
