/*
 * Turns the labelled skeleton into a minutiae template. CollectMinutiae first sets the half sizes
 * and the reference point, because the candidate scan measures against them. The scan filters the
 * labelled pixels and traces a direction for each one left, using temporary marks in the frame
 * that are gone again before the next pixel is tested. Selection then drops false candidates,
 * keeps the nearest and orders them by x. Frame and working storage are both written to, so a run
 * needs them for itself.
 */
#include "algorithm/extract/minutia_detection.h"

#include <algorithm>
#include <cstdlib>

#include "algorithm/common/tables.h"
#include "algorithm/extract/ridge_period.h"

namespace vexa::algorithm {
namespace {

constexpr int kScanMargin = 9;            // candidates lie 9 pixels or more inside the frame
constexpr int kFlowRadius = 7;            // 15 x 15 window of usable blocks
constexpr std::int32_t kWideFrame = 501;  // frames this wide keep only near candidates
constexpr std::int32_t kWideFrameMaxDistance2 = 160 * 160;
constexpr std::uint8_t kMaxReliability = 220;
constexpr int kEndingTracePoints = 15;
constexpr int kBranchTracePoints = 20;
constexpr int kMinTracedPoints = 10;  // a dead end must be longer than this
constexpr int kClusterRadius = 15;
constexpr int kClusterMaxNeighbours = 2;
constexpr int kFacingRadius = 10;
constexpr int kFacingEndingRadius = 5;
constexpr int kFacingTolerance = 11;

// Neighbour order of every trace: right, then counter-clockwise (y down).
constexpr int kNeighbourDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kNeighbourDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

void ClearMarks(std::uint8_t* frame, std::int32_t width, const std::int32_t* xs, const std::int32_t* ys,
                std::int32_t from, std::int32_t to) {
  for (std::int32_t i = from; i < to; ++i) frame[static_cast<size_t>(ys[i]) * width + xs[i]] &= ~kVisitedMark;
}

// Clips the window to the frame and tests the blocks it touches; a single unusable one rejects the
// position. For c = 9 the window spans columns 2..16, that is blocks 0..2.
bool FlowUsable(const ExtractionGeometry& g, const std::uint8_t* sectors, int c, int r) {
  const int bx0 = std::max(0, c - kFlowRadius) / 8, bx1 = std::min(g.PaddedWidth - 1, c + kFlowRadius) / 8;
  const int by0 = std::max(0, r - kFlowRadius) / 8, by1 = std::min(g.PaddedHeight - 1, r + kFlowRadius) / 8;
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx)
      if (sectors[static_cast<size_t>(by) * g.BlockColumns + bx] >= kUnusableSector) return false;
  return true;
}

std::int32_t FoldDifference(std::int32_t a, std::int32_t b) {
  const std::int32_t e = std::abs(a - b);
  return e > 64 ? 128 - e : e;
}

// The centre and all three branch pixels are marked before the first trace starts, so no trace can
// step back through the centre or onto the first pixel of another branch. One branch without a
// usable trace leaves the whole bifurcation without a direction.
std::int32_t BifurcationDirection(std::uint8_t* frame, std::int32_t width, std::int32_t height, std::int32_t x,
                                  std::int32_t y) {
  std::uint8_t& centre = frame[static_cast<size_t>(y) * width + x];
  centre |= kVisitedMark;
  std::int32_t sx[3], sy[3];
  int found = 0;
  for (int i = 0; i < 8 && found < 3; ++i) {
    const int nx = x + kNeighbourDx[i], ny = y + kNeighbourDy[i];
    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
    std::uint8_t& v = frame[static_cast<size_t>(ny) * width + nx];
    if (v == 0) continue;
    v |= kVisitedMark;
    sx[found] = nx;
    sy[found] = ny;
    ++found;
  }
  auto clear_all = [&] {
    centre &= ~kVisitedMark;
    ClearMarks(frame, width, sx, sy, 0, found);
  };
  std::int32_t d[3];
  if (found < 3) {
    clear_all();
    return kNoDirection;
  }
  for (int j = 0; j < 3; ++j) {
    std::int32_t xs[kTraceCapacity], ys[kTraceCapacity];
    xs[0] = x, ys[0] = y, xs[1] = sx[j], ys[1] = sy[j];
    const std::int32_t k = TraceRidge(width, height, xs, ys, 2, frame, kBranchTracePoints);
    if (k == 0) {
      clear_all();
      return kNoDirection;
    }
    d[j] = DirectionOfVector(xs[k - 1] - x, ys[k - 1] - y);
  }
  clear_all();

  return CombineBranchDirections(d[0], d[1], d[2]);
}

}  // namespace

std::int32_t CombineBranchDirections(std::int32_t d1, std::int32_t d2, std::int32_t d3) {
  const std::int32_t e12 = FoldDifference(d1, d2), e23 = FoldDifference(d2, d3), e13 = FoldDifference(d1, d3);
  std::int32_t p = d1, q = d2;
  if (e23 <= e12 && e23 <= e13) p = d2, q = d3;
  if (e13 <= e12 && e13 <= e23) p = d3, q = d1;
  const std::int32_t spread = std::abs(p - q);
  if (spread < 64) return (p + q) >> 1;
  // The pair lies across the wrap at 128, so half the short gap is added to the larger value. For
  // 10 and 120 the spread is 110 and h is 9; 120 + 9 = 129 wraps to 1, midway between -8 and 10.
  const std::int32_t h = (128 - spread) >> 1;
  std::int32_t result = p >= 64 ? h + p : h + q;
  if (result >= 128) result -= 128;
  return result;
}

// Each step takes the first unmarked set neighbour in the fixed order and marks it, which keeps
// the walk from turning back. The caller must have marked the start points already; their marks
// are left for the caller to clear.
std::int32_t TraceRidge(std::int32_t width, std::int32_t height, std::int32_t* xs, std::int32_t* ys, std::int32_t k0,
                        std::uint8_t* frame, std::int32_t maxPoints) {
  // The count is tested after a point is stored, so a trace can end with maxPoints + 1 points; the
  // cap of 20 keeps the last write at index 20 of the 21 entries.
  maxPoints = std::min(maxPoints, kTraceCapacity - 1);
  std::int32_t k = k0;
  for (;;) {
    const std::int32_t cx = xs[k - 1], cy = ys[k - 1];
    int next = -1;
    for (int i = 0; i < 8; ++i) {
      const int nx = cx + kNeighbourDx[i], ny = cy + kNeighbourDy[i];
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      const std::uint8_t v = frame[static_cast<size_t>(ny) * width + nx];
      if (v != 0 && (v & kVisitedMark) == 0) {
        next = i;
        break;
      }
    }
    if (next < 0) {
      ClearMarks(frame, width, xs, ys, k0, k);
      return k > kMinTracedPoints ? k : 0;
    }
    const int nx = cx + kNeighbourDx[next], ny = cy + kNeighbourDy[next];
    std::uint8_t& v = frame[static_cast<size_t>(ny) * width + nx];
    const std::uint8_t label = v;
    v |= kVisitedMark;
    xs[k] = nx;
    ys[k] = ny;
    ++k;
    // A pixel with a label other than plain ridge ends the trace and is itself included. The
    // 10-point minimum applies to dead ends only, so the count returned here may be smaller.
    if (k > maxPoints || label != kLabelRidge) {
      ClearMarks(frame, width, xs, ys, k0, k);
      return k;
    }
  }
}

std::int32_t EstimateMinutiaDirection(std::uint8_t* frame, std::int32_t width, std::int32_t height, std::int32_t x,
                                      std::int32_t y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return kNoDirection;
  std::uint8_t& p = frame[static_cast<size_t>(y) * width + x];
  if (p == kLabelBifurcation) return BifurcationDirection(frame, width, height, x, y);
  if (p != kLabelEnding) return kNoDirection;
  p |= kVisitedMark;
  std::int32_t xs[kTraceCapacity], ys[kTraceCapacity];
  xs[0] = x, ys[0] = y;
  const std::int32_t k = TraceRidge(width, height, xs, ys, 1, frame, kEndingTracePoints);
  p &= ~kVisitedMark;
  if (k == 0) return kNoDirection;
  // The vector runs from the end of the trace to the ending; adding 64, half of the 128 steps,
  // turns it round to point along the ridge. 100 becomes 164 and wraps to 36.
  std::int32_t d = DirectionOfVector(x - xs[k - 1], y - ys[k - 1]) + 64;
  if (d >= 128) d -= 128;
  return d;
}

void FindMinutiaCandidates(const ExtractionGeometry& g, std::uint8_t* frame, const MinutiaScanMaps& maps,
                           MinutiaSelection& work) {
  work.Count = 0;
  const std::int32_t pw = g.PaddedWidth, ph = g.PaddedHeight;
  for (int r = kScanMargin; r <= ph - 1 - kScanMargin; ++r)
    for (int c = kScanMargin; c <= pw - 1 - kScanMargin; ++c) {
      const std::uint8_t v = frame[static_cast<size_t>(r) * pw + c];
      if (v != kLabelEnding && v != kLabelBifurcation) continue;
      if (!FlowUsable(g, maps.Sectors, c, r)) continue;
      // The key distance is taken from the reference point in input pixels, so the padding comes
      // off first; the X and Y stored below count from the image centre instead.
      const std::int32_t dy = r - g.PadY - work.Reference.Y, dx = c - g.PadX - work.Reference.X;
      const std::int32_t d2 = dy * dy + dx * dx;
      if (pw >= kWideFrame && d2 > kWideFrameMaxDistance2) continue;
      if (work.Count >= static_cast<std::int32_t>(kMaxMinutiaCandidates)) continue;
      // The map has half the frame's resolution: column 41, row 30 of the frame reads column 20,
      // row 15.
      if (maps.Reliability[static_cast<size_t>(r >> 1) * (pw >> 1) + (c >> 1)] > kMaxReliability) continue;
      const std::int32_t direction = EstimateMinutiaDirection(frame, pw, ph, c, r);
      if (direction > 127) continue;
      MinutiaCandidate& m = work.Candidates[work.Count];
      m = MinutiaCandidate{};
      m.Direction = static_cast<std::uint8_t>(direction);
      m.Type = v == kLabelEnding ? 1 : 0;
      m.X = c - g.PadX - work.HalfWidth;
      m.Y = r - g.PadY - work.HalfHeight;
      work.Keys[work.Count] = d2;
      ++work.Count;
    }
}

void RemoveFalseMinutiae(MinutiaSelection& work) {
  const std::int32_t n = work.Count;
  auto& list = work.Candidates;
  auto distance = [&](int i, int j) {
    return ScaledDistance(std::abs(list[i].X - list[j].X), std::abs(list[i].Y - list[j].Y));
  };

  // Clusters: counts include candidates already marked.
  for (int i = 0; i < n; ++i) {
    int neighbours = 0;
    for (int j = 0; j < n; ++j)
      if (j != i && std::abs(list[i].Y - list[j].Y) <= kClusterRadius && distance(i, j) <= kClusterRadius) ++neighbours;
    // Three neighbours or more flag the candidate. Deleting it at once would lower the counts of
    // those still to come.
    if (neighbours > kClusterMaxNeighbours) list[i].Flag = 1;
  }
  // Facing pairs: two minutiae close together pointing at each other.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i == j || std::abs(list[i].Y - list[j].Y) > kFacingRadius) continue;
      // A candidate flagged by the cluster pass or by an earlier pair takes no further partner
      // with it.
      if (list[i].Flag != 0 || list[j].Flag != 0) continue;
      const int d = distance(i, j);
      if (d > kFacingRadius) continue;
      if ((list[i].Type == 1 || list[j].Type == 1) && d > kFacingEndingRadius) continue;
      // The remainder keeps its sign in C++, so 128 is added to reach 0..127. Directions 20 and 90
      // give -70, then 58, which is 6 away from the exact opposite 64, and both are flagged.
      const int e = ((list[i].Direction - list[j].Direction) % 128 + 128) % 128;
      if (std::abs(e - 64) < kFacingTolerance) list[i].Flag = list[j].Flag = 1;
    }
  std::int32_t kept = 0;
  for (int i = 0; i < n; ++i) {
    if (list[i].Flag != 0) continue;
    // kept never exceeds i, so the copy overwrites nothing still to be read. The key moves along
    // because the sort by key needs both arrays aligned.
    list[kept] = list[i];
    work.Keys[kept] = work.Keys[i];
    ++kept;
  }
  work.Count = kept;
}

void SelectMinutiae(MinutiaSelection& work, std::int32_t limit) {
  RemoveFalseMinutiae(work);
  SortCandidatesByKey(work.Candidates.data(), work.Keys.data(), static_cast<size_t>(work.Count));
  // With the nearest candidates in front, the cut keeps those; sorting by x before it would drop
  // candidates by position instead. A negative limit counts as 0.
  const std::int32_t n = std::clamp(work.Count, 0, std::max(limit, 0));
  SortCandidatesByX(work.Candidates.data(), static_cast<size_t>(n));
  work.Header.Count = static_cast<std::uint8_t>(n);
  work.Header.Limit = static_cast<std::uint8_t>(limit);
  work.Header.HalfWidth = work.HalfWidth;
  work.Header.HalfHeight = work.HalfHeight;
}

int CollectMinutiae(const ExtractionGeometry& g, std::uint8_t* frame, std::int32_t limit, const MinutiaScanMaps& maps,
                    std::int32_t refX, std::int32_t refY, MinutiaSelection& work, std::uint8_t* templ) {
  work.HalfWidth = g.Width / 2;
  work.HalfHeight = g.Height / 2;
  work.Reference = ReferencePoint{refX, refY};
  work.Header = TemplateHeaderRecord{};
  FindMinutiaCandidates(g, frame, maps, work);
  SelectMinutiae(work, limit);
  return WriteTemplate(templ, static_cast<size_t>(g.TemplateSize), work.Header, work.Candidates.data(), work.Reference);
}

}  // namespace vexa::algorithm
