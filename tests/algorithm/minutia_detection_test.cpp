// Minutia detection and selection on hand-drawn labelled skeletons.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/minutia_detection.h"

namespace vexa::algorithm {
namespace {

using Map = std::vector<std::uint8_t>;

// A labelled frame with usable flow and full reliability everywhere.
class SkeletonFrame {
 public:
  explicit SkeletonFrame(int width = 128, int height = 128)
      : g(MakeExtractionGeometry(width, height, 400)),
        frame(static_cast<size_t>(g.PaddedWidth) * g.PaddedHeight, 0),
        sectors(static_cast<size_t>(g.BlockColumns) * g.BlockRows, 0),
        reliability(static_cast<size_t>(g.HalfWidth()) * g.HalfHeight(), 0) {}

  std::uint8_t& At(int x, int y) { return frame[static_cast<size_t>(y) * g.PaddedWidth + x]; }

  // A straight skeleton line of `length` pixels from (x, y) in steps of (dx, dy); the
  // first pixel gets `startLabel`, the others label 1.
  void Line(int x, int y, int dx, int dy, int length, std::uint8_t startLabel = kLabelEnding) {
    for (int i = 0; i < length; ++i) At(x + i * dx, y + i * dy) = i == 0 ? startLabel : kLabelRidge;
  }

  std::vector<MinutiaCandidate> Scan(ReferencePoint reference) {
    work.HalfWidth = g.Width / 2;
    work.HalfHeight = g.Height / 2;
    work.Reference = reference;
    FindMinutiaCandidates(g, frame.data(), MinutiaScanMaps{sectors.data(), reliability.data()}, work);
    return std::vector<MinutiaCandidate>(work.Candidates.begin(), work.Candidates.begin() + work.Count);
  }
  std::vector<MinutiaCandidate> Scan() { return Scan(ReferencePoint{g.Width / 2, g.Height / 2}); }

  ExtractionGeometry g;
  Map frame, sectors, reliability;
  MinutiaSelection work;
};

TEST(DirectionOfVector, QuartersAndDiagonals) {
  const struct {
    int dx, dy, dir;
  } cases[] = {{1, 0, 0},    {0, 1, 32},   {-1, 0, 64}, {0, -1, 96}, {1, 1, 16},      {-1, 1, 48},
               {-1, -1, 80}, {1, -1, 112}, {0, 0, 16},  {300, 0, 0}, {-300, -300, 80}};
  for (const auto& c : cases) EXPECT_EQ(DirectionOfVector(c.dx, c.dy), c.dir) << c.dx << "," << c.dy;
}

TEST(CombineBranchDirections, ClosestPairAndWrap) {
  const struct {
    int d1, d2, d3, dir;
  } cases[] = {
      {120, 4, 60, 126},  // the pair (120, 4) straddles 0
      {10, 20, 80, 15},   // plain mean of the closest pair
      {0, 64, 32, 16},    // ties: the later test wins, (d3, d1)
  };
  for (const auto& c : cases) EXPECT_EQ(CombineBranchDirections(c.d1, c.d2, c.d3), c.dir);
}

TEST(EstimateMinutiaDirection, EndingNeedsMoreThanTenPoints) {
  const struct {
    int traced;
    std::int32_t direction;
  } cases[] = {
      {9, kNoDirection},  // 10 points with the ending: no direction
      {10, 0},            // 11 points: the direction runs along the ridge, to +x
      {30, 0},            // long ridges are traced over 15 points
  };
  for (const auto& c : cases) {
    SkeletonFrame f;
    f.Line(40, 40, 1, 0, c.traced + 1);
    const Map before = f.frame;
    EXPECT_EQ(EstimateMinutiaDirection(f.frame.data(), f.g.PaddedWidth, f.g.PaddedHeight, 40, 40), c.direction)
        << c.traced;
    EXPECT_EQ(f.frame, before) << "marks must be cleared";
  }
}

TEST(EstimateMinutiaDirection, EndingPointsAlongItsRidge) {
  SkeletonFrame f;
  f.Line(60, 40, 0, 1, 20);    // ridge runs downwards from the ending
  f.Line(90, 60, -1, -1, 20);  // ridge runs up and left
  EXPECT_EQ(EstimateMinutiaDirection(f.frame.data(), f.g.PaddedWidth, f.g.PaddedHeight, 60, 40), 32);
  EXPECT_EQ(EstimateMinutiaDirection(f.frame.data(), f.g.PaddedWidth, f.g.PaddedHeight, 90, 60), 80);
}

TEST(EstimateMinutiaDirection, BifurcationOfThreeBranches) {
  SkeletonFrame f;
  // Branches right, up-left and down-left of (60, 60).
  f.At(60, 60) = kLabelBifurcation;
  f.Line(61, 60, 1, 0, 25, kLabelRidge);
  f.Line(59, 59, -1, -1, 25, kLabelRidge);
  f.Line(59, 61, -1, 1, 25, kLabelRidge);
  const Map before = f.frame;
  // Up-left 80 and down-left 48 are the closest pair: mean 64.
  EXPECT_EQ(EstimateMinutiaDirection(f.frame.data(), f.g.PaddedWidth, f.g.PaddedHeight, 60, 60), 64);
  EXPECT_EQ(f.frame, before);

  SkeletonFrame shortBranch;
  shortBranch.At(60, 60) = kLabelBifurcation;
  shortBranch.Line(61, 60, 1, 0, 25, kLabelRidge);
  shortBranch.Line(59, 59, -1, -1, 25, kLabelRidge);
  shortBranch.Line(59, 61, -1, 1, 5, kLabelRidge);  // dies after 6 points
  EXPECT_EQ(
      EstimateMinutiaDirection(shortBranch.frame.data(), shortBranch.g.PaddedWidth, shortBranch.g.PaddedHeight, 60, 60),
      kNoDirection);
}

TEST(FindMinutiaCandidates, EdgeMarginAndCoordinates) {
  const struct {
    int column;
    bool found;
  } cases[] = {{9, true}, {8, false}};
  for (const auto& c : cases) {
    SkeletonFrame f;
    f.Line(c.column, 50, 1, 0, 20);
    const auto found = f.Scan();
    ASSERT_EQ(found.size(), c.found ? 1u : 0u) << c.column;
    if (c.found) {
      EXPECT_EQ(found[0].X, c.column - f.g.PadX - f.g.Width / 2);
      EXPECT_EQ(found[0].Y, 50 - f.g.PadY - f.g.Height / 2);
      EXPECT_EQ(found[0].Type, 1);
      const int dx = c.column - f.g.PadX - f.g.Width / 2, dy = 50 - f.g.PadY - f.g.Height / 2;
      EXPECT_EQ(f.work.Keys[0], dx * dx + dy * dy);
    }
  }
}

TEST(FindMinutiaCandidates, ReliabilityAndFlowLimits) {
  const struct {
    std::uint8_t reliability;
    std::uint8_t sector;
    bool found;
  } cases[] = {{220, 0, true}, {221, 0, false}, {0, 7, true}, {0, 8, false}};
  for (const auto& c : cases) {
    SkeletonFrame f;
    f.Line(50, 50, 1, 0, 20);
    f.reliability[(50 >> 1) * f.g.HalfWidth() + (50 >> 1)] = c.reliability;
    f.sectors[(56 / 8) * f.g.BlockColumns + 43 / 8] = c.sector;  // inside the 15 x 15 window
    EXPECT_EQ(f.Scan().size(), c.found ? 1u : 0u) << int(c.reliability) << " " << int(c.sector);
  }
}

TEST(FindMinutiaCandidates, WideFramesKeepOnlyNearCandidates) {
  // 161 pixels left of the reference point: dropped in a 512-wide frame, kept at 496.
  const struct {
    int width;
    bool found;
  } cases[] = {{500, false}, {480, true}};
  for (const auto& c : cases) {
    SkeletonFrame f(c.width, 200);
    const int column = 20;
    f.Line(column, 100, 1, 0, 20);
    const ReferencePoint ref{column - f.g.PadX + 161, 100 - f.g.PadY};
    EXPECT_EQ(f.Scan(ref).size(), c.found ? 1u : 0u) << c.width;
  }
}

TEST(FindMinutiaCandidates, ListHoldsAtMost250) {
  SkeletonFrame f(480, 200);
  int planted = 0;
  for (int band : {20, 60})
    for (int x = 12; x + 12 < f.g.PaddedWidth && planted < 251; x += 2, ++planted) f.Line(x, band, 0, 1, 14);
  ASSERT_EQ(planted, 251);
  EXPECT_EQ(f.Scan().size(), 250u);
}

MinutiaCandidate Candidate(int x, int y, int direction, int type) {
  MinutiaCandidate m;
  m.X = x;
  m.Y = y;
  m.Direction = static_cast<std::uint8_t>(direction);
  m.Type = static_cast<std::uint8_t>(type);
  return m;
}

std::vector<MinutiaCandidate> AfterRemoval(const std::vector<MinutiaCandidate>& list) {
  MinutiaSelection work;
  for (size_t i = 0; i < list.size(); ++i) {
    work.Candidates[i] = list[i];
    work.Keys[i] = static_cast<std::int32_t>(i);
  }
  work.Count = static_cast<std::int32_t>(list.size());
  RemoveFalseMinutiae(work);
  return std::vector<MinutiaCandidate>(work.Candidates.begin(), work.Candidates.begin() + work.Count);
}

TEST(RemoveFalseMinutiae, ClustersOfFour) {
  // The centre has three others within 15 pixels and goes; each other sees two.
  const auto kept =
      AfterRemoval({Candidate(0, 0, 0, 1), Candidate(14, 0, 0, 1), Candidate(-14, 0, 0, 1), Candidate(0, 14, 32, 1)});
  ASSERT_EQ(kept.size(), 3u);
  for (const auto& m : kept) EXPECT_FALSE(m.X == 0 && m.Y == 0);
  EXPECT_EQ(AfterRemoval({Candidate(0, 0, 0, 1), Candidate(14, 0, 0, 1), Candidate(-14, 0, 0, 1)}).size(), 3u);
}

TEST(RemoveFalseMinutiae, FacingPairs) {
  const struct {
    int type1, type2, distance, dir2;
    size_t kept;
  } cases[] = {
      {0, 0, 10, 74, 0},                     // two bifurcations facing each other
      {1, 0, 10, 74, 2},                     // with an ending the pair must lie within 5
      {1, 1, 5, 74, 0},  {0, 0, 10, 85, 2},  // directions 75 apart: not facing
      {0, 0, 11, 74, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AfterRemoval({Candidate(0, 0, 10, c.type1), Candidate(c.distance, 0, c.dir2, c.type2)}).size(), c.kept)
        << c.type1 << c.type2 << " " << c.distance << " " << c.dir2;
}

TEST(SelectMinutiae, KeepsTheNearestInDescendingX) {
  MinutiaSelection work;
  work.HalfWidth = 200;
  work.HalfHeight = 150;
  for (int i = 0; i < 250; ++i) {
    // Spread out so that no removal applies; key = distance rank, scrambled order.
    const int rank = (i * 97) % 250;
    work.Candidates[i] = Candidate((rank % 25) * 16 - 200, (rank / 25) * 20 - 100, 0, 1);
    work.Keys[i] = rank;
  }
  work.Count = 250;
  SelectMinutiae(work, 80);
  ASSERT_EQ(work.Header.Count, 80);
  EXPECT_EQ(work.Header.Limit, 80);
  EXPECT_EQ(work.Header.HalfWidth, 200);
  for (int i = 0; i < 80; ++i) EXPECT_LT(work.Keys[i], 80);
  for (int i = 1; i < 80; ++i) EXPECT_GE(work.Candidates[i - 1].X, work.Candidates[i].X);
}

}  // namespace
}  // namespace vexa::algorithm
