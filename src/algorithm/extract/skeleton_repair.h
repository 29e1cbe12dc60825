// Skeleton repair on the labelled padded frame: short spurs are cut, ridges broken into
// two facing endings are joined, and the clean-up around bifurcations runs, block by
// block, visiting first the 8x8 blocks with the fewest ending, bifurcation and crossing
// pixels.
//
// Labels are those of thinning (0 background, 1 ridge, 3 ending, 5 bifurcation, 9
// crossing). Walks try the direct neighbours right, up, left, down first, then the
// diagonals up-right, up-left, down-left, down-right. Rectangles are half-open.
#pragma once

#include <cstdint>

#include "algorithm/extract/extraction_geometry.h"

namespace vexa::algorithm {

struct SkeletonPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const SkeletonPoint&) const = default;
};

// A walk along the skeleton: a walk starts with [P, P], so the point before the current
// one is always entry Count - 2.
struct SkeletonPath {
  static constexpr std::int32_t kCapacity = 20;  // pruning appends up to 14 ridge pixels + 2
  SkeletonPoint Points[kCapacity];
  std::int32_t Count = 0;

  void Start(SkeletonPoint p) { Points[0] = Points[1] = p, Count = 2; }
  const SkeletonPoint& Last() const { return Points[Count - 1]; }
  const SkeletonPoint& Previous() const { return Points[Count - 2]; }
};

struct SkeletonRect {
  std::int32_t X0, Y0, X1, Y1;  // columns X0..X1 - 1, rows Y0..Y1 - 1
};

// The frame a repair works on (PW x PH bytes).
struct SkeletonFrame {
  std::uint8_t* Pixels;
  std::int32_t Width;
  std::int32_t Height;

  bool Holds(SkeletonPoint p) const { return p.X >= 0 && p.X < Width && p.Y >= 0 && p.Y < Height; }
  std::uint8_t& At(SkeletonPoint p) const { return Pixels[static_cast<size_t>(p.Y) * Width + p.X]; }
  std::uint8_t& At(std::int32_t x, std::int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// The walk order: direct neighbours first.
inline constexpr SkeletonPoint kWalkOrder[8] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
// Directions 1..8 from right anticlockwise (y downwards).
inline constexpr SkeletonPoint kDirections[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Appends to points[0..count) the first neighbour of the last point, in walk order,
// that lies in the frame, is non-zero and is not the point before it (nor, with
// `skipDirectOfPrevious`, one of that point's direct neighbours). False when none.
bool AppendWalkStep(const SkeletonFrame& f, SkeletonPoint* points, std::int32_t& count, bool skipDirectOfPrevious);

// The label a pixel keeps when the branch ending at it is cut: an ending goes, a
// bifurcation becomes a ridge pixel, a crossing a bifurcation.
std::uint8_t LabelAfterCut(std::uint8_t label);

// Labels the skeleton, then repairs it block by block (blockDirections is not read).
void RepairSkeleton(const ExtractionGeometry& g, std::uint8_t* frame, const std::uint8_t* blockDirections);

// Removes branches that start at an ending and reach a pixel above 1 (or die out)
// within `limit` path entries, walking at most `maxSteps` ridge pixels.
void PruneShortSpurs(const SkeletonFrame& f, SkeletonRect r, std::int32_t maxSteps, std::int32_t limit);
// Joins facing endings whose ridges point at each other.
void JoinBrokenRidges(const SkeletonFrame& f, SkeletonRect r);

// Extends a path along ridge pixels up to 13 entries; 1 when it ended somewhere other
// than where it started, 0 otherwise.
std::int32_t TraceSkeletonPath(const SkeletonFrame& f, SkeletonPath& path);
// Ridge direction of the ending at p in whole degrees -180..180; false when none.
bool RidgeDirection(const SkeletonFrame& f, SkeletonPoint p, std::int32_t& degrees);
bool IsMutualPartner(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b);
// 2 when the straight line from a to b crosses and touches no other skeleton pixel, else 0.
std::int32_t IsLineClear(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b);
void DrawSkeletonLine(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b);
// Whole degrees of (dx, dy), -180..180, y downwards; 0 for (0, 0).
std::int32_t AngleDegrees(std::int32_t dx, std::int32_t dy);

}  // namespace vexa::algorithm
