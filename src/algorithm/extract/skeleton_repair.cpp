#include "algorithm/extract/skeleton_repair.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/bifurcation_cleanup.h"
#include "algorithm/extract/thinning.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kMargin = 8;          // the working region leaves 8 pixels on every side
constexpr std::int32_t kPathLimit = 13;      // entries of a ridge-direction walk
constexpr std::int32_t kJoinWindow = 10;     // half side of the partner search around an ending
constexpr std::int32_t kPartnerWindow = 20;  // half side of the mutual-partner check
constexpr std::int32_t kMaxCandidates = 20;
constexpr std::int32_t kRelabelMargin = 10;

std::int32_t SquaredDistance(SkeletonPoint a, SkeletonPoint b) {
  return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
}

// Calls visit(point) for the pixels of the line from a to b as DrawSkeletonLine steps
// them, the start pixel first.
template <typename Visit>
void StepLine(SkeletonPoint a, SkeletonPoint b, Visit visit) {
  if (a.X == b.X) {
    for (std::int32_t y = std::min(a.Y, b.Y); y <= std::max(a.Y, b.Y); ++y) visit(SkeletonPoint{a.X, y});
    return;
  }
  const bool majorX = std::abs(b.X - a.X) >= std::abs(b.Y - a.Y);
  auto major = [&](SkeletonPoint p) { return majorX ? p.X : p.Y; };
  auto minor = [&](SkeletonPoint p) { return majorX ? p.Y : p.X; };
  // Start at the endpoint with the smaller minor coordinate (ties: smaller major).
  if (minor(b) < minor(a) || (minor(b) == minor(a) && major(b) < major(a))) std::swap(a, b);
  const std::int32_t bigDelta = std::abs(major(b) - major(a)), smallDelta = std::abs(minor(b) - minor(a));
  const std::int32_t step = major(b) >= major(a) ? 1 : -1;
  std::int32_t ma = major(a), mi = minor(a), decision = 2 * smallDelta - bigDelta;
  auto point = [&] { return majorX ? SkeletonPoint{ma, mi} : SkeletonPoint{mi, ma}; };
  visit(point());
  while (ma != major(b)) {
    ma += step;
    if (decision >= 0) {
      if (smallDelta != 0) ++mi;
      decision += 2 * (smallDelta - bigDelta);
    } else {
      decision += 2 * smallDelta;
    }
    visit(point());
  }
}

bool LineTouchesOtherRidge(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b, SkeletonPoint q) {
  bool other = false;
  for (const SkeletonPoint& d : kDirections) {
    const SkeletonPoint n{q.X + d.X, q.Y + d.Y};
    if (!f.Holds(n) || f.At(n) == 0) continue;
    if (n == a || n == b) return false;
    other = true;
  }
  return other;
}

// Endings of the window in reading order, at most 20, other than `self`.
std::int32_t CollectEndings(const SkeletonFrame& f, SkeletonPoint self, std::int32_t half, SkeletonPoint* out) {
  const std::int32_t y0 = std::max(kMargin, self.Y - half), y1 = std::min(self.Y + half, f.Height - 1 - kMargin);
  const std::int32_t x0 = std::max(kMargin, self.X - half), x1 = std::min(self.X + half, f.Width - 1 - kMargin);
  std::int32_t n = 0;
  for (std::int32_t y = y0; y <= y1 && n < kMaxCandidates; ++y)
    for (std::int32_t x = x0; x <= x1 && n < kMaxCandidates; ++x)
      if (f.At(x, y) == kLabelEnding && !(x == self.X && y == self.Y)) out[n++] = {x, y};
  return n;
}

void JoinAt(const SkeletonFrame& f, SkeletonPoint a) {
  SkeletonPoint candidates[kMaxCandidates];
  const std::int32_t n = CollectEndings(f, a, kJoinWindow, candidates);
  if (n == 0) return;
  std::int32_t keys[kMaxCandidates];
  for (std::int32_t i = 0; i < n; ++i) keys[i] = SquaredDistance(a, candidates[i]);
  for (std::int32_t i = 0; i + 1 < n; ++i)
    for (std::int32_t j = i + 1; j < n; ++j)
      if (keys[j] < keys[i]) std::swap(keys[i], keys[j]), std::swap(candidates[i], candidates[j]);
  std::int32_t da = 0;
  if (!RidgeDirection(f, a, da)) return;
  for (std::int32_t i = 0; i < n; ++i) {
    const SkeletonPoint b = candidates[i];
    std::int32_t db = 0;
    if (!RidgeDirection(f, b, db)) continue;
    if (std::abs(180 - std::abs(da - db)) >= 45 || !IsMutualPartner(f, a, b) || IsLineClear(f, a, b) != 2) continue;
    DrawSkeletonLine(f, a, b);
    f.At(a) = f.At(b) = kLabelRidge;
    const std::int32_t left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const std::int32_t top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    RemoveStaircasePixels(top, f.Width, f.Height, left, right, bottom, f.Pixels);
    LabelSkeleton(left, f.Width, f.Height, top, right, bottom, f.Pixels);
    return;
  }
}

// Pixels above 1 of block (bx, by) inside the working region.
std::int32_t CountPoints(const SkeletonFrame& f, std::int32_t bx, std::int32_t by) {
  const std::int32_t x0 = std::max(kMargin, 8 * bx), x1 = std::min(f.Width - kMargin, 8 * bx + 8);
  const std::int32_t y0 = std::max(kMargin, 8 * by), y1 = std::min(f.Height - kMargin, 8 * by + 8);
  std::int32_t n = 0;
  for (std::int32_t y = y0; y < y1; ++y)
    for (std::int32_t x = x0; x < x1; ++x) n += f.At(x, y) > 1;
  return n;
}

// The inner blocks still to repair, ordered by point count and then reading order, so
// that the first one is the unprocessed block with the smallest positive count (the
// first in reading order on a tie).
class RepairQueue {
 public:
  RepairQueue(const SkeletonFrame& f, std::int32_t columns, std::int32_t rows)
      : f_(f),
        columns_(columns),
        rows_(rows),
        count_(static_cast<size_t>(columns) * rows, 0),
        processed_(count_.size(), 0) {
    for (std::int32_t by = 0; by < rows; ++by)
      for (std::int32_t bx = 0; bx < columns; ++bx) Recount(bx, by);
  }
  // The next block to repair, marked processed; -1 when none is left.
  std::int32_t Take() {
    if (queue_.empty()) return -1;
    const std::int32_t block = queue_.begin()->second;
    queue_.erase(queue_.begin());
    processed_[block] = 1;
    return block;
  }
  void Recount(std::int32_t bx, std::int32_t by) {
    const std::int32_t i = by * columns_ + bx;
    if (count_[i] > 0) queue_.erase({count_[i], i});
    count_[i] = CountPoints(f_, bx, by);
    const bool inner = bx >= 1 && bx <= columns_ - 2 && by >= 1 && by <= rows_ - 2;
    if (inner && !processed_[i] && count_[i] > 0) queue_.insert({count_[i], i});
  }

 private:
  const SkeletonFrame& f_;
  std::int32_t columns_, rows_;
  std::vector<std::int32_t> count_;
  std::vector<std::uint8_t> processed_;
  std::set<std::pair<std::int32_t, std::int32_t>> queue_;
};

}  // namespace

bool AppendWalkStep(const SkeletonFrame& f, SkeletonPoint* points, std::int32_t& count, bool skipDirectOfPrevious) {
  const SkeletonPoint current = points[count - 1], previous = points[count - 2];
  for (const SkeletonPoint& d : kWalkOrder) {
    const SkeletonPoint n{current.X + d.X, current.Y + d.Y};
    if (!f.Holds(n) || f.At(n) == 0 || n == previous) continue;
    if (skipDirectOfPrevious && std::abs(n.X - previous.X) + std::abs(n.Y - previous.Y) == 1) continue;
    points[count++] = n;
    return true;
  }
  return false;
}

std::uint8_t LabelAfterCut(std::uint8_t label) {
  if (label == kLabelEnding) return kLabelErased;
  if (label == kLabelBifurcation) return kLabelRidge;
  if (label == kLabelCrossing) return kLabelBifurcation;
  return label;
}

std::int32_t AngleDegrees(std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return 0;
  std::int32_t a = std::abs(dx), b = std::abs(dy);
  while (a >= kAtanTableSize || b >= kAtanTableSize) a /= 2, b /= 2;
  std::int32_t t = Tables().AtanTable[a][b];
  if (dx < 0) t = 64 - t;
  if (dy < 0) t = -t;
  return t * 28125 / 10000;
}

std::int32_t TraceSkeletonPath(const SkeletonFrame& f, SkeletonPath& path) {
  for (;;) {
    if (!AppendWalkStep(f, path.Points, path.Count, false)) return 0;
    const SkeletonPoint last = path.Last();
    if (last.X < 1 || last.X > f.Width - 2 || last.Y < 1 || last.Y > f.Height - 2) {
      --path.Count;
      break;
    }
    if (f.At(last) != kLabelRidge || path.Count >= kPathLimit) break;
  }
  return path.Last() == path.Points[0] ? 0 : 1;
}

bool RidgeDirection(const SkeletonFrame& f, SkeletonPoint p, std::int32_t& degrees) {
  SkeletonPath path;
  path.Start(p);
  if (TraceSkeletonPath(f, path) == 0) return false;
  const SkeletonPoint m = path.Points[(path.Count - 1) / 2], e = path.Last();
  const std::int32_t a1 = AngleDegrees(m.X - p.X, m.Y - p.Y), a2 = AngleDegrees(e.X - p.X, e.Y - p.Y);
  if (a2 == 0) {
    degrees = a1;
  } else if (a1 == 0) {
    degrees = a2;
  } else {
    const std::int32_t h = std::abs(std::abs(a1) - std::abs(a2)) / 2;
    degrees = a1 < 0 && a1 * a2 >= 0 ? a1 + h : a1 - h;
  }
  return true;
}

bool IsMutualPartner(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b) {
  std::int32_t db = 0;
  if (!RidgeDirection(f, b, db)) return false;
  if (std::abs(AngleDegrees(b.X - a.X, b.Y - a.Y) - db) > 60) return false;
  const std::int32_t y0 = std::max(kMargin, b.Y - kPartnerWindow),
                     y1 = std::min(b.Y + kPartnerWindow, f.Height - 1 - kMargin);
  const std::int32_t x0 = std::max(kMargin, b.X - kPartnerWindow),
                     x1 = std::min(b.X + kPartnerWindow, f.Width - 1 - kMargin);
  std::int32_t bestDistance = 800, seen = 0;
  SkeletonPoint best{-1, -1};
  for (std::int32_t y = y0; y <= y1 && seen < kMaxCandidates; ++y)
    for (std::int32_t x = x0; x <= x1 && seen < kMaxCandidates; ++x) {
      const SkeletonPoint c{x, y};
      if (f.At(c) != kLabelEnding || c == b) continue;
      ++seen;
      std::int32_t dc = 0;
      if (!RidgeDirection(f, c, dc)) continue;
      if (std::abs(180 - std::abs(dc - db)) >= 60) continue;
      if (std::abs(std::abs(AngleDegrees(c.X - b.X, c.Y - b.Y)) - std::abs(dc)) >= 60) continue;
      const std::int32_t d = SquaredDistance(b, c);
      if (d < bestDistance) bestDistance = d, best = c;
    }
  return best == a;
}

std::int32_t IsLineClear(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b) {
  if (a.X == b.X || a.Y == b.Y) {
    // Every pixel strictly between the endpoints must be background.
    const bool column = a.X == b.X;
    const std::int32_t from = column ? std::min(a.Y, b.Y) : std::min(a.X, b.X);
    const std::int32_t to = column ? std::max(a.Y, b.Y) : std::max(a.X, b.X);
    for (std::int32_t v = from + 1; v < to; ++v)
      if ((column ? f.At(a.X, v) : f.At(v, a.Y)) != 0) return 0;
    return 2;
  }
  bool first = true, clear = true;
  StepLine(a, b, [&](SkeletonPoint p) {
    if (first || !clear) {
      first = false;
      return;
    }
    if (p == a || p == b) return;
    if (f.At(p) != 0 || LineTouchesOtherRidge(f, a, b, p)) clear = false;
  });
  return clear ? 2 : 0;
}

void DrawSkeletonLine(const SkeletonFrame& f, SkeletonPoint a, SkeletonPoint b) {
  StepLine(a, b, [&](SkeletonPoint p) { f.At(p) = kLabelRidge; });
}

void PruneShortSpurs(const SkeletonFrame& f, SkeletonRect r, std::int32_t maxSteps, std::int32_t limit) {
  maxSteps = std::min(maxSteps, SkeletonPath::kCapacity - 2);
  for (std::int32_t x = r.X0; x < r.X1; ++x)
    for (std::int32_t y = r.Y0; y < r.Y1; ++y) {
      if (f.At(x, y) != kLabelEnding) continue;
      SkeletonPath path;
      path.Start({x, y});
      std::int32_t ridgePixels = 0, end = 1;
      for (;;) {
        const bool appended = AppendWalkStep(f, path.Points, path.Count, false);
        end = path.Count - 1;
        if (!appended || f.At(path.Last()) > kLabelRidge) break;
        if (++ridgePixels == maxSteps) {
          end = maxSteps + 2;
          break;
        }
      }
      if (end >= limit) continue;
      f.At(path.Points[end]) = LabelAfterCut(f.At(path.Points[end]));
      for (std::int32_t i = end - 1; i >= 1; --i) f.At(path.Points[i]) = kLabelErased;
    }
}

void JoinBrokenRidges(const SkeletonFrame& f, SkeletonRect r) {
  for (std::int32_t y = r.Y0; y < r.Y1; ++y)
    for (std::int32_t x = r.X0; x < r.X1; ++x)
      if (f.At(x, y) == kLabelEnding) JoinAt(f, {x, y});
}

void RepairSkeleton(const ExtractionGeometry& g, std::uint8_t* frame, const std::uint8_t* /*blockDirections*/) {
  const std::int32_t pw = g.PaddedWidth, ph = g.PaddedHeight;
  if (frame == nullptr || pw < 2 * kMargin + 1 || ph < 2 * kMargin + 1) return;
  const SkeletonFrame f{frame, pw, ph};
  LabelSkeleton(kMargin, pw, ph, kMargin, pw - kMargin, ph - kMargin, frame);
  RepairQueue queue(f, g.BlockColumns, g.BlockRows);
  for (std::int32_t block; (block = queue.Take()) >= 0;) {
    const std::int32_t bx = block % g.BlockColumns, by = block / g.BlockColumns;
    const SkeletonRect r{std::max(kMargin, 8 * bx), std::max(kMargin, 8 * by), std::min(pw - kMargin, 8 * bx + 8),
                         std::min(ph - kMargin, 8 * by + 8)};
    PruneShortSpurs(f, r, 14, 6);
    JoinBrokenRidges(f, r);
    RepairBifurcations(f, r);
    PruneShortSpurs(f, r, 14, 6);
    JoinBrokenRidges(f, r);
    LabelSkeleton(r.X0 - kRelabelMargin, pw, ph, r.Y0 - kRelabelMargin, r.X1 + kRelabelMargin, r.Y1 + kRelabelMargin,
                  frame);
    for (std::int32_t y = std::max(0, by - 1); y <= std::min(g.BlockRows - 1, by + 1); ++y)
      for (std::int32_t x = std::max(0, bx - 1); x <= std::min(g.BlockColumns - 1, bx + 1); ++x) queue.Recount(x, y);
  }
}

}  // namespace vexa::algorithm
