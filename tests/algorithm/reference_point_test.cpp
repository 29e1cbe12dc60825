#include "algorithm/extract/reference_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "algorithm/extract/thinning.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kSize = 96;  // padded frame side: 12 x 12 blocks, a 48 x 48 mask

// An arch of two diagonal legs of `leg` pixels from its top P = (48, top): the last
// pixel of each leg is a ridge ending. `down` opens the arch downwards (legs below P).
Bytes ArchFrame(int top, int leg, bool down) {
  Bytes frame(kSize * kSize, 0);
  frame[top * kSize + 48] = kLabelRidge;
  for (int k = 1; k <= leg; ++k) {
    const int y = down ? top + k : top - k;
    const std::uint8_t label = k == leg ? kLabelEnding : kLabelRidge;
    frame[y * kSize + 48 - k] = label;
    frame[y * kSize + 48 + k] = label;
  }
  return frame;
}

struct Reference {
  int result, x, y;
};

// The arch's block (6, 3) or (6, 8) as the only candidate, sampled at the arch top.
Reference FromArch(const Bytes& frame, int top, const Bytes& mask) {
  ReferenceBlocks blocks(12 * 12);
  ReferenceBlock& b = blocks[(top / 8) * 12 + 6];
  b.Flag = kBlockCandidate;
  b.SampleX = 48;
  b.SampleY = top;
  Reference r{};
  r.result = ReferenceFromBlocks(kSize, kSize, frame.data(), mask.data(), &r.y, &r.x, blocks);
  return r;
}

TEST(LocateReferencePoint, TheCoreWhenThereIsOne) {
  const ExtractionGeometry g = MakeExtractionGeometry(300, 304, 400);
  ASSERT_EQ(g.PadX, 6);
  ASSERT_EQ(g.PadY, 8);
  SingularPoints points;
  points.CoreX = 120;
  points.CoreY = 160;
  std::int32_t x = 0, y = 0;
  EXPECT_EQ(LocateReferencePoint(g, nullptr, nullptr, nullptr, points, &y, &x), 0);
  EXPECT_EQ(x, 114);
  EXPECT_EQ(y, 152);
}

TEST(LocateReferencePoint, NoCoreAndNoForegroundFails) {
  const ExtractionGeometry g = MakeExtractionGeometry(80, 80, 400);
  const Bytes frame(g.PaddedWidth * g.PaddedHeight, 0), sectors(g.BlockColumns * g.BlockRows, 2);
  const Bytes mask(g.HalfWidth() * g.HalfHeight(), 1);
  std::int32_t x = 0, y = 0;
  EXPECT_EQ(LocateReferencePoint(g, frame.data(), mask.data(), sectors.data(), SingularPoints{}, &y, &x), -1);
}

TEST(ReferenceFromBlocks, ArchTracesDecide) {
  const Bytes foreground(48 * 48, 0);  // centroid (47, 47)
  struct Case {
    const char* what;
    int top, leg;
    bool down;
    int x, y;
  } cases[] = {
      {"an arch opening downwards is the reference", 30, 22, true, 48, 30},
      {"a trace ending after 12 steps rejects the block", 30, 13, true, 47, 47},
      {"both ends above the sample point: not scored", 66, 22, false, 47, 47},
  };
  for (const Case& c : cases) {
    const Reference r = FromArch(ArchFrame(c.top, c.leg, c.down), c.top, foreground);
    EXPECT_EQ(r.result, 0) << c.what;
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.y, c.y) << c.what;
  }
}

TEST(ReferenceFromBlocks, AllBlocksAtTheCentroidScoreNothing) {
  // One foreground mask pixel, at the arch block's corner: every distance is 0, so the
  // score (relative to the farthest block) has nothing to weigh by.
  Bytes mask(48 * 48, 1);
  mask[12 * 48 + 24] = 0;
  const Reference r = FromArch(ArchFrame(30, 22, true), 30, mask);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.x, 48);
  EXPECT_EQ(r.y, 24);
}

// Arches opening downwards drawn into a larger frame, each its own candidate block.
TEST(ReferenceFromBlocks, SupportedArchesWinOverALonelyOne) {
  constexpr int side = 192, columns = side / 8;
  const std::vector<std::pair<int, int>> cluster = {{100, 30}, {100, 38}, {100, 46}};
  const std::pair<int, int> lonely = {40, 100};
  for (bool withCluster : {true, false}) {
    Bytes frame(side * side, 0);
    ReferenceBlocks blocks(columns * columns);
    auto arch = [&](int px, int py) {
      frame[py * side + px] = kLabelRidge;
      for (int k = 1; k <= 22; ++k) {
        const std::uint8_t label = k == 22 ? kLabelEnding : kLabelRidge;
        frame[(py + k) * side + px - k] = label;
        frame[(py + k) * side + px + k] = label;
      }
      ReferenceBlock& b = blocks[(py / 8) * columns + px / 8];
      b.Flag = kBlockCandidate;
      b.SampleX = px;
      b.SampleY = py;
    };
    arch(lonely.first, lonely.second);
    if (withCluster)
      for (auto [x, y] : cluster) arch(x, y);
    const Bytes mask((side / 2) * (side / 2), 0);
    std::int32_t x = 0, y = 0;
    ASSERT_EQ(ReferenceFromBlocks(side, side, frame.data(), mask.data(), &y, &x, blocks), 0);
    if (withCluster) {
      EXPECT_EQ(x, 100) << "a block with two other candidates around it wins";
      EXPECT_TRUE(y == 30 || y == 38 || y == 46) << y;
    } else {
      EXPECT_EQ(x, lonely.first) << "the lonely arch is the fallback";
      EXPECT_EQ(y, lonely.second);
    }
  }
}

TEST(SampleSkeletonBlocks, FewRidgePixelsRejectAndTheMedianPixelSamples) {
  Bytes frame(kSize * kSize, 0);
  // Block (2, 2): three ridge pixels. Block (4, 2): five, in columns 33, 34, 36.
  for (int y : {17, 18, 19}) frame[y * kSize + 20] = kLabelRidge;
  for (auto [x, y] : {std::pair{33, 20}, {33, 17}, {34, 22}, {36, 16}, {36, 23}}) frame[y * kSize + x] = kLabelRidge;
  frame[16 * kSize + 32] = kLabelEnding;  // not a ridge pixel
  ReferenceBlocks blocks(12 * 12);
  blocks[2 * 12 + 2].Flag = kBlockCandidate;
  blocks[2 * 12 + 4].Flag = kBlockCandidate;
  SampleSkeletonBlocks(kSize, kSize, frame.data(), blocks);
  EXPECT_EQ(blocks[2 * 12 + 2].Flag, kBlockRejected);
  EXPECT_EQ(blocks[2 * 12 + 4].Flag, kBlockCandidate);
  EXPECT_EQ(blocks[2 * 12 + 4].SampleX, 34);  // third of five, column by column
  EXPECT_EQ(blocks[2 * 12 + 4].SampleY, 22);
}

TEST(MarkDirectionChanges, FlowChangesInTheForegroundMakeCandidates) {
  Bytes sectors(12 * 12, 2);
  sectors[5 * 12 + 5] = 5;  // its neighbours see a change too
  Bytes mask(48 * 48, 0);
  mask[(4 * 5) * 48 + 4 * 6] = 1;  // block (6, 5) lies outside the foreground
  ReferenceBlocks blocks(12 * 12);
  MarkDirectionChanges(kSize, kSize, mask.data(), sectors.data(), blocks);
  EXPECT_EQ(blocks[5 * 12 + 5].Flag, kBlockCandidate);
  EXPECT_EQ(blocks[4 * 12 + 4].Flag, kBlockCandidate);
  EXPECT_EQ(blocks[5 * 12 + 6].Flag, kBlockNotCandidate) << "outside the foreground";
  EXPECT_EQ(blocks[8 * 12 + 8].Flag, kBlockNotCandidate) << "uniform flow";
  EXPECT_EQ(blocks[0].Flag, kBlockNotCandidate) << "outer ring";
}

}  // namespace
}  // namespace vexa::algorithm
