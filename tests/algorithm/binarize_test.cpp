/*
 * Checks ridge binarisation from its constant tables up to the whole pipeline. The kernels and
 * thresholds are held to checksums, reference files and symmetry rules; the oriented filter and
 * the majority vote are then compared with slow per-pixel versions written here, and the combined
 * step is run on synthetic ridges. The functions under test overwrite the grey frame in place, so
 * each expected result is computed before the call. Random inputs use fixed seeds, so a failure
 * repeats.
 */
#include "algorithm/extract/binarize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/binarize_kernels.h"
#include "algorithm/extract/ridge_period.h"
#include "algorithm/reference_tables.h"
#include "algorithm/synthetic_ridges.h"

namespace vexa::algorithm {
namespace {

std::vector<std::int32_t> KernelValues(const BinarizeKernel& k) {
  std::vector<std::int32_t> values;
  // Row by row from the top left, dy outermost. The checksums and the reference files depend on
  // this order.
  for (int dy = -k.radius; dy <= k.radius; ++dy)
    for (int dx = -k.radius; dx <= k.radius; ++dx) values.push_back(k.at(dx, dy));
  return values;
}

std::int32_t KernelSum(const BinarizeKernel& k) {
  std::int32_t sum = 0;
  for (std::int32_t v : KernelValues(k)) sum += v;
  return sum;
}

TEST(BinarizeKernels, GivenKernelsAndThresholdsMatchTheReference) {
  const char* names[3] = {"BinarizeKernelSector0_9x9.csv", "BinarizeKernelSector0_7x7.csv",
                          "BinarizeKernelSector0_5x5.csv"};
  // Indexed by window class like the names above, so both arrays must follow the class order 9x9,
  // 7x7, 5x5.
  const std::uint32_t crcs[3] = {0x5AA6C48Fu, 0xE2C90794u, 0x2459DF86u};
  std::vector<std::int32_t> thresholds;
  for (int c = 0; c < kBinarizeClasses; ++c) {
    EXPECT_EQ(test::Crc32OfInts(KernelValues(kBinarizeKernels[c][0])), crcs[c]);
    for (int s = 0; s < kBinarizeSectors; ++s) thresholds.push_back(kBinarizeThresholds[c][s]);
  }
  EXPECT_EQ(test::Crc32OfInts(thresholds), 0x13DEEA79u);
  VEXA_REQUIRE_SHARED("reference/tables/BinarizeThresholds.csv");
  for (int c = 0; c < kBinarizeClasses; ++c)
    EXPECT_EQ(KernelValues(kBinarizeKernels[c][0]), test::ReadReferenceCsv(names[c])) << names[c];
  EXPECT_EQ(thresholds, test::ReadReferenceCsv("BinarizeThresholds.csv"));
}

TEST(BinarizeKernels, DesignedKernelsKeepTheStatedShape) {
  const std::int32_t sums[3][8] = {
      {-6, -18, -14, -18, -4, -18, -14, -18}, {-4, 2, -10, 2, -4, 2, -10, 2}, {-2, 0, -6, 0, -2, 0, -6, 0}};
  for (int c = 0; c < kBinarizeClasses; ++c) {
    const auto& k = kBinarizeKernels[c];
    const int r = BinarizeRadius(c);
    const int n = BinarizeWindowArea(c);
    int fromTranspose = 0;
    for (int s = 0; s < kBinarizeSectors; ++s) {
      EXPECT_EQ(k[s].at(0, 0), 100);
      EXPECT_EQ(KernelSum(k[s]), sums[c][s]) << c << "/" << s;
      // A threshold is the window area times the kernel sum: 81 * -6 = -486 for 9x9 sector 0. The
      // 5x5 kernel of sector 4 is the exception, with -25 where the product would be 25 * -2 =
      // -50.
      const std::int32_t threshold = (c == kWindow5x5 && s == 4) ? -25 : n * sums[c][s];
      EXPECT_EQ(kBinarizeThresholds[c][s], threshold);
      // Along the band the weights stay above those across it.
      const double a = s * 22.5 * 3.14159265358979323846 / 180.0;
      // The rounded end point of the sector's direction on the window. For sector 2 of a radius 4
      // window, 4 * cos 45 = 2.83 rounds to 3, so (3, 3) lies on the band and its quarter turn
      // (-3, 3) lies across it.
      const int ax = static_cast<int>(std::lround(r * std::cos(a)));
      const int ay = static_cast<int>(std::lround(r * std::sin(a)));
      EXPECT_GT(k[s].at(ax, ay), 0) << c << "/" << s;
      EXPECT_LT(k[s].at(-ay, ax), 0) << c << "/" << s;
    }
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        for (int s = 0; s < kBinarizeSectors; ++s) {
          const bool pointSymmetric = !(c == kWindow9x9 && s == 4);
          EXPECT_TRUE(!pointSymmetric || k[s].at(dx, dy) == k[s].at(-dx, -dy)) << c << "/" << s;
        }
        // Sectors 3, 5 and 7 are the transpose, quarter turn and mirror image of sector 1, and
        // sector 6 mirrors sector 2. An edit to sector 1 or 2 must therefore be carried to its
        // images, which is also why their sums agree in the table above.
        EXPECT_EQ(k[3].at(dx, dy), k[1].at(dy, dx));
        EXPECT_EQ(k[5].at(dx, dy), k[1].at(dy, -dx));
        EXPECT_EQ(k[7].at(dx, dy), k[1].at(-dx, dy));
        EXPECT_EQ(k[6].at(dx, dy), k[2].at(-dx, dy));
        EXPECT_EQ(k[2].at(dx, dy), k[2].at(dy, dx));
        // Sector 4 is sector 0 transposed, except in the 9x9 class, where four cells differ by
        // one. The sums -4 and -6 differ by 2, so three of those cells are higher and one is
        // lower.
        const int difference = k[4].at(dx, dy) - k[0].at(dy, dx);
        if (c != kWindow9x9) {
          EXPECT_EQ(difference, 0);
        }
        EXPECT_LE(std::abs(difference), 1);
        fromTranspose += difference != 0;
      }
    EXPECT_EQ(fromTranspose, c == kWindow9x9 ? 4 : 0);
  }
  // The designed weights are frozen.
  const std::uint32_t pinned[3] = {0xC839EDADu, 0x7F3FE262u, 0x4085B56Au};
  // The kernels are joined in sector order, so swapping two different sectors changes the checksum
  // as well as editing a weight does.
  for (int c = 0; c < kBinarizeClasses; ++c) {
    std::vector<std::int32_t> all;
    for (const auto& kernel : kBinarizeKernels[c])
      for (std::int32_t v : KernelValues(kernel)) all.push_back(v);
    EXPECT_EQ(test::Crc32OfInts(all), pinned[c]) << "class " << c;
  }
}

TEST(BinarizeRidges, WindowClassOfPeriod) {
  // The pairs sit on both sides of each switch: 35/36, 65/66 and 104/105. Note that the shortest
  // periods take the 7x7 window, not the 5x5 one.
  const std::pair<int, int> classes[] = {{0, kWindow7x7},   {35, kWindow7x7},  {36, kWindow5x5},  {65, kWindow5x5},
                                         {66, kWindow7x7},  {104, kWindow7x7}, {105, kWindow9x9}, {200, kWindow9x9},
                                         {252, kWindow9x9}, {255, kWindow9x9}};
  for (auto [period, windowClass] : classes)
    EXPECT_EQ(WindowClassOfPeriod(static_cast<std::uint8_t>(period)), windowClass) << period;
}

struct Maps {
  int width;
  int height;
  std::vector<std::uint8_t> frame;
  std::vector<std::uint8_t> orientation;
  std::vector<std::uint8_t> periods;
};

Maps UniformMaps(int width, int height, std::uint8_t grey, std::uint8_t code, std::uint8_t period) {
  // One orientation byte covers 2x2 pixels and one period byte 8x8 pixels. For odd sizes the
  // counts still cover the cells addressed: 45x37 gives 416 orientation bytes, while 22 * 18 = 396
  // are indexed.
  return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), grey),
          std::vector<std::uint8_t>(static_cast<std::size_t>(width * height / 4), code),
          std::vector<std::uint8_t>(static_cast<std::size_t>(width * height / 64), period)};
}

TEST(OrientedBinarize, UniformGreyMeetsEachThresholdAsStated) {
  // On a uniform grey g the response is g times the kernel sum: negative sums mark ridge
  // from g = N (13 for the 5x5 vertical kernel), sum 0 always, sum 2 up to g = 49.
  const std::uint8_t periodOfClass[3] = {150, 80, 50};
  // The greys straddle every switching point: 13 for the special threshold, 25, 49 and 81 for the
  // window areas, and 50 as the first grey past the limit of the positive sums.
  for (int c = 0; c < kBinarizeClasses; ++c)
    for (int s = 0; s < kBinarizeSectors; ++s)
      for (int g : {0, 12, 13, 24, 25, 48, 49, 50, 80, 81, 255}) {
        // Orientation codes step by 1.5 degrees, so s * 15 is s * 22.5 degrees, the direction of
        // sector s.
        Maps m = UniformMaps(32, 32, static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(s * 15), periodOfClass[c]);
        ASSERT_TRUE(OrientedBinarize(m.width, m.height, m.frame.data(), m.orientation.data(), m.periods.data()));
        const std::int32_t sum = KernelSum(kBinarizeKernels[c][s]);
        // Dividing g * sum <= area * sum by a negative sum turns the comparison round, giving g >=
        // area. In 9x9 sector 0, grey 81 gives -486, which meets the threshold, while grey 80
        // gives -480 and does not.
        bool ridge = false;
        if (sum == 0)
          ridge = true;
        else if (sum > 0)
          ridge = g <= 49;
        else if (c == kWindow5x5 && s == 4)
          ridge = g >= 13;
        else
          ridge = g >= BinarizeWindowArea(c);
        EXPECT_EQ(m.frame[16 * 32 + 16], ridge ? kRidgePixel : kBackgroundPixel)
            << "class " << c << " sector " << s << " grey " << g;
      }
}

// Random grey frame, orientation codes below `codes` and period bytes.
Maps RandomMaps(int width, int height, std::mt19937& random, unsigned codes) {
  Maps m = UniformMaps(width, height, 0, 0, 0);
  for (auto& v : m.frame) v = static_cast<std::uint8_t>(random() & 0xFF);
  for (auto& v : m.orientation) v = static_cast<std::uint8_t>(random() % codes);
  for (auto& v : m.periods) v = static_cast<std::uint8_t>(random() & 0xFF);
  return m;
}

// The filter computed directly, one pixel at a time, from a copy of the grey frame.
std::vector<std::uint8_t> DirectBinarize(const Maps& m) {
  // Starting from a copy matters for the margins: the top and bottom eight rows keep their grey
  // values, while the rows between them get zeros in their eight outer columns on each side.
  std::vector<std::uint8_t> out = m.frame;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const bool inside = y >= 8 && y < m.height - 8 && x >= 8 && x < m.width - 8;
      if (!inside) {
        if (y >= 8 && y < m.height - 8) out[y * m.width + x] = 0;
        continue;
      }
      const int code = m.orientation[(y / 2) * (m.width / 2) + x / 2];
      // Code 120 is still filtered; anything above it is not, including every code with bit 7 set.
      if (code > 120) {
        out[y * m.width + x] = kBackgroundPixel;
        continue;
      }
      const int s = SectorOfOrientation(static_cast<std::uint8_t>(code));
      const int c = WindowClassOfPeriod(m.periods[(y / 8) * (m.width / 8) + x / 8]);
      const BinarizeKernel& k = kBinarizeKernels[c][s];
      std::int32_t response = 0;
      // Reads the untouched grey frame and never out, so pixels already decided do not influence
      // their neighbours. The eight-pixel margin exceeds the largest radius, so the window stays
      // inside the frame.
      for (int dy = -k.radius; dy <= k.radius; ++dy)
        for (int dx = -k.radius; dx <= k.radius; ++dx) response += k.at(dx, dy) * m.frame[(y + dy) * m.width + x + dx];
      // Ridges are dark, so a low response marks one. Equality counts as ridge, which is why a
      // zero-sum kernel marks any uniform grey.
      out[y * m.width + x] = response <= kBinarizeThresholds[c][s] ? kRidgePixel : kBackgroundPixel;
    }
  return out;
}

TEST(OrientedBinarize, EqualsTheDirectFilterOnRandomMaps) {
  std::mt19937 random(7);
  for (auto [w, h] : {std::pair{40, 40}, {64, 24}, {24, 64}, {96, 72}, {45, 37}}) {
    // Codes run to 139, so those from 121 up exercise the unfiltered branch too.
    Maps m = RandomMaps(w, h, random, 140);
    const auto expected = DirectBinarize(m);
    ASSERT_TRUE(OrientedBinarize(w, h, m.frame.data(), m.orientation.data(), m.periods.data()));
    EXPECT_EQ(m.frame, expected) << w << "x" << h;
  }
}

TEST(MajorityClean, KeepsPixelsWithFiveRidgeVotes) {
  // 3x3 patterns around the centre of a 5x5 background frame (1 = ridge).
  struct Case {
    const char* what;
    int pattern[9];
    std::uint8_t centre;
  };
  // The centre votes as well: the last case has four ridge neighbours plus itself, which makes
  // five.
  const Case cases[] = {
      {"lone ridge pixel", {0, 0, 0, 0, 1, 0, 0, 0, 0}, kBackgroundPixel},
      {"background with five ridge neighbours", {1, 1, 1, 1, 0, 1, 0, 0, 0}, kRidgePixel},
      {"background with four ridge neighbours", {1, 1, 1, 1, 0, 0, 0, 0, 0}, kBackgroundPixel},
      {"ridge with four ridge neighbours", {1, 1, 0, 1, 1, 0, 0, 0, 1}, kRidgePixel},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> frame(25, kBackgroundPixel);
    // Pattern cell i lands one row and one column in from the frame's edge; cell 4 goes to 2 * 5 +
    // 2 = 12, the pixel checked below.
    for (int i = 0; i < 9; ++i)
      if (c.pattern[i]) frame[(1 + i / 3) * 5 + 1 + i % 3] = kRidgePixel;
    ASSERT_TRUE(MajorityClean(5, 5, frame.data()));
    EXPECT_EQ(frame[12], c.centre) << c.what;
  }
}

TEST(MajorityClean, EqualsTheDirectVoteOnRandomFrames) {
  std::mt19937 random(5);
  for (auto [w, h] : {std::pair{3, 3}, {5, 5}, {23, 9}, {40, 17}, {64, 8}}) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(w * h));
    // A third of the pixels take any byte value, so the comparison covers the sum rule itself and
    // not just a count of two values.
    for (auto& v : frame) v = (random() % 3 == 0) ? static_cast<std::uint8_t>(random() & 0xFF) : (random() & 1) * 200;
    std::vector<std::uint8_t> expected = frame;
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) sum += frame[(y + dy) * w + x + dx];
        // In a neighbourhood of 0 and 200, four bright pixels sum to 800 and give ridge, while
        // five sum to 1000 and give background.
        expected[y * w + x] = sum < 909 ? kRidgePixel : kBackgroundPixel;
      }
    ASSERT_TRUE(MajorityClean(w, h, frame.data()));
    EXPECT_EQ(frame, expected) << w << "x" << h;
  }
}

TEST(BinarizeRidges, LeavesTwoValuesAndABackgroundBorder) {
  std::mt19937 random(11);
  // At 8x8 and 16x16 the border covers the whole frame; 17x19 leaves an interior of one column by
  // three rows.
  for (auto [w, h] : {std::pair{8, 8}, {16, 16}, {17, 19}, {24, 24}, {56, 40}}) {
    Maps m = RandomMaps(w, h, random, 121);
    ASSERT_TRUE(BinarizeRidges(w, h, m.frame.data(), m.orientation.data(), m.periods.data()));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint8_t v = m.frame[y * w + x];
        EXPECT_TRUE(v == kRidgePixel || v == kBackgroundPixel);
        // The whole border must be background here, unlike after OrientedBinarize alone, which
        // leaves grey rows at the top and bottom.
        if (x < 8 || y < 8 || x >= w - 8 || y >= h - 8) {
          EXPECT_EQ(v, kBackgroundPixel) << x << "," << y;
        }
      }
  }
  // Orientation 127 or an unreliable code (bit 7) is not filtered: background.
  for (std::uint8_t code : {std::uint8_t{127}, std::uint8_t{0x80 | 30}}) {
    // Grey 255 makes the skip visible: if bit 7 were just masked off, code 30 would select sector
    // 2 of the 7x7 class, whose sum of -10 would mark this frame as ridge.
    Maps m = UniformMaps(40, 40, 255, code, 80);
    ASSERT_TRUE(OrientedBinarize(40, 40, m.frame.data(), m.orientation.data(), m.periods.data()));
    m.frame[0] = 0;
    for (int y = 8; y < 32; ++y)
      for (int x = 8; x < 32; ++x) EXPECT_EQ(m.frame[y * 40 + x], kBackgroundPixel);
  }
}

TEST(BinarizeRidges, SeparatesSyntheticRidgesFromValleys) {
  constexpr int kWidth = 96;
  constexpr int kHeight = 96;
  for (double period : {6.0, 9.0, 12.0}) {
    for (double angle : {0.0, 10.0, 22.5, 45.0, 60.0, 90.0, 100.0, 135.0, 157.5, 170.0}) {
      const test::RidgePattern pattern{period, angle, 0.4};
      Maps m{kWidth, kHeight, test::MakeRidgeImage(kWidth, kHeight, pattern), {}, {}};
      // Rounds to the nearest 1.5 degree step: 10 degrees becomes code 7, which is 10.5 degrees.
      // The modulo would map 180 degrees back to 0, the same ridge direction.
      const int code = static_cast<int>(std::lround(angle / 1.5)) % 120;
      m.orientation.assign(kWidth * kHeight / 4, static_cast<std::uint8_t>(code));
      std::vector<std::uint8_t> sectors(kWidth * kHeight / 64, SectorOfOrientation(static_cast<std::uint8_t>(code)));
      m.periods.assign(sectors.size(), 0);
      // Must run before BinarizeRidges, which needs the periods and overwrites the grey values
      // they are estimated from.
      ASSERT_TRUE(EstimateRidgePeriod(kWidth, kHeight, m.frame.data(), sectors.data(), m.periods.data()));
      ASSERT_TRUE(BinarizeRidges(kWidth, kHeight, m.frame.data(), m.orientation.data(), m.periods.data()));
      int agree = 0;
      int total = 0;
      // Twelve pixels in, the count stays clear of the eight-pixel border, which is background
      // whatever the pattern. That leaves 72 * 72 = 5184 pixels, of which at least 4665 must
      // agree.
      for (int y = 12; y < kHeight - 12; ++y)
        for (int x = 12; x < kWidth - 12; ++x) {
          agree += (m.frame[y * kWidth + x] == kRidgePixel) == test::IsOnRidge(pattern, x, y);
          ++total;
        }
      EXPECT_GE(agree, total * 9 / 10) << "period " << period << " angle " << angle;
    }
  }
}

}  // namespace
}  // namespace vexa::algorithm
