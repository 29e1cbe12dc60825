/*
 * Checks ridge period measurement from the fixed tables up to the whole stage. The tables are
 * pinned by CRC and by the rule that generates them, then compared with reference CSVs. Hand-drawn
 * 24-sample profiles go through PeriodFromProfiles, whose period map FillPeriodMap then completes
 * in place. The last tests run EstimateRidgePeriod on synthetic ridge images with one given sector
 * per 8 x 8 block. Periods are integers in tenths of a pixel, so 80 means 8 pixels, and share the
 * map with special codes and with 0 for border or unusable blocks.
 */
#include "algorithm/extract/ridge_period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "algorithm/extract/ridge_period_tables.h"
#include "algorithm/reference_tables.h"
#include "algorithm/synthetic_ridges.h"

namespace vexa::algorithm {
namespace {

using Profile = std::array<std::uint8_t, kProfileSamples>;

// Flattens in sector, sample, point order. Both the CRC and the CSV comparison depend on this
// order, so changing the nesting breaks them even when the table is right.
std::vector<std::int32_t> GridPlane(const RidgeSamplingGrid::Plane& plane) {
  std::vector<std::int32_t> values;
  for (const auto& sector : plane)
    for (const auto& sample : sector)
      for (std::int8_t v : sample) values.push_back(v);
  return values;
}

TEST(RidgeSamplingGrid, MatchesReferenceAndIsPinned) {
  const auto dx = GridPlane(kRidgeSamplingGrid.dx);
  const auto dy = GridPlane(kRidgeSamplingGrid.dy);
  // The CRCs and the rule checks below need no shared file, so they guard the table on their own.
  EXPECT_EQ(test::Crc32OfInts(dx), 0x6FBDAB83u);
  EXPECT_EQ(test::Crc32OfInts(dy), 0xD67CE537u);

  // Values the rule states: sector 0 is the plain grid, sample 12 of sector 4 is listed.
  for (int k = 0; k < kProfileSamples; ++k)
    for (int j = 0; j < kPointsPerSample; ++j) {
      // Across a sample dx runs from -4 to 3, and along the profile dy runs from 12 down to -11,
      // so sample 12 is the one with dy 0.
      EXPECT_EQ(kRidgeSamplingGrid.dx[0][k][j], j - 4);
      EXPECT_EQ(kRidgeSamplingGrid.dy[0][k][j], 12 - k);
    }
  const std::array<int, 8> vertical12 = {-1, -1, -1, -1, 0, 0, 0, 0};
  for (int j = 0; j < kPointsPerSample; ++j) EXPECT_EQ(kRidgeSamplingGrid.dx[4][12][j], vertical12[j]);

  // ReadReferenceCsv gives an empty vector for a missing file, which would fail the comparisons
  // below, so the requirement has to come first.
  VEXA_REQUIRE_SHARED("reference/tables/RidgeSamplingGridDx.csv");
  EXPECT_EQ(dx, test::ReadReferenceCsv("RidgeSamplingGridDx.csv"));
  EXPECT_EQ(dy, test::ReadReferenceCsv("RidgeSamplingGridDy.csv"));
}

TEST(GaussianFillWeights, FollowTheirRuleAndArePinned) {
  std::vector<std::int32_t> values;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      // Offsets -3..3 map to indices 0..6. Pushing row by row gives the order that the CRC and the
      // CSV expect.
      const std::int32_t w = kGaussianFillWeights[dy + 3][dx + 3];
      values.push_back(w);
      // Rounded 1000 * exp(-r^2 / 2) / (2 pi): the centre gives 159, offset (1, 0) gives 96.5 and
      // so 97, and the corner (3, 3) gives 0.02 and so 0.
      EXPECT_EQ(w, std::lround(1000.0 * std::exp(-(dx * dx + dy * dy) / 2.0) / (2.0 * 3.14159265358979323846)))
          << dx << "," << dy;
    }
  EXPECT_EQ(test::Crc32OfInts(values), 0x1C870DF0u);
  VEXA_REQUIRE_SHARED("reference/tables/GaussianFillWeights.csv");
  EXPECT_EQ(values, test::ReadReferenceCsv("GaussianFillWeights.csv"));
}

// A profile through the control points (sample, value), linear in between; the first
// and last control points should sit at samples 0 and 23.
Profile ProfileThrough(std::vector<std::pair<int, int>> points) {
  Profile q{};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto [k0, v0] = points[i - 1];
    const auto [k1, v1] = points[i];
    // Both ends are included, so an inner control point is written twice with the same value.
    // Sample numbers must rise strictly, since two equal ones would divide by zero, and must stay
    // within the profile. Division truncates toward zero: from (0, 125) to (4, 50), sample 1 is
    // 125 - 75 / 4 = 125 - 18 = 107.
    for (int k = k0; k <= k1; ++k) q[k] = static_cast<std::uint8_t>(v0 + (v1 - v0) * (k - k0) / (k1 - k0));
  }
  return q;
}

// Working code of one block measured alone (its neighbours are unusable), so that only
// the block's own profile decides.
std::int32_t CodeOfLoneProfile(const Profile& q) {
  constexpr int kSide = 40;  // 5 x 5 blocks, the lone block in the middle
  // Block 12 is row 2, column 2 of the 5 x 5 grid, which keeps it off the border, where periods
  // stay 0.
  std::vector<std::uint8_t> sectors(25, kUnusableSector);
  sectors[12] = 0;
  std::vector<std::uint8_t> profiles(25 * kProfileSamples, 0);
  // Profiles lie block after block in row order, kProfileSamples bytes apiece.
  std::copy(q.begin(), q.end(), profiles.begin() + 12 * kProfileSamples);
  std::vector<std::int32_t> periods(25, 0);
  PeriodFromProfiles(kSide, kSide, sectors.data(), profiles.data(), periods.data());
  return periods[12];
}

// The expected code is either ten times the period in pixels or one of the kPeriod codes that tell
// why no period was accepted.
struct ProfileCase {
  const char* what;
  std::vector<std::pair<int, int>> points;
  std::int32_t code;
};

TEST(PeriodFromProfiles, MeasuresExtremaOfOneBlock) {
  // Many cases come in pairs, one on each side of a limit. Expected periods match the distance
  // between minima: at 4, 12 and 20 they are 8 apart, giving 80. With a single minimum and maximum
  // the distance counts twice, so 6 and 10 also give 80. For the tolerance cases look at the steps
  // between neighbouring extrema: 5, 5, 8 spreads by 3 and passes at 100, while 5, 5, 9 spreads by
  // 4 and fails.
  const std::vector<ProfileCase> cases = {
      {"three minima, two maxima", {{0, 125}, {4, 50}, {8, 200}, {12, 50}, {16, 200}, {20, 50}, {23, 106}}, 80},
      {"one minimum and one maximum", {{0, 150}, {6, 50}, {10, 200}, {23, 100}}, 80},
      {"minimum 2 after a minimum, maximum between",
       {{0, 150}, {6, 50}, {7, 100}, {8, 40}, {12, 200}, {16, 50}, {20, 200}, {23, 120}},
       kPeriodNone},
      {"minimum of 230 recorded", {{0, 240}, {4, 100}, {8, 250}, {12, 230}, {16, 250}, {20, 100}, {23, 160}}, 80},
      {"minimum of 231 dropped",
       {{0, 240}, {4, 100}, {8, 250}, {12, 231}, {16, 250}, {20, 100}, {23, 160}},
       kPeriodNone},
      {"maximum of 20 recorded", {{0, 10}, {4, 0}, {8, 20}, {12, 0}, {16, 60}, {20, 0}, {23, 30}}, 80},
      {"maximum of 19 dropped", {{0, 10}, {4, 0}, {8, 19}, {12, 0}, {16, 60}, {20, 0}, {23, 30}}, kPeriodNone},
      {"flat profile", {{0, 128}, {23, 128}}, kPeriodNone},
      {"spacing of 4 pixels", {{0, 150}, {2, 50}, {4, 200}, {6, 50}, {8, 200}, {23, 100}}, 40},
      {"spacing below 4 pixels", {{0, 150}, {2, 50}, {3, 200}, {5, 50}, {23, 200}}, kPeriodNone},
      {"one pair 11 apart gives 220", {{0, 150}, {5, 50}, {16, 200}, {23, 150}}, kPeriodNone},
      {"tolerance 4 above 110: 6, 10 pass", {{0, 100}, {2, 50}, {8, 200}, {18, 50}, {23, 100}}, 160},
      {"tolerance 4 above 110: 6, 11 fail", {{0, 100}, {2, 50}, {8, 200}, {19, 50}, {23, 100}}, kPeriodIrregular},
      {"tolerance 3 at 100: 5, 5, 8 pass", {{0, 100}, {2, 50}, {7, 200}, {12, 50}, {20, 200}, {23, 150}}, 100},
      {"tolerance 3 at 100: 5, 5, 9 fail",
       {{0, 100}, {2, 50}, {7, 200}, {12, 50}, {21, 200}, {23, 150}},
       kPeriodIrregular},
      {"tolerance 2 at 80: 4, 4, 6 pass", {{0, 100}, {4, 50}, {8, 200}, {12, 50}, {18, 200}, {23, 100}}, 80},
      {"tolerance 2 at 80: 4, 4, 7 fail",
       {{0, 100}, {4, 50}, {8, 200}, {12, 50}, {19, 200}, {23, 100}},
       kPeriodIrregular},
      {"contrast 15 at 80 met", {{0, 140}, {4, 100}, {8, 115}, {12, 100}, {16, 115}, {20, 100}, {23, 110}}, 80},
      {"contrast 15 at 80 missed",
       {{0, 140}, {4, 100}, {8, 114}, {12, 100}, {16, 114}, {20, 100}, {23, 110}},
       kPeriodLowContrast},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeOfLoneProfile(ProfileThrough(c.points)), c.code) << c.what;
}

TEST(PeriodFromProfiles, MarksAnOutlierAndTheFillReplacesIt) {
  // 7 x 7 blocks; every inner block measures 70, the centre 95.
  constexpr int kSide = 56;
  constexpr int kBlocks = 49;
  // Minima at 2, 9 and 16 are 7 samples apart, hence 70. In the next profile they sit at 2, 11 and
  // 21, which is 19 over two gaps, hence 95.
  const Profile seventy =
      ProfileThrough({{0, 100}, {2, 50}, {5, 200}, {9, 50}, {12, 200}, {16, 50}, {19, 200}, {23, 100}});
  const Profile ninetyFive = ProfileThrough({{0, 100}, {2, 50}, {6, 200}, {11, 50}, {16, 200}, {21, 50}, {23, 100}});
  // Both profiles must give a valid period alone; otherwise the outlier code below could not be
  // put down to the disagreement with the neighbours.
  ASSERT_EQ(CodeOfLoneProfile(seventy), 70);
  ASSERT_EQ(CodeOfLoneProfile(ninetyFive), 95);

  std::vector<std::uint8_t> sectors(kBlocks, 0);
  std::vector<std::uint8_t> profiles(kBlocks * kProfileSamples, 0);
  for (int i = 0; i < kBlocks; ++i) {
    // Index 24 is row 3, column 3, the centre of the 7 x 7 blocks.
    const Profile& q = (i == 24) ? ninetyFive : seventy;
    std::copy(q.begin(), q.end(), profiles.begin() + i * kProfileSamples);
  }
  std::vector<std::int32_t> periods(kBlocks, 0);
  PeriodFromProfiles(kSide, kSide, sectors.data(), profiles.data(), periods.data());
  EXPECT_EQ(periods[24], kPeriodOutlier);
  EXPECT_EQ(periods[8], 70);
  EXPECT_EQ(periods[0], 0);  // border

  ASSERT_TRUE(FillPeriodMap(kSide, kSide, periods.data()));
  // The usable neighbours all hold 70, so their weighted mean is 70 whatever the weights are.
  EXPECT_EQ(periods[24], 70);
}

TEST(FillPeriodMap, RowFillCarriesTheFirstPeriodAlongTheRow) {
  // One inner row of 10 blocks: a period at the first inner block only, an unusable
  // block (0) in the middle.
  constexpr int kBw = 12;
  std::vector<std::int32_t> periods(kBw * 3, 0);
  std::int32_t* row = periods.data() + kBw;
  row[1] = 80;
  for (int b = 2; b <= 10; ++b) row[b] = (b == 7) ? 0 : kPeriodNone;
  ASSERT_TRUE(FillPeriodMap(kBw * 8, 24, periods.data()));
  // The fill passes over block 7 without changing it and still reaches blocks 8 to 10. Blocks 5 to
  // 10 are more than three blocks from block 1, beyond the reach of a 7x7 window centred on them,
  // so the 80 must be carried along.
  for (int b = 1; b <= 10; ++b) EXPECT_EQ(row[b], b == 7 ? 0 : 80) << b;
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[11], 0);
}

TEST(FillPeriodMap, PositiveNeighboursOnlyAtZeroWeightsFillNothing) {
  // The only period of the 7x7 neighbourhood of block (1, 1) sits at offset (3, 3),
  // whose weight is 0: the block keeps its code instead of dividing by a zero sum.
  constexpr int kBw = 6;
  std::vector<std::int32_t> periods(kBw * kBw, 0);
  // Row 1 holds no period at all, so a fill along the row has nothing to carry either.
  periods[1 * kBw + 1] = kPeriodNone;
  periods[4 * kBw + 4] = 80;
  ASSERT_TRUE(FillPeriodMap(kBw * 8, kBw * 8, periods.data()));
  EXPECT_EQ(periods[1 * kBw + 1], kPeriodNone);
  EXPECT_EQ(periods[4 * kBw + 4], 80);
}

// A test image with one sector per whole 8 x 8 block. Leftover pixels at the right and bottom
// belong to no block: a width of 39 gives 4 blocks.
struct Frame {
  int width;
  int height;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> sectors;
  int bw() const { return width / 8; }
  int bh() const { return height / 8; }
};

// The sector is not derived from the pattern, so the caller must pass the one that fits the ridge
// angle, which is sector * 22.5 degrees in these tests.
Frame RidgeFrame(int width, int height, const test::RidgePattern& p, std::uint8_t sector) {
  Frame f{width, height, test::MakeRidgeImage(width, height, p), {}};
  f.sectors.assign(static_cast<std::size_t>(f.bw() * f.bh()), sector);
  return f;
}

std::vector<std::uint8_t> RunStage(const Frame& f) {
  // The 0xEE fill exposes a block the stage leaves unwritten: 238 is neither 0 nor 255, nor near a
  // period tested here.
  std::vector<std::uint8_t> map(static_cast<std::size_t>(f.bw() * f.bh()), 0xEE);
  EXPECT_TRUE(EstimateRidgePeriod(f.width, f.height, f.pixels.data(), f.sectors.data(), map.data()));
  return map;
}

TEST(EstimateRidgePeriod, MeasuresSyntheticRidgesInEverySector) {
  for (double period : {5.0, 8.0, 11.0, 15.0}) {
    for (int sector = 0; sector < 8; ++sector) {
      const test::RidgePattern pattern{period, sector * 22.5, 0.3};
      const Frame f = RidgeFrame(96, 80, pattern, static_cast<std::uint8_t>(sector));
      const auto map = RunStage(f);
      for (int by = 0; by < f.bh(); ++by)
        for (int bx = 0; bx < f.bw(); ++bx) {
          const int v = map[by * f.bw() + bx];
          const bool inner = bx >= 1 && bx <= f.bw() - 2 && by >= 1 && by <= f.bh() - 2;
          if (!inner) {
            EXPECT_EQ(v, 0);
          } else {
            // The tolerance is a sixteenth of the period plus 2 units: period 8 may read 73 to 87.
            EXPECT_NEAR(v, 10.0 * period, 10.0 * period / 16.0 + 2)
                << "period " << period << " sector " << sector << " block " << bx << "," << by;
          }
        }
    }
  }
}

TEST(EstimateRidgePeriod, UnusableAndFlatFrames) {
  // Every block unusable: a map of zeros.
  Frame f = RidgeFrame(64, 64, {8.0, 0.0, 0.0}, kUnusableSector);
  for (std::uint8_t v : RunStage(f)) EXPECT_EQ(v, 0);

  // A flat frame has no extrema: inner blocks keep 255, which nothing can fill.
  std::fill(f.pixels.begin(), f.pixels.end(), 128);
  // Sector 0 makes the blocks usable again, so the missing extrema alone decide the result.
  std::fill(f.sectors.begin(), f.sectors.end(), 0);
  const auto map = RunStage(f);
  for (int by = 0; by < f.bh(); ++by)
    for (int bx = 0; bx < f.bw(); ++bx) {
      const bool inner = bx >= 1 && bx <= f.bw() - 2 && by >= 1 && by <= f.bh() - 2;
      EXPECT_EQ(map[by * f.bw() + bx], inner ? 255 : 0);
    }
}

TEST(EstimateRidgePeriod, SmallAndOddGridsStayInsideTheFrame) {
  // Grids under 4 x 4 blocks measure nothing; the smallest measurable one reaches the
  // frame's edges exactly (checked under the sanitizers).
  for (auto [w, h] : {std::pair{8, 8}, {24, 24}, {24, 64}, {32, 32}, {32, 40}, {39, 47}, {100, 33}}) {
    // The larger grids have no expected values here; running them serves to catch accesses outside
    // the exactly sized vectors. 39 x 47 and 100 x 33 add leftover pixels that fill no block.
    for (std::uint8_t sector = 0; sector < 8; ++sector) {
      Frame f = RidgeFrame(w, h, {6.0, sector * 22.5, 0.0}, sector);
      const auto map = RunStage(f);
      if (f.bw() < 4 || f.bh() < 4) {
        for (std::uint8_t v : map) EXPECT_EQ(v, 0);
      }
    }
  }
  std::uint8_t map[4] = {};
  // A 2 x 2 grid has nothing to measure, so the call must succeed without reading its null inputs.
  // A negative width is likewise accepted as an empty job.
  EXPECT_TRUE(EstimateRidgePeriod(16, 16, nullptr, nullptr, map));
  EXPECT_TRUE(EstimateRidgePeriod(-8, 16, map, map, map));
}

}  // namespace
}  // namespace vexa::algorithm
