#include "algorithm/extract/skeleton_repair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "algorithm/extract/bifurcation_cleanup.h"
#include "algorithm/extract/thinning.h"

namespace vexa::algorithm {
namespace {

// A labelled skeleton fixture of 64 x 64 pixels drawn from straight pieces.
class Skeleton {
 public:
  static constexpr int kSide = 64;
  Skeleton() : pixels_(kSide * kSide, 0) {}

  Skeleton& Line(int x0, int y0, int x1, int y1) {
    DrawSkeletonLine(Frame(), {x0, y0}, {x1, y1});
    return *this;
  }
  Skeleton& Dot(int x, int y, std::uint8_t v = 1) {
    pixels_[y * kSide + x] = v;
    return *this;
  }
  Skeleton& Label() {
    LabelSkeleton(8, kSide, kSide, 8, kSide - 8, kSide - 8, pixels_.data());
    return *this;
  }
  SkeletonFrame Frame() { return {pixels_.data(), kSide, kSide}; }
  std::uint8_t At(int x, int y) const { return pixels_[y * kSide + x]; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

TEST(AngleDegrees, Axes) {
  struct Case {
    int dx, dy, degrees;
  } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, -90}, {0, 0, 0}, {1, 1, 45}, {-3, -3, -135}};
  for (const Case& c : cases) EXPECT_EQ(AngleDegrees(c.dx, c.dy), c.degrees) << c.dx << "," << c.dy;
}

TEST(DrawSkeletonLine, SetsTheSteppedPixels) {
  Skeleton s;
  s.Line(10, 10, 14, 12);
  const std::vector<std::pair<int, int>> expected = {{10, 10}, {11, 11}, {12, 11}, {13, 12}, {14, 12}};
  int set = 0;
  for (int y = 0; y < Skeleton::kSide; ++y)
    for (int x = 0; x < Skeleton::kSide; ++x) set += s.At(x, y) != 0;
  EXPECT_EQ(set, 5);
  for (auto [x, y] : expected) EXPECT_EQ(s.At(x, y), 1) << x << "," << y;
  // The same line drawn from its other end.
  Skeleton back;
  back.Line(14, 12, 10, 10);
  EXPECT_EQ(back.Pixels(), s.Pixels());
}

TEST(PruneShortSpurs, ThreeRidgePixelsToABifurcationAreCutFourAreNot) {
  for (int ridgePixels : {3, 4}) {
    Skeleton s;
    s.Line(12, 30, 50, 30).Line(30, 29, 30, 29 - ridgePixels).Label();
    const int tip = 29 - ridgePixels;
    ASSERT_EQ(s.At(30, tip), kLabelEnding);
    ASSERT_EQ(s.At(30, 30), kLabelBifurcation);
    PruneShortSpurs(s.Frame(), {28, tip - 2, 33, tip + 3}, 14, 6);
    if (ridgePixels == 3) {
      for (int y = tip; y < 30; ++y) EXPECT_EQ(s.At(30, y), 0) << y;
      EXPECT_EQ(s.At(30, 30), kLabelRidge);
    } else {
      EXPECT_EQ(s.At(30, tip), kLabelEnding);
      EXPECT_EQ(s.At(30, 30), kLabelBifurcation);
    }
  }
}

TEST(PruneShortSpurs, ShortSegmentsBetweenTwoEndingsGo) {
  Skeleton s;
  s.Line(20, 20, 24, 20).Line(20, 40, 25, 40).Label();  // 5 and 6 pixels
  PruneShortSpurs(s.Frame(), {16, 16, 48, 48}, 14, 6);
  for (int x = 20; x <= 24; ++x) EXPECT_EQ(s.At(x, 20), 0) << x;
  EXPECT_NE(s.At(25, 40), 0);
  EXPECT_NE(s.At(20, 40), 0);
}

TEST(PruneShortSpurs, ScansColumnByColumnAndSeesEarlierCuts) {
  // Two spurs of three ridge pixels on one bifurcation P = (30, 30): one ends to the left
  // at (26, 30), the other above at (30, 26); the long branch runs right. Column by
  // column the left ending comes first: its spur goes and P becomes a ridge pixel, so the
  // upper spur's walk then runs on through P along the long branch and is kept.
  Skeleton s;
  s.Line(26, 30, 50, 30).Line(30, 26, 30, 29).Label();
  ASSERT_EQ(s.At(30, 30), kLabelBifurcation);
  PruneShortSpurs(s.Frame(), {24, 24, 36, 36}, 14, 6);
  for (int x = 26; x <= 29; ++x) EXPECT_EQ(s.At(x, 30), 0) << "left spur " << x;
  EXPECT_EQ(s.At(30, 30), kLabelRidge);
  EXPECT_EQ(s.At(30, 26), kLabelEnding);
  for (int y = 27; y <= 29; ++y) EXPECT_EQ(s.At(30, y), kLabelRidge) << "upper spur " << y;
}

TEST(JoinBrokenRidges, FacingEndingsSixPixelsApartAreJoined) {
  Skeleton s;
  s.Line(10, 30, 27, 30).Line(33, 30, 52, 30).Label();
  JoinBrokenRidges(s.Frame(), {27, 30, 28, 31});
  for (int x = 27; x <= 33; ++x) EXPECT_EQ(s.At(x, 30), kLabelRidge) << x;
}

TEST(JoinBrokenRidges, ASlantedLineNextToAThirdRidgeIsNotDrawn) {
  for (bool third : {false, true}) {
    Skeleton s;
    s.Line(10, 30, 27, 30).Line(33, 33, 52, 33);
    if (third) s.Line(29, 33, 29, 37);  // touches the line pixel (30, 32)
    s.Label();
    JoinBrokenRidges(s.Frame(), {27, 30, 28, 31});
    EXPECT_EQ(s.At(30, 32) != 0, !third) << (third ? "blocked by a third ridge" : "clear line");
  }
}

TEST(JoinBrokenRidges, PartnerWindowsHoldTwentyEndings) {
  Skeleton s;
  s.Line(10, 30, 27, 30).Line(33, 30, 52, 30);
  // 22 short vertical pieces above: 44 endings, the nearest found first row by row.
  for (int i = 0; i < 11; ++i) s.Line(20 + 2 * i, 22, 20 + 2 * i, 23).Line(20 + 2 * i, 25, 20 + 2 * i, 26);
  s.Label();
  // The window of A scans rows 20..40: its 20 candidates are all above the ridge, so the
  // facing ending at (33, 30) is never considered.
  JoinBrokenRidges(s.Frame(), {27, 30, 28, 31});
  EXPECT_EQ(s.At(30, 30), 0);
}

TEST(JoinBrokenRidges, OnlyMutualPartnersAreJoined) {
  // B = (33, 30) faces A = (27, 30); a third ending C = (29, 32), whose ridge also runs
  // away from B, lies nearer to B than A does, so A is not B's partner.
  for (bool third : {false, true}) {
    Skeleton s;
    s.Line(10, 30, 27, 30).Line(33, 30, 52, 30);
    if (third) s.Line(10, 32, 29, 32);
    s.Label();
    JoinBrokenRidges(s.Frame(), {27, 30, 28, 31});
    for (int x = 28; x <= 32; ++x) EXPECT_EQ(s.At(x, 30) != 0, !third) << (third ? "nearer C" : "alone") << " " << x;
  }
}

TEST(RepairSkeleton, AFrameWithoutMinutiaeIsOnlyLabelled) {
  Skeleton s;
  s.Line(16, 16, 40, 16).Line(40, 16, 40, 40).Line(40, 40, 16, 40).Line(16, 40, 16, 16);
  Skeleton labelled = s;
  labelled.Label();
  const ExtractionGeometry g = MakeExtractionGeometry(48, 48, 400);
  ASSERT_EQ(g.PaddedWidth, Skeleton::kSide);
  std::vector<std::uint8_t> frame = s.Pixels();
  RepairSkeleton(g, frame.data(), nullptr);
  EXPECT_EQ(frame, labelled.Pixels());
}

TEST(RepairBifurcations, ABifurcationWithTwoNeighboursLosesItsSquare) {
  Skeleton s;
  s.Line(10, 30, 50, 30).Label().Dot(30, 30, kLabelBifurcation);
  RepairBifurcations(s.Frame(), {24, 24, 32, 32});
  for (int x = 28; x <= 32; ++x) EXPECT_EQ(s.At(x, 30), 0) << x;
  EXPECT_EQ(s.At(27, 30), kLabelEnding);
  EXPECT_EQ(s.At(33, 30), kLabelEnding);
}

TEST(RepairBifurcations, ABifurcationNextToAnotherClearsItsSquare) {
  // P = (30, 30) with branches left, up and right; its right neighbour (31, 30) is
  // labelled 5 as well. P is met first and clears the 5x5 square around itself, the
  // neighbour with it.
  Skeleton s;
  s.Line(10, 30, 50, 30).Line(30, 10, 30, 29).Label().Dot(31, 30, kLabelBifurcation);
  ASSERT_EQ(s.At(30, 30), kLabelBifurcation);
  RepairBifurcations(s.Frame(), {24, 24, 32, 32});
  for (int y = 28; y <= 32; ++y)
    for (int x = 28; x <= 32; ++x) EXPECT_EQ(s.At(x, y), 0) << x << "," << y;
  EXPECT_EQ(s.At(27, 30), kLabelEnding);
  EXPECT_EQ(s.At(33, 30), kLabelEnding);
  EXPECT_EQ(s.At(30, 27), kLabelEnding);
}

TEST(RepairBifurcations, TheLongerBranchOfALoopGoes) {
  // An eye: P = (20, 30) splits into two branches that meet again at Q = (28, 30).
  Skeleton s;
  s.Line(10, 30, 20, 30).Line(28, 30, 45, 30);
  s.Line(21, 29, 22, 28).Line(22, 28, 26, 28).Dot(27, 29);
  s.Line(21, 31, 22, 32).Line(22, 32, 26, 32).Dot(27, 31);
  s.Label();
  ASSERT_EQ(s.At(20, 30), kLabelBifurcation);
  ASSERT_EQ(s.At(28, 30), kLabelBifurcation);
  RepairBifurcations(s.Frame(), {16, 24, 24, 32});
  // Equal lengths: the later branch (the lower one) goes but for its pixel next to Q.
  for (auto [x, y] : {std::pair{21, 31}, {22, 32}, {24, 32}, {26, 32}}) EXPECT_EQ(s.At(x, y), 0) << x << "," << y;
  EXPECT_NE(s.At(27, 31), 0);
  for (int x = 22; x <= 26; ++x) EXPECT_NE(s.At(x, 28), 0) << "upper branch " << x;
  EXPECT_EQ(s.At(20, 30), kLabelRidge);
}

TEST(RepairBifurcations, ABridgeAcrossTwoRidgesGoes) {
  Skeleton s;
  s.Line(10, 30, 50, 30).Line(10, 38, 50, 38).Line(30, 31, 30, 37).Label();
  ASSERT_EQ(s.At(30, 30), kLabelBifurcation);
  ASSERT_EQ(s.At(30, 38), kLabelBifurcation);
  RepairBifurcations(s.Frame(), {24, 24, 32, 32});
  for (int y = 31; y <= 37; ++y) EXPECT_EQ(s.At(30, y), 0) << y;
  EXPECT_EQ(s.At(30, 30), kLabelRidge);
  EXPECT_EQ(s.At(30, 38), kLabelRidge);
}

TEST(RepairBifurcations, BifurcationsReachingNoOtherAreKept) {
  Skeleton s;
  s.Line(10, 30, 50, 30).Line(31, 29, 40, 20).Label();
  const std::vector<std::uint8_t> before = s.Pixels();
  RepairBifurcations(s.Frame(), {24, 24, 32, 32});
  EXPECT_EQ(s.Pixels(), before);
}

}  // namespace
}  // namespace vexa::algorithm
