/*
 * Removes false bifurcations from a labelled skeleton, one small rectangle at a time.
 * RepairBifurcations prunes short spurs, rates the remaining bifurcations by how their branches
 * run into others, and repairs them from the lowest rating up. A repair follows the three branches
 * with TraceBranch, then lets RemoveLoopBranch or, failing that, RemoveBridgeBranch cut one. All
 * steps edit the same frame in place, so the surroundings are relabelled after larger changes and
 * later steps must check the labels again.
 */
#include "algorithm/extract/bifurcation_cleanup.h"

#include <algorithm>
#include <cstdlib>

#include "algorithm/extract/thinning.h"

namespace vexa::algorithm {
namespace {

constexpr std::int32_t kBlockSide = 8;
// The highest value RateBifurcation can return: three branches reaching bifurcations, no two of
// them close, give 2 * 3 - 0 - 1 = 5.
constexpr std::int32_t kMaxRating = 5;

void Relabel(const SkeletonFrame& f, SkeletonPoint p, std::int32_t before, std::int32_t after) {
  LabelSkeleton(p.X - before, f.Width, f.Height, p.Y - before, p.X + after, p.Y + after, f.Pixels);
}

// Clears the 5x5 square around p and relabels around it.
void ClearAround(const SkeletonFrame& f, SkeletonPoint p) {
  for (std::int32_t y = p.Y - 2; y <= p.Y + 2; ++y)
    for (std::int32_t x = p.X - 2; x <= p.X + 2; ++x)
      if (f.Holds({x, y})) f.At(x, y) = 0;
  Relabel(f, p, 5, 5);
}

// Clears p as well as its eight neighbours and does not relabel, so the caller can clear several
// squares and relabel once.
void ClearNeighbours(const SkeletonFrame& f, SkeletonPoint p) {
  for (std::int32_t y = p.Y - 1; y <= p.Y + 1; ++y)
    for (std::int32_t x = p.X - 1; x <= p.X + 1; ++x)
      if (f.Holds({x, y})) f.At(x, y) = 0;
}

// A branch starts with two points: the bifurcation and the neighbour through which the branch
// leaves, which tells the walk where to go.
void StartBranch(BranchRecord& b, SkeletonPoint p, SkeletonPoint first) {
  b.Points[0] = p;
  b.Points[1] = first;
  b.Count = 2;
}

// Rating of a bifurcation by how many of its branches run into other bifurcations:
// -1 when the bifurcation was cleared instead.
std::int32_t RateBifurcation(const SkeletonFrame& f, SkeletonPoint p) {
  SkeletonPoint first[3];
  std::int32_t found = 0;
  for (std::int32_t d = 0; d < 8 && found < 3; ++d) {
    const SkeletonPoint n{p.X + kDirections[d].X, p.Y + kDirections[d].Y};
    if (f.At(n) == 0) continue;
    first[found++] = n;
    // Together with the loop's own step this passes over one direction, so two neighbours in
    // consecutive directions count as one branch. Pixels at directions 0, 1 and 4 give two
    // branches, not three.
    ++d;  // the next direction is skipped
  }
  // A bifurcation without three separate branches, or directly touching another one, is not worth
  // tracing and is cleared with its surroundings.
  bool clear = found < 3;
  for (std::int32_t i = 0; i < found && !clear; ++i) clear = f.At(first[i]) == kLabelBifurcation;
  if (clear) {
    ClearAround(f, p);
    return -1;
  }
  SkeletonPoint ends[3];
  std::int32_t reached = 0;
  for (const SkeletonPoint& start : first) {
    BranchRecord b;
    StartBranch(b, p, start);
    if (TraceBranch(f, b) == 2) ends[reached++] = b.Last();
  }
  std::int32_t pairs = 0;
  for (std::int32_t i = 0; i < reached; ++i)
    for (std::int32_t j = i + 1; j < reached; ++j) {
      // Counts pairs of reached bifurcations less than 10 pixels apart; the squared distance
      // avoids a root.
      const std::int32_t dx = ends[i].X - ends[j].X, dy = ends[i].Y - ends[j].Y;
      pairs += dx * dx + dy * dy < 100;
    }
  // Ends lying close together lower the rating. Two reached bifurcations give 3 when far apart and
  // 2 when close; one gives 1, and none gives 0, which the caller leaves out of the repair.
  return reached >= 1 ? 2 * reached - pairs - 1 : 0;
}

void RepairBifurcation(const SkeletonFrame& f, SkeletonPoint p) {
  BranchRecord branches[3];
  std::int32_t counted = 0;
  bool spur = false, flagged = false;
  for (std::int32_t d = 0; d < 8 && counted < 3; ++d) {
    const SkeletonPoint n{p.X + kDirections[d].X, p.Y + kDirections[d].Y};
    const std::uint8_t label = f.At(n);
    if (label == kLabelBifurcation || label == kLabelCrossing || label == kLabelRidge) {
      StartBranch(branches[counted], p, n);
      // Marks a branch whose first pixel is itself a bifurcation or crossing, which leaves no
      // ridge between the two to trace.
      branches[counted].Flag = label != kLabelRidge;
      flagged |= branches[counted].Flag;
    } else if (label == kLabelEnding) {
      // A one-pixel spur: P becomes a ridge pixel and the spur goes.
      f.At(p) = kLabelRidge;
      f.At(n) = kLabelErased;
      StartBranch(branches[counted], p, n);
      spur = true;
    } else {
      continue;
    }
    ++counted;
    ++d;  // the next direction is skipped
  }
  // With fewer than three branches the point only continues a ridge, so it loses its bifurcation
  // label.
  if (counted < 3) {
    f.At(p) = kLabelRidge;
    return;
  }
  // The spur was already removed inside the loop, and p is now a ridge pixel.
  if (spur) return;
  // Points this close together cannot be told apart, so the whole cluster is erased and the area
  // labelled afresh.
  if (flagged) {
    ClearNeighbours(f, p);
    for (const BranchRecord& b : branches) ClearNeighbours(f, b.Points[1]);
    Relabel(f, p, 10, 10);
    return;
  }
  // The results are not needed here; the two removers work from the end point and length each
  // trace leaves behind.
  for (BranchRecord& b : branches) TraceBranch(f, b);
  if (RemoveLoopBranch(branches, f) == 1 || RemoveBridgeBranch(branches, f) == 1) Relabel(f, p, 10, 10);
}

}  // namespace

// Follows a ridge from the two points StartBranch set. Returns 2 on reaching a bifurcation, 1 when
// the walk ends elsewhere, and 0 when no step is possible or the branch ends where it began.
std::int32_t TraceBranch(const SkeletonFrame& f, BranchRecord& branch) {
  for (;;) {
    if (!AppendWalkStep(f, branch.Points, branch.Count, true)) return 0;
    const SkeletonPoint last = branch.Last();
    if (f.At(last) == kLabelBifurcation) return 2;
    // A point on the outermost pixels of the frame is dropped, so a branch that stops here ends
    // one pixel further in.
    if (last.X < 1 || last.X > f.Width - 2 || last.Y < 1 || last.Y > f.Height - 2) {
      --branch.Count;
      break;
    }
    // Checked after each added point, so the walk stops once the array is full. A last point with
    // another label stays in the branch.
    if (f.At(last) != kLabelRidge || branch.Count >= BranchRecord::kCapacity) break;
  }
  return branch.Last() == branch.Points[0] ? 0 : 1;
}

// Two branches with the same last point enclose a loop. The longer one is erased, or the later one
// when both are equally long. Returns 1 if it cut a branch, else 0.
std::int32_t RemoveLoopBranch(BranchRecord (&b)[3], const SkeletonFrame& f) {
  std::int32_t k = -1;
  if (b[0].Last() == b[1].Last())
    k = b[0].Count <= b[1].Count ? 1 : 0;
  else if (b[0].Last() == b[2].Last())
    k = b[2].Count < b[0].Count ? 0 : 2;
  else if (b[1].Last() == b[2].Last())
    k = b[1].Count <= b[2].Count ? 2 : 1;
  if (k < 0) return 0;
  // Leaves the last two points in place: with 9 points, 1 to 6 are erased and 7 and 8 remain.
  // Point 0 is relabelled below.
  for (std::int32_t i = 1; i <= b[k].Count - 3; ++i) f.At(b[k].Points[i]) = kLabelErased;
  // Both ends lose one of their three branches and become plain ridge.
  f.At(b[k].Points[0]) = kLabelRidge;
  f.At(b[k].Last()) = kLabelRidge;
  return 1;
}

std::int32_t RemoveBridgeBranch(BranchRecord (&b)[3], const SkeletonFrame& f) {
  std::int32_t a[3];
  for (std::int32_t j = 0; j < 3; ++j) {
    // The direction is taken from point 1 to point 8, or to the last point of a shorter branch, so
    // it describes the start of the branch and not its whole course.
    const std::int32_t m = std::min(b[j].Count - 1, 8);
    const SkeletonPoint& to = b[j].Points[m];
    const SkeletonPoint& from = b[j].Points[1];
    a[j] = AngleDegrees(to.X - from.X, to.Y - from.Y);
  }
  // Takes the shorter way round the circle: 350 and 10 degrees differ by 20, not 340.
  auto difference = [&](std::int32_t i, std::int32_t j) {
    const std::int32_t d = std::abs(a[i] - a[j]);
    return d > 180 ? 360 - d : d;
  };
  const std::int32_t d01 = difference(0, 1), d12 = difference(1, 2), d20 = difference(2, 0);
  auto across = [](std::int32_t d) { return d >= 45 && d <= 135; };
  // Looks for the branch standing across both others. With angles 0, 180 and 90 the differences
  // are d01 = 180, d12 = 90 and d20 = 90, so branch 2 is chosen.
  std::int32_t cross = -1;
  if (across(d01) && across(d20))
    cross = 0;
  else if (across(d01) && across(d12))
    cross = 1;
  else if (across(d12) && across(d20))
    cross = 2;
  // A crossing branch is cut only if it leads to another bifurcation, as a bridge between two
  // ridges does. Here all its inner points go, and LabelAfterCut sets the label of the far end.
  if (cross >= 0 && f.At(b[cross].Last()) == kLabelBifurcation) {
    BranchRecord& k = b[cross];
    f.At(k.Points[0]) = kLabelRidge;
    for (std::int32_t i = 1; i <= k.Count - 2; ++i) f.At(k.Points[i]) = kLabelErased;
    f.At(k.Last()) = LabelAfterCut(f.At(k.Last()));
    return 1;
  }
  std::int32_t atBifurcation = -1, ends = 0;
  for (std::int32_t j = 0; j < 3; ++j)
    if (f.At(b[j].Last()) == kLabelBifurcation) atBifurcation = j, ++ends;
  if (ends != 1) return 0;
  // Entry j adds the angles between branch j and the other two, so the index atBifurcation picks
  // the matching sum.
  const std::int32_t sums[3] = {d01 + d20, d01 + d12, d12 + d20};
  const std::int32_t s = sums[atBifurcation];
  // Catches a slanted bridge between two roughly opposite branches. Angles 0, 180 and 40 put no
  // branch across, but branch 2 sums to 40 + 140 = 180 and is cut.
  if (s > 150 && s < 210) {
    BranchRecord& k = b[atBifurcation];
    for (std::int32_t i = 1; i <= k.Count - 3; ++i) f.At(k.Points[i]) = kLabelErased;
    f.At(k.Points[0]) = kLabelRidge;
    f.At(k.Last()) = kLabelRidge;
  }
  return 1;
}

void RepairBifurcations(const SkeletonFrame& f, SkeletonRect r) {
  PruneShortSpurs(f, r, 10, 10);
  std::uint8_t rating[kBlockSide * kBlockSide] = {};
  const std::int32_t w = r.X1 - r.X0, h = r.Y1 - r.Y0;
  // The rating array has room for 8x8 pixels, so a larger rectangle would index past it. The spurs
  // are pruned before this check, whatever the size.
  if (w <= 0 || h <= 0 || w > kBlockSide || h > kBlockSide) return;
  std::int32_t highest = 0;
  for (std::int32_t y = r.Y0; y < r.Y1; ++y)
    for (std::int32_t x = r.X0; x < r.X1; ++x) {
      if (f.At(x, y) != kLabelBifurcation) continue;
      // Rating can clear pixels and relabel around them, so bifurcations later in the scan may
      // have vanished by the time they are reached.
      const std::int32_t grown = RateBifurcation(f, {x, y});
      if (grown <= 0) continue;
      std::uint8_t& v = rating[(y - r.Y0) * kBlockSide + (x - r.X0)];
      v = static_cast<std::uint8_t>(std::min<std::int32_t>(v + grown, 255));
      highest = std::max<std::int32_t>(highest, v);
    }
  if (highest <= 0) return;
  // Goes from the least to the most entangled. Each repair may relabel its neighbours, so the
  // label is tested again right before use, and a point that is no longer a bifurcation is
  // skipped.
  for (std::int32_t v = 1; v <= kMaxRating; ++v)
    for (std::int32_t y = r.Y0; y < r.Y1; ++y)
      for (std::int32_t x = r.X0; x < r.X1; ++x)
        if (f.At(x, y) == kLabelBifurcation && rating[(y - r.Y0) * kBlockSide + (x - r.X0)] == v)
          RepairBifurcation(f, {x, y});
}

}  // namespace vexa::algorithm
