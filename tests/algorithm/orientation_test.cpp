// Ridge orientation field on synthetic ridges of known direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "algorithm/extract/orientation.h"
#include "algorithm/synthetic_ridges.h"

namespace vexa::algorithm {
namespace {

using Image = std::vector<std::uint8_t>;

// Distance between two orientation codes on the 120-code half turn.
int CodeDistance(int a, int b) {
  // A ridge direction repeats after 180 degrees, which is 120 codes of 1.5 degrees, so the
  // distance wraps. Codes 119 and 1 differ by 118 and are 2 apart.
  const int d = std::abs(a - b) % 120;
  return std::min(d, 120 - d);
}

TEST(ComputePixelOrientation, FollowsTheRidgeDirection) {
  const int w = 64, h = 64;
  for (double degrees : {0.0, 22.5, 30.0, 45.0, 60.0, 90.0, 100.5, 135.0, 170.0, 178.5}) {
    Image image = test::MakeRidgeImage(w, h, {8.0, degrees, 0.0});
    Image orientation(w * h, 0);
    // The image buffer is both input and output: after the call it holds the reliability, where
    // lower means more reliable. The check on image below therefore no longer sees ridges.
    ComputePixelOrientation(w, h, image.data(), orientation.data(), nullptr);
    // One code is 1.5 degrees, so 178.5 degrees becomes code 119 and 170 becomes 113.
    const int expected = static_cast<int>(std::lround(degrees / 1.5)) % 120;
    // Four difference directions interpolate well on the axes and diagonals and
    // within 6 degrees between them.
    const bool onAxisOrDiagonal = std::fmod(degrees, 45.0) == 0.0;
    const int tolerance = onAxisOrDiagonal ? 1 : 4;
    // The samples stay 16 pixels from the border, so a 13 x 13 window, which reaches 6 pixels out,
    // is never clipped.
    for (int y = 16; y < 48; y += 7)
      for (int x = 16; x < 48; x += 7) {
        const std::uint8_t code = orientation[y * w + x];
        ASSERT_LT(code, 120) << degrees;
        EXPECT_LE(CodeDistance(code, expected), tolerance) << degrees << " at " << x << "," << y;
        EXPECT_LT(image[y * w + x], 205) << "reliability at " << degrees;
      }
  }
}

TEST(ComputePixelOrientation, FlatWindowHasNoOrientation) {
  const int w = 20, h = 20;
  // The orientation starts as 0, which is a valid code, so the expected value has to be written at
  // each pixel, the border included.
  Image image(w * h, 90), orientation(w * h, 0);
  ComputePixelOrientation(w, h, image.data(), orientation.data(), nullptr);
  for (int i = 0; i < w * h; ++i) {
    ASSERT_EQ(orientation[i], kNoOrientation);
    ASSERT_EQ(image[i], kUnreliableLevel);
  }
}

TEST(ComputePixelOrientation, WeakContrastGivesCodeButNoReliability) {
  const int w = 40, h = 40;
  Image image(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image[y * w + x] = static_cast<std::uint8_t>(100 + ((x / 3) % 2));  // sums far below 3718
  Image orientation(w * h, 0);
  ComputePixelOrientation(w, h, image.data(), orientation.data(), nullptr);
  // The stripes run vertically, which is 90 degrees or code 60. The code is still found at a
  // contrast of one grey level; only the reliability is withheld.
  EXPECT_LE(CodeDistance(orientation[20 * w + 20], 60), 3);
  EXPECT_EQ(image[20 * w + 20], kUnreliableLevel);
}

TEST(ComputePixelOrientation, MaskMarksBackgroundAndKeepsEarlierMarks) {
  const int w = 48, h = 48;
  Image image = test::MakeRidgeImage(w, h, {8.0, 45.0, 0.0});
  Image mask(w * h, 0);
  mask[24 * w + 24] = 1;
  Image orientation(w * h, 0);
  // With a mask the orientation buffer is also input: this mark is set at a pixel the mask leaves
  // clear and must survive the new code.
  orientation[10 * w + 30] = kUnreliableBit;
  ComputePixelOrientation(w, h, image.data(), orientation.data(), mask.data());
  EXPECT_NE(orientation[24 * w + 24] & kUnreliableBit, 0);
  EXPECT_NE(orientation[10 * w + 30] & kUnreliableBit, 0);
  // The mark shares the byte with the code, so it is masked off first. 45 degrees is code 30.
  EXPECT_LE(CodeDistance(orientation[24 * w + 24] & 0x7F, 30), 3);  // the window still sees the ridges
  // A pixel with neither a mask entry nor an earlier mark stays clear, so the two checks above
  // cannot pass by marking everything.
  EXPECT_EQ(orientation[30 * w + 20] & kUnreliableBit, 0);
}

TEST(MarkUnreliableOrientation, CountsReliablePixelsAgainstHalfTheWindow) {
  const int w = 9, h = 9, r = 4;  // 81-pixel window, limit 40
  for (int reliable : {40, 41}) {
    Image reliability(w * h, 255), orientation(w * h, 5);
    // The window of the centre pixel covers the whole 9 x 9 image, so only the number of reliable
    // pixels matters, not where they lie. A level of 204 counts as reliable, 255 does not.
    for (int i = 0; i < reliable; ++i) reliability[i] = 204;
    MarkUnreliableOrientation(reliability.data(), w, h, orientation.data(), r);
    // Half of 81 rounds down to 40, and the count must exceed it: 40 sets the mark and 41 leaves
    // the code as it was.
    EXPECT_EQ(orientation[4 * w + 4], reliable == 40 ? (5 | kUnreliableBit) : 5) << reliable;
  }
}

TEST(ComputeBlockOrientation, OuterRingAndUnreliableBlocks) {
  const int bw = 6, bh = 5, hw = 4 * bw, hh = 4 * bh;
  Image orientation(hw * hh, 60);  // vertical everywhere
  // A block is 4 half-resolution pixels wide. Block (1, 1) covers 4..7 and its window 2..9, two
  // pixels more on each side.
  for (int y = 2; y < 10; ++y)     // the window of block (1, 1): all unreliable
    for (int x = 2; x < 10; ++x) orientation[y * hw + x] = 60 | kUnreliableBit;
  Image blocks(bw * bh, 0);
  ComputeBlockOrientation(hw, hh, bw, bh, orientation.data(), blocks.data());
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx) {
      const std::uint8_t b = blocks[by * bw + bx];
      if (bx == 0 || by == 0 || bx == bw - 1 || by == bh - 1) {
        EXPECT_EQ(b, kNoBlockValue);
      }
    }
  EXPECT_EQ(blocks[1 * bw + 1], 0 | kUnreliableBit);  // no vector left: code 0, unreliable
  // The window of block (3, 2) starts at x = 10, just past the marked area, so it averages nothing
  // but 60.
  EXPECT_EQ(blocks[2 * bw + 3], 60);
}

TEST(SmoothBlockDirections, IsolatedBlockTurnsTowardsItsNeighbours) {
  const int bw = 5, bh = 5;
  Image blocks(bw * bh, 30);
  // Codes 30 and 90 are 90 degrees apart, the largest possible difference. The block turns to its
  // neighbours' direction but keeps its unreliable mark.
  blocks[2 * bw + 2] = 90 | kUnreliableBit;
  SmoothBlockDirections(blocks.data(), bw, bh);
  const std::uint8_t centre = blocks[2 * bw + 2];
  EXPECT_NE(centre & kUnreliableBit, 0);
  EXPECT_LE(CodeDistance(centre & 0x7F, 30), 2);
  EXPECT_EQ(blocks[0], 30);
}

TEST(OrientationToVectors, DoubledAngleAndNoOrientation) {
  // The vector uses the doubled angle, 3 degrees per code, scaled by 8192. Code 30 becomes 90
  // degrees, a pure sine, and code 60 becomes 180 degrees, a cosine of -8192. The unreliable mark
  // does not change the vector, while codes from 120 up, here 125 and 127, give zero.
  const std::uint8_t codes[] = {0, 30, 60, 127, 60 | kUnreliableBit, 125};
  std::int32_t c[6], s[6];
  OrientationToVectors(6, c, s, codes);
  EXPECT_EQ(c[0], 8192);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 8192);
  EXPECT_EQ(c[2], -8192);
  EXPECT_EQ(c[3], 0);
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(c[4], -8192);
  EXPECT_EQ(c[5], 0);  // no direction: no vector
}

}  // namespace
}  // namespace vexa::algorithm

#include "algorithm/extract/orientation_sums.h"

namespace vexa::algorithm {
namespace {

// The branch-free row form gives the bytes of the rule as it reads, over random sums
// of every size a 13 x 13 window reaches and over near-equal sums (flat, weak and
// tied windows, where every choice of the rule is close).
TEST(OrientationFromSumRow, EqualsTheRuleWindowByWindow) {
  constexpr std::int32_t kMaxSum = 13 * 13 * 510;
  constexpr int kCount = 4096;
  std::vector<std::int32_t> s0(kCount), s1(kCount), s2(kCount), s3(kCount);
  std::vector<std::uint8_t> codes(kCount), reliabilities(kCount);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&](std::int32_t limit) {
    // The multiplication wraps in unsigned arithmetic, which is well defined. The shift keeps the
    // upper 31 bits, as the low bits of such a generator repeat quickly, and the result lies in
    // 0..limit inclusive. The fixed start value makes a failure repeatable.
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::int32_t>((state >> 33) % static_cast<std::uint64_t>(limit + 1));
  };
  for (int round = 0; round < 200; ++round) {
    for (int i = 0; i < kCount; ++i) {
      if (round == 0) {  // every mix of empty and full sums: the largest quotients
        s0[i] = (i & 1) != 0 ? kMaxSum : i % 7, s1[i] = (i & 2) != 0 ? kMaxSum : i % 5;
        s2[i] = (i & 4) != 0 ? kMaxSum : i % 3, s3[i] = (i & 8) != 0 ? kMaxSum - i % 11 : 0;
        continue;
      }
      const int kind = i % 4;
      const std::int32_t scale = kind == 0 ? kMaxSum : kind == 1 ? 6000 : kind == 2 ? 40 : 3;
      // Kinds 2 and 3 put four nearly equal sums on a shared random base. The base stops at
      // kMaxSum - scale, so base plus offset never exceeds the largest sum a window can reach.
      const std::int32_t base = kind >= 2 ? next(kMaxSum - scale) : 0;
      s0[i] = base + next(scale), s1[i] = base + next(scale), s2[i] = base + next(scale), s3[i] = base + next(scale);
    }
    OrientationFromSumRow(kCount, s0.data(), s1.data(), s2.data(), s3.data(), codes.data(), reliabilities.data());
    for (int i = 0; i < kCount; ++i) {
      // The single-window function serves as the yardstick, and the four sums in the message are
      // enough to replay a failing window.
      const PixelOrientation one = OrientationFromSums(s0[i], s1[i], s2[i], s3[i]);
      ASSERT_EQ(codes[i], one.code) << s0[i] << " " << s1[i] << " " << s2[i] << " " << s3[i];
      ASSERT_EQ(reliabilities[i], one.reliability) << s0[i] << " " << s1[i] << " " << s2[i] << " " << s3[i];
    }
  }
}

}  // namespace
}  // namespace vexa::algorithm
