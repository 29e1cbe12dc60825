// The stages of the image-quality estimator on small maps whose answers can be worked
// out by hand, the core models against the independent reference tables, and the
// final formula.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/quality/quality_core.h"
#include "algorithm/quality/quality_estimator.h"
#include "algorithm/quality/quality_mask.h"
#include "algorithm/quality/quality_orientation.h"
#include "algorithm/quality/quality_ridges.h"
#include "algorithm/templates/minutiae_template.h"
#include "reference_tables.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename Rows>
std::vector<std::int32_t> Flatten(const Rows& rows) {
  std::vector<std::int32_t> v;
  for (const auto& row : rows) v.insert(v.end(), row.begin(), row.end());
  return v;
}

TEST(QualityCoreModels, MatchReferenceTablesAndTheirSymmetries) {
  struct Case {
    const char* file;
    std::vector<std::int32_t> values;
    std::uint32_t crc;
  };
  const Case cases[] = {{"UpperCoreModel.csv", Flatten(kUpperCoreModel), 0xE197140Cu},
                        {"LowerCoreModel.csv", Flatten(kLowerCoreModel), 0x69E10087u},
                        {"DeltaModel.csv", Flatten(kDeltaModel), 0x070E8BEBu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(test::Crc32OfInts(c.values), c.crc);
    const std::vector<std::int32_t> reference = test::ReadReferenceCsv(c.file);
    if (!reference.empty()) {
      EXPECT_EQ(c.values, reference);
    }
  }
  auto mirror = [](int v) { return v == kNoModelCode ? v : (120 - v) % 120; };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(kLowerCoreModel[r][c], mirror(kUpperCoreModel[3 - r][c]));
      EXPECT_EQ(kUpperCoreModel[r][7 - c], mirror(kUpperCoreModel[r][c]));
    }
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(kDeltaModel[r][7 - c], mirror(kDeltaModel[r][c]));
}

TEST(QualityOrientation, AngleFromVectorAndFoldedDifference) {
  struct Case {
    std::int32_t dx, dy, angle;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 60}, Case{-1, 0, 120}, Case{0, -1, 180},
                        Case{5, 5, 30}, Case{1000, 1000, 30}, Case{-3, -3, 150}, Case{300, -1, 0}})
    EXPECT_EQ(AngleFromVector(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
  EXPECT_EQ(FoldedDifference(0, 119), 1);
  EXPECT_EQ(FoldedDifference(10, 70), 60);
  EXPECT_EQ(FoldedDifference(10, 71), 59);
}

TEST(QualityMask, UniformImageHasNoContrastAndOneClass) {
  const int w = 40, h = 32;
  Bytes image(w * h, 140), mean(w * h), deviation(w * h), classes(w * h);
  LocalMeanDeviation(mean.data(), deviation.data(), image.data(), w, h, 8);
  PixelClassMap(classes.data(), deviation.data(), w, h);
  EXPECT_TRUE(std::all_of(mean.begin(), mean.end(), [](std::uint8_t v) { return v == 140; }));
  EXPECT_TRUE(std::all_of(classes.begin(), classes.end(), [](std::uint8_t v) { return v == 2; }));
  Bytes contrast(5 * 4, 9), mask(5 * 4, 9);
  BlockContrastMap(image.data(), w, h, contrast.data(), mask.data(), 5, 4, 8);
  EXPECT_EQ(contrast, Bytes(20, 0));
  EXPECT_EQ(mask, Bytes(20, 0));
}

TEST(QualityMask, BlockDeviationSixIsForegroundAndFiveIsNot) {
  // Half the block at v - d, half at v + d: mean v, deviation d.
  for (const int d : {5, 6, 50, 60}) {
    Bytes image(64);
    for (int i = 0; i < 64; ++i) image[i] = static_cast<std::uint8_t>(i % 2 ? 100 + d : 100 - d);
    std::uint8_t contrast = 0, mask = 0;
    BlockContrastMap(image.data(), 8, 8, &contrast, &mask, 1, 1, 8);
    const int limited = std::min(d, 50);
    EXPECT_EQ(contrast, limited * 255 / 50) << d;
    EXPECT_EQ(mask, d > 5 ? 255 : 0) << d;
  }
}

TEST(QualityMask, SmoothingSetsTheBorderAndWeighsTheCentreTwice) {
  Bytes image(5 * 4, 60);
  image[1 * 5 + 2] = 0;  // (2, 1)
  Smooth3x3(5, 4, image.data());
  EXPECT_EQ(image[0], 255);
  EXPECT_EQ(image[1 * 5 + 4], 255);
  // The four direct neighbours count once and the centre twice: 240 / 6 = 40. The original pixels
  // must be used; if the 50 computed for (1, 1) had replaced its 60, this would be 230 / 6 = 38.
  EXPECT_EQ(image[1 * 5 + 2], (60 * 4 + 0) / 6);
  EXPECT_EQ(image[1 * 5 + 1], (60 + 60 + 2 * 60 + 0 + 60) / 6);  // its right neighbour is 0
  // An image two rows high has no inner pixel, so all of it is border and becomes 255.
  Bytes two(8, 0);
  Smooth3x3(4, 2, two.data());
  EXPECT_EQ(two, Bytes(8, 255));
}

TEST(QualityMask, ExpandAndResampleBetweenGrids) {
  Bytes blocks(31 * 36);
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<std::uint8_t>(1 + i % 200);
  Bytes full(250 * 292, 7);
  ExpandBlocks(blocks.data(), 31, 36, full.data(), 250, 292);
  for (int y = 0; y < 292; ++y) {
    EXPECT_EQ(full[y * 250 + 248], 0);
    EXPECT_EQ(full[y * 250 + 249], 0);
  }
  EXPECT_EQ(full[(8 * 35 + 7) * 250 + 8 * 30 + 7], blocks[35 * 31 + 30]);
  // A 2 : 1 reduction keeps the bottom-right pixel of each 2 x 2 group.
  const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Bytes half(4, 0);
  ResampleNearest(src.data(), 4, 4, half.data(), 2, 2);
  EXPECT_EQ(half, (Bytes{6, 8, 14, 16}));
}

TEST(QualityMask, CleanBlockMaskDropsSmallPartsAndFillsHoles) {
  // 12 x 10 map: a 6 x 6 square (36 cells, kept: 2 * 12 = 24) and a 2 x 2 speck.
  const int bw = 12, bh = 10;
  Bytes mask(bw * bh, 0);
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) mask[y * bw + x] = 255;
  mask[0 * bw + 10] = mask[0 * bw + 11] = mask[1 * bw + 10] = mask[1 * bw + 11] = 255;
  mask[4 * bw + 4] = 0;  // a hole with 24 foreground cells around it
  CleanBlockMask(mask.data(), bw, bh);
  EXPECT_EQ(mask[0 * bw + 10], 0);
  // The hole is filled because all 24 other cells of its 5 x 5 surroundings are set. The square
  // also survives the size rule with the hole in it: 35 cells against 24.
  EXPECT_EQ(mask[4 * bw + 4], 255);
  EXPECT_EQ(mask[2 * bw + 2], 255);

  // Hole filling counts more than 16 of 25: exactly 16 leaves the cell.
  for (const int set : {16, 17}) {
    Bytes m(5 * 5, 0);
    // Sets the first 16 or 17 cells in reading order and skips the centre. The part is larger than
    // 2 x 5 = 10 cells, so the size rule keeps it and only the count around the centre decides.
    for (int i = 0, n = 0; i < 25 && n < set; ++i)
      if (i != 12) m[i] = 255, ++n;
    // Labels first: all set cells are connected through row 0..2 and count >= 10.
    CleanBlockMask(m.data(), 5, 5);
    EXPECT_EQ(m[12], set > 16 ? 255 : 0) << set;
  }
}

TEST(QualityMask, ErodeAndRowGaps) {
  Bytes mask(5 * 5, 255);
  mask[0] = 0;
  ErodeMask(mask.data(), 5, 5);
  // Cell 6 is (1, 1). Only its diagonal neighbour (0, 0) is clear, and diagonals do not erode.
  EXPECT_EQ(mask[6], 255);  // its neighbours (1, 0) and (0, 1) are set
  mask.assign(25, 255);
  mask[1] = 0;
  ErodeMask(mask.data(), 5, 5);
  EXPECT_EQ(mask[6], 0);
  // The left neighbour of this cell is (1, 1), which the same call clears. The cell stays set, so
  // erosion has to judge by the mask as it was passed in.
  EXPECT_EQ(mask[7], 255);

  // k = 3 * 20 / 20 = 3: a gap of 2 between runs of 6 closes, and the row ends intact.
  const int bw = 30, bh = 20;
  Bytes rows(bw * bh, 0);
  for (int x = 3; x < 9; ++x) rows[x] = 255;
  for (int x = 11; x < 17; ++x) rows[x] = 255;
  FillMaskRowGaps(rows.data(), bw, bh);
  EXPECT_EQ(rows[9], 255);
  EXPECT_EQ(rows[10], 255);
  // Only gaps between two runs are filled. The cells after the last run stay clear, and so does
  // the next row, which has no run.
  EXPECT_EQ(rows[17], 0);
  EXPECT_EQ(rows[bw + 5], 0);
}

TEST(QualityOrientation, FlatPatchHasNoOrientationAndRidgesHaveTheirs) {
  const int w = 64, h = 64, hw = 32, hh = 32;
  Bytes mask(hw * hh, 0), fine(hw * hh), coarse(hw * hh), fineRel(hw * hh), coarseRel(hw * hh);
  Bytes flat(w * h, 128);
  EstimateOrientationPair(flat.data(), w, h, fine.data(), coarse.data(), fineRel.data(), coarseRel.data(), mask.data(),
                          hw, hh);
  EXPECT_EQ(fine[16 * hw + 16], kNoOrientation);
  EXPECT_EQ(fineRel[16 * hw + 16], kNoReliability);
  for (const bool horizontal : {true, false}) {
    Bytes ridges(w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ridges[y * w + x] = ((horizontal ? y : x) % 6 < 3) ? 30 : 220;
    EstimateOrientationPair(ridges.data(), w, h, fine.data(), coarse.data(), fineRel.data(), coarseRel.data(),
                            mask.data(), hw, hh);
    const int code = fine[16 * hw + 16] & 127;
    EXPECT_LE(FoldedDifference(code, horizontal ? 0 : 60), 8) << code;
    EXPECT_LT(fineRel[16 * hw + 16], kNoReliability);
  }
}

TEST(QualityOrientation, BlockOrientationEdgeCases) {
  const int hw = 12, hh = 12, bw = 3, bh = 3;
  Bytes codes(hw * hh, 31), blocks(bw * bh);
  BlockOrientationFromPixels(hw, hh, bw, bh, codes.data(), blocks.data());
  EXPECT_EQ(blocks[4], 0);  // odd codes carry no vector
  // Block 0 lies on the border of the 3 x 3 grid and gets the marker for no data, although its
  // cells hold the same codes as the centre block's.
  EXPECT_EQ(blocks[0], kNoBlockData);
  codes.assign(hw * hh, 200);
  BlockOrientationFromPixels(hw, hh, bw, bh, codes.data(), blocks.data());
  EXPECT_EQ(blocks[4], kNoBlockData);
  // 40 usable cells of code 20 and 24 flagged ones: 24 > 20 sets bit 7.
  codes.assign(hw * hh, 20);
  // Flags 8 x 3 = 24 cells by storing 150, which has bit 7 set. The cells counted for the centre
  // block are the 8 x 8 around it, two more on each side than the 4 x 4 cells it covers.
  for (int x = 2; x < 10; ++x)
    for (int y = 2; y < 5; ++y) codes[y * hw + x] = 150;
  BlockOrientationFromPixels(hw, hh, bw, bh, codes.data(), blocks.data());
  EXPECT_EQ(blocks[4] & kUnreliableBit, kUnreliableBit);
  EXPECT_LE(FoldedDifference(blocks[4] & 127, 20), 1);
}

TEST(QualityOrientation, RepairNearTheRightEdgeOfAnOddGridStaysInside) {
  // 43 x 43 cells over 10 x 10 blocks: cells 40..42 lie right of the last whole block
  // and take its code.
  const int hw = 43, hh = 43, bw = 10, bh = 10;
  Bytes fineBlock(bw * bh, 20), coarseBlock(bw * bh, 90), diff(bw * bh, 0), coarse(hw * hh, 0), fine(hw * hh, 0);
  fineBlock[4 * bw + 9] = 121;                                   // no direction: not copied
  const std::int32_t points[9] = {84, 40, 0, 0, 0, 0, 0, 0, 0};  // cell (42, 20)
  CorrectSingularRegions(fine.data(), coarse.data(), fineBlock.data(), coarseBlock.data(), diff.data(), hw, hh, points);
  EXPECT_EQ(coarse[20 * hw + 42], 20);
  EXPECT_EQ(coarse[20 * hw + 27], 20);  // the window starts 15 cells left
  EXPECT_EQ(coarse[20 * hw + 26], 0);
  EXPECT_EQ(coarse[5 * hw + 42], 20);  // rows 5..34
  EXPECT_EQ(coarse[4 * hw + 42], 0);
  EXPECT_EQ(coarse[16 * hw + 40], 0) << "block (9, 4) has no direction to copy";
  EXPECT_EQ(coarseBlock[5 * bw + 9], 20);
  EXPECT_EQ(coarseBlock[5 * bw + 5], 90) << "blocks left of the window keep their code";
}

TEST(QualityCore, FlatFieldGivesNoPoints) {
  const int w = 160, h = 160, bw = 20, bh = 20;
  Bytes blocks(bw * bh, kNoOrientation), fine((w / 2) * (h / 2), kNoOrientation), map(bw * bh, 9);
  std::int32_t points[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(LocateCore(w, h, blocks.data(), blocks.data(), fine.data(), map.data(), points), 0);
  EXPECT_EQ(map, Bytes(bw * bh, 0));
  EXPECT_TRUE(std::all_of(points, points + 9, [](std::int32_t v) { return v == 0; }));
}

TEST(QualityCore, ClustersJoinDiagonalNeighboursOnly) {
  const int hw = 40, hh = 40;
  Bytes fine(hw * hh, 10);
  auto cand = [](int x, int y) {
    QualitySingularCandidate c;
    c.kind = kCoreOpeningDown;
    c.x = x;
    c.y = y;
    c.misfit = 20;
    return c;
  };
  QualitySingularCandidates clustered;
  // The pair (3, 3) and (4, 4) touches at a corner and becomes one candidate. The pair (3, 3) and
  // (5, 3) has a free cell between and stays two.
  ClusterSingularCandidates(hw, hh, fine.data(), {cand(3, 3), cand(4, 4)}, &clustered);
  EXPECT_EQ(clustered.size(), 1u);
  clustered.clear();
  ClusterSingularCandidates(hw, hh, fine.data(), {cand(3, 3), cand(5, 3)}, &clustered);
  EXPECT_EQ(clustered.size(), 2u);
}

TEST(QualityCore, DeltaSidesFollowTheCore) {
  auto entry = [](std::uint8_t kind, int x, int y) {
    QualitySingularCandidate c;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.misfit = 10;
    return c;
  };
  struct Case {
    QualitySingularCandidates list;
    std::int32_t expected[9];
  };
  const Case cases[] = {
      // a delta right of and below the only core becomes the right delta
      {{entry(kCoreOpeningDown, 100, 100), entry(kDelta, 150, 140)}, {100, 100, 0, 0, 0, 0, 0, 150, 140}},
      // one above the core is ignored
      {{entry(kCoreOpeningDown, 100, 100), entry(kDelta, 150, 60)}, {100, 100, 0, 0, 0, 0, 0, 0, 0}},
      // without any core, x = 132 is a left delta
      {{entry(kDelta, 132, 40)}, {0, 0, 0, 0, 0, 132, 40, 0, 0}},
      // a misfit above 65 is no core
      {{[&] {
         auto c = entry(kCoreOpeningDown, 90, 90);
         c.misfit = 66;
         return c;
       }()},
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::int32_t points[9] = {};
    SelectSingularPoints(c.list, points);
    EXPECT_TRUE(std::equal(points, points + 9, c.expected));
  }
}

// A template of the given pixel positions (from the top-left) in a 256 x 256 image.
Bytes TemplateOf(const std::vector<std::pair<int, int>>& positions) {
  std::vector<MinutiaCandidate> list;
  for (const auto& [x, y] : positions) {
    MinutiaCandidate m;
    m.X = x - 128;
    m.Y = y - 128;
    m.Type = 1;
    list.push_back(m);
  }
  TemplateHeaderRecord header;
  header.Count = static_cast<std::uint8_t>(list.size());
  header.HalfWidth = 128;
  header.HalfHeight = 128;
  header.Limit = kLimitStandard;
  Bytes templ(kTemplateSize, 0);
  EXPECT_EQ(WriteTemplate(templ.data(), templ.size(), header, list.data(), {}), 0);
  return templ;
}

TEST(QualityRidges, MinutiaeIsolation) {
  std::vector<std::pair<int, int>> nine, far, packed;
  for (int i = 0; i < 9; ++i) nine.push_back({10 + i, 10});
  for (int i = 0; i < 12; ++i) far.push_back({20 + 40 * (i % 4), 20 + 40 * (i / 4)});
  for (int i = 0; i < 12; ++i) packed.push_back({100 + i % 4, 100 + i / 4});
  struct Case {
    std::vector<std::pair<int, int>> positions;
    std::int32_t expected;
  };
  for (const Case& c : {Case{nine, 27}, Case{far, 100}, Case{packed, 0}}) {
    const Bytes templ = TemplateOf(c.positions);
    std::int32_t xs[kMaxIsolationMinutiae], ys[kMaxIsolationMinutiae], n = -1;
    EXPECT_EQ(MinutiaeIsolationScore(templ.data(), templ.size(), xs, ys, &n), c.expected);
    EXPECT_EQ(n, static_cast<std::int32_t>(c.positions.size()));
    EXPECT_EQ(xs[0], c.positions[0].first);
    EXPECT_EQ(ys[0], c.positions[0].second);
  }
  // A count beyond the buffer is cut to the minutiae the buffer holds.
  Bytes lying = TemplateOf(far);
  lying[kOffsetCount] = 200;
  std::int32_t xs[kMaxIsolationMinutiae], ys[kMaxIsolationMinutiae], n = 0;
  MinutiaeIsolationScore(lying.data(), 32 + 4 * 12, xs, ys, &n);
  EXPECT_EQ(n, 12);
}

TEST(QualityRidges, FilterKeepsUniformImagesAndAveragesWithoutOrientation) {
  const int w = 30, h = 20;
  Bytes image(w * h, 77), codes((w / 2) * (h / 2), 40);
  DirectionalRidgeFilter(w, h, image.data(), codes.data());
  EXPECT_EQ(image, Bytes(w * h, 77));
  for (int i = 0; i < w * h; ++i) image[i] = static_cast<std::uint8_t>((i * 37) % 256);
  const Bytes old = image;
  codes.assign(codes.size(), kNoOrientation);
  DirectionalRidgeFilter(w, h, image.data(), codes.data());
  int sum = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) sum += old[(5 + dy) * w + 7 + dx];
  EXPECT_EQ(image[5 * w + 7], sum / 9);
  EXPECT_EQ(image[0], (old[0] + old[1] + old[w] + old[w + 1]) / 4);
}

TEST(QualityRidges, SamplesOutsideTheImageRead255) {
  // 24 x 24, one inner block (1, 1) centred at (12, 12). Sector 0 samples rows
  // 24 (sample 0, below the image) up to 1: sample 0 reads 255, the rest 0.
  const int w = 24, h = 24;
  Bytes image(w * h, 0), sectors(9, 8), profiles(9 * 24, 0);
  // Entry 4 is the middle of the 3 x 3 blocks and the only one with sector 0; it is also the only
  // block that is not on the border.
  sectors[4] = 0;
  QualityBlockProfiles(w, h, image.data(), sectors.data(), profiles.data());
  // Each sample is averaged with its direct neighbours. Sample 0 has just one, giving 255 / 2 =
  // 127, sample 1 gives 255 / 3 = 85, and from sample 2 on the outside value no longer reaches.
  EXPECT_EQ(profiles[4 * 24 + 0], (255 + 0) / 2);
  EXPECT_EQ(profiles[4 * 24 + 1], (255 + 0 + 0) / 3);
  EXPECT_EQ(profiles[4 * 24 + 2], 0);
  EXPECT_EQ(profiles[0], 0);  // border blocks are not sampled
}

TEST(QualityScore, FormulaCases) {
  // No foreground: fg = N, cov 100, Q1 100, Q2 0, R 100: trunc(0.1 M + 50).
  EXPECT_EQ(QualityScoreFromStatistics(120000, 0, 0, 0, 0, 27, 1.0, 1.0), 52);
  EXPECT_EQ(QualityScoreFromStatistics(120000, 0, 0, 0, 0, 100, 1.0, 1.0), 60);
  // Full disagreement gives the lowest Q1 (-42) and with nothing else the lowest score.
  EXPECT_EQ(QualityScoreFromStatistics(120000, 85000, 0, 85000, 85000 * 80, 0, 0.0, 0.0), -4);
  // The threshold T: 85000 for 120000 pixels, times 1.2 above a period of 9 pixels,
  // times 0.8 at 7 pixels or less; coverage = fg / T.
  struct Case {
    std::int64_t periodPerPixel;
    std::int32_t expected;
  };
  for (const Case& c : {Case{91, 0}, Case{80, 0}, Case{70, 0}}) {
    const std::int64_t fg = 68000;  // 80 % of 85000, 66 % of 102000, 100 % of 68000
    const std::int32_t score = QualityScoreFromStatistics(120000, fg, 0, 0, fg * c.periodPerPixel, 0, 1.0, 1.0);
    const int cov = c.periodPerPixel > 90 ? 66 : (c.periodPerPixel <= 70 ? 100 : 80);
    const double n2 = static_cast<std::int64_t>(fg * (1 + (100 - cov) / 130.0));
    const int q1 = static_cast<int>(((-30 - static_cast<int>(-100.0 * (n2 / n2))) / 70.0) * 100);
    EXPECT_EQ(score, static_cast<int>(0.1 * q1 + 0.4 * cov)) << c.periodPerPixel;
  }
  EXPECT_EQ(QualityScoreFromStatistics(120000, 0, 400 * 120000, 0, 0, 100, 1.0, 1.0), 99);
}

TEST(QualityEstimator, BlankImageScoresFromMinutiaeAlone) {
  // A uniform image has no foreground: trunc(0.1 M + 50).
  const Bytes image(256 * 256, 200);
  const Bytes nine =
      TemplateOf({{10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}, {60, 10}, {70, 10}, {80, 10}, {90, 10}});
  QualityStatistics st;
  ASSERT_TRUE(EstimateFingerprintQualityDetailed(256, 256, image.data(), image.size(), nine.data(), nine.size(), &st));
  EXPECT_EQ(st.isolation, 27);
  EXPECT_EQ(st.score, 52);
}

TEST(QualityEstimator, OddAndTinySizesAndBadArgumentsAreSafe) {
  const Bytes templ = TemplateOf({{5, 5}});
  struct Size {
    std::int32_t w, h;
  };
  for (const Size s : {Size{0, 0}, Size{-5, 40}, Size{15, 200}, Size{16, 16}, Size{17, 23}, Size{23, 17}, Size{31, 33},
                       Size{63, 65}, Size{71, 97}, Size{129, 3000}, Size{257, 255}}) {
    Bytes image(static_cast<size_t>(std::max(0, s.w)) * static_cast<size_t>(std::max(0, s.h)));
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 7 + i / 13) % 251);
    const std::int32_t score =
        EstimateFingerprintQuality(s.w, s.h, image.data(), image.size(), templ.data(), templ.size());
    EXPECT_GE(score, -4) << s.w << "x" << s.h;
    EXPECT_LE(score, kMaxQualityScore) << s.w << "x" << s.h;
    if (s.w < kMinQualityImageSide || s.h < kMinQualityImageSide || s.h > kMaxQualityImageSide) {
      EXPECT_EQ(score, kQualityNotRated);
    }
  }
  const Bytes image(64 * 64, 9);
  EXPECT_EQ(EstimateFingerprintQuality(64, 64, nullptr, 0, templ.data(), templ.size()), kQualityNotRated);
  EXPECT_EQ(EstimateFingerprintQuality(64, 64, image.data(), image.size() - 1, templ.data(), templ.size()),
            kQualityNotRated);
  // A missing or short template counts as no minutiae.
  EXPECT_EQ(EstimateFingerprintQuality(64, 64, image.data(), image.size(), nullptr, 0),
            EstimateFingerprintQuality(64, 64, image.data(), image.size(), templ.data(), 10));
}

}  // namespace
}  // namespace vexa::algorithm
