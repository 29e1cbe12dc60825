#include "algorithm/templates/summary_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "algorithm/templates/minutiae_template.h"
#include "reference_tables.h"
#include "template_builders.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Minutia;
using test::TemplateOf;

// A spread of minutiae over a 300 x 400 print with varied directions.
std::vector<MinutiaCandidate> Spread(int n) {
  std::vector<MinutiaCandidate> list;
  // The factors share no divisor with their moduli, so for the counts used here no direction or
  // coordinate value repeats. X stays in -130..129 and Y in -180..179, inside half extents of 150
  // and 200.
  for (int i = 0; i < n; ++i)
    list.push_back(Minutia((i * 37) % 128, i % 2, (i * 53) % 260 - 130, (i * 71) % 360 - 180));
  return list;
}

std::vector<std::int32_t> ProjectionValues() {
  std::vector<std::int32_t> v;
  for (const auto& row : SummaryProjection())
    for (std::int8_t x : row) v.push_back(x);
  return v;
}

TEST(SummaryProjection, FollowsItsRuleAndIsPinned) {
  const auto& p = SummaryProjection();
  const std::int8_t row0[8] = {-2, 0, 1, 5, -1, -2, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[0][i], row0[i]) << i;
  int lowest = 0, highest = 0;
  for (const auto& row : p) {
    std::int64_t sum = 0, squares = 0, absolute = 0;
    for (std::int8_t x : row) {
      sum += x, squares += x * x, absolute += std::abs(x);
      lowest = std::min<int>(lowest, x), highest = std::max<int>(highest, x);
    }
    EXPECT_EQ(sum, 0);
    // A normalised histogram z (scale 1024) has |z| <= 2 sqrt(512) (integer deviation
    // at most halves the true one) and its shift is cancelled by the zero row sum, so
    // |projection| <= 1024 |row| 2 sqrt(512) + the truncation of each bin.
    const double bound = 1024.0 * std::sqrt(static_cast<double>(squares)) * 2.0 * std::sqrt(512.0) + absolute;
    // The limit is 2^22. Leaving the truncation term aside, 1024 x 2 x sqrt(512) is 2^15.5, so a
    // row's length must stay below 2^6.5 and its sum of squares below 8192.
    EXPECT_LT(bound, 128.0 * 32768.0);
  }
  EXPECT_EQ(lowest, -26);
  EXPECT_EQ(highest, 35);
  EXPECT_EQ(test::Crc32OfInts(ProjectionValues()), 0x8C6BC1DFu);
}

TEST(SummaryBlockDistance, ReadsSignMagnitude) {
  struct Case {
    const char* what;
    std::uint8_t a, b;
    std::uint32_t distance;
  } cases[] = {
      {"equal", 0x17, 0x17, 0},          {"0x00 against 0x80 (both zero)", 0x00, 0x80, 0},
      {"-5 against +5", 0x85, 0x05, 10}, {"-127 against +127", 0xFF, 0x7F, 254},
      {"+3 against +1", 0x03, 0x01, 2},
  };
  for (const Case& c : cases) {
    // b starts as a copy of a, so the blocks differ in one byte at most, the eighth of a block
    // that starts at 32 + 3 x 4 = 44. The top bit is the sign and the low seven the magnitude:
    // 0x85 is -5, and its distance to 0x05 is 10.
    Bytes a = TemplateOf(Spread(3), 150, 200, kFlagSummaryBlock), b = a;
    a[32 + 12 + 7] = c.a;
    b[32 + 12 + 7] = c.b;
    EXPECT_EQ(SummaryBlockDistance(a.data(), a.size(), b.data(), b.size()), c.distance) << c.what;
    EXPECT_EQ(SummaryBlockDistance(b.data(), b.size(), a.data(), a.size()), c.distance) << c.what;
  }
  // Every byte at its extreme: 48 x 254.
  Bytes a = TemplateOf(Spread(3), 150, 200, kFlagSummaryBlock), b = a;
  for (int k = 0; k < 48; ++k) a[44 + k] = 0xFF, b[44 + k] = 0x7F;
  EXPECT_EQ(SummaryBlockDistance(a.data(), a.size(), b.data(), b.size()), 12192u);
}

TEST(SummaryBlockDistance, BlockOutsideTheBufferDecodesAsZeros) {
  Bytes a = TemplateOf(Spread(3), 150, 200, kFlagSummaryBlock);
  a[44] = 0x05;
  std::int8_t values[kSummaryValues];
  EXPECT_TRUE(DecodeSummaryBlock(a.data(), a.size(), values));
  EXPECT_EQ(values[0], 5);
  // The block fills bytes 44 to 91, so a size of 91 is one short. values still holds the 5 from
  // the call above, so the 0 below shows that a failed decode overwrites it.
  EXPECT_FALSE(DecodeSummaryBlock(a.data(), 44 + 47, values)) << "block one byte beyond the buffer";
  EXPECT_EQ(values[0], 0);
  a[kOffsetFlags] = 0;
  EXPECT_FALSE(DecodeSummaryBlock(a.data(), a.size(), values)) << "no block declared";
  EXPECT_FALSE(DecodeSummaryBlock(nullptr, 400, values));
}

TEST(AppendSummaryBlock, WritesAStableBlockBehindTheMinutiae) {
  Bytes t = TemplateOf(Spread(40), 150, 200);
  Bytes again = t;
  ASSERT_EQ(AppendSummaryBlock(t.data(), t.size()), 0);
  ASSERT_EQ(AppendSummaryBlock(again.data(), again.size()), 0);
  EXPECT_EQ(t, again) << "deterministic";
  EXPECT_EQ(t[kOffsetFlags], kFlagSummaryBlock);
  EXPECT_EQ(SummaryBlockDistance(t.data(), t.size(), t.data(), t.size()), 0u);
  int nonZero = 0;
  // The mask drops the sign bit, so 0x80 counts as zero too.
  for (int k = 0; k < 48; ++k) nonZero += (t[32 + 160 + k] & 0x7F) != 0;
  EXPECT_GT(nonZero, 24) << "a spread of 40 minutiae gives a block with content";
  for (std::size_t i = 32 + 160 + 48; i < t.size(); ++i) ASSERT_EQ(t[i], 0) << "nothing written beyond the block";

  // Another print is at a positive distance.
  Bytes other = TemplateOf(Spread(25), 150, 200);
  ASSERT_EQ(AppendSummaryBlock(other.data(), other.size()), 0);
  EXPECT_GT(SummaryBlockDistance(t.data(), t.size(), other.data(), other.size()), 0u);
}

TEST(AppendSummaryBlock, OneMinutiaGetsABlockFromAFlatHistogram) {
  Bytes t = TemplateOf({Minutia(10, 1, 5, 5)}, 150, 200);
  // One minutia forms no pair. NormaliseHistogram refuses a flat histogram, yet the append
  // succeeds, sets the flag and leaves 48 zero bytes.
  ASSERT_EQ(AppendSummaryBlock(t.data(), t.size()), 0);
  EXPECT_EQ(t[kOffsetFlags], kFlagSummaryBlock);
  for (int k = 0; k < 48; ++k) EXPECT_EQ(t[36 + k], 0) << k;
}

TEST(AppendSummaryBlock, RefusesWhatItCannotHold) {
  // 10 minutiae need 32 + 40 + 48 = 120 bytes, so a capacity of 119 is one short. In 256 bytes the
  // block would fit, so there it is the layout that is refused.
  struct Case {
    const char* what;
    Bytes templ;
    std::size_t capacity;
  } cases[] = {
      {"no minutiae", TemplateOf({}, 150, 200), 400},
      {"no room for the block", TemplateOf(Spread(10), 150, 200), 32 + 40 + 47},
      {"62-minutia layout", TemplateOf(Spread(10), 150, 200, 0, kLayout62TemplateSize), 256},
      {"shorter than the header", TemplateOf(Spread(1), 150, 200), 31},
  };
  for (Case& c : cases) {
    const Bytes before = c.templ;
    EXPECT_EQ(AppendSummaryBlock(c.templ.data(), c.capacity), -1) << c.what;
    EXPECT_EQ(c.templ, before) << c.what;
  }
  Bytes lying = TemplateOf(Spread(10), 150, 200);
  lying[kOffsetCount] = 200;  // beyond 128 and beyond the buffer
  std::uint8_t block[48];
  EXPECT_EQ(ComputeSummaryBlock(lying.data(), lying.size(), block), -1);
  EXPECT_EQ(AppendSummaryBlock(nullptr, 400), -1);
}

// Two minutiae along +x, both pointing along +x: the pair angles are 0 at the first and
// 64 at the second, so the pair lands in bins 4 + 64 s and 32 + 64 s.
TEST(BuildPairHistogram, DistanceClassesAndRange) {
  // Classes are 32 wide, starting at 20: (51 - 20) / 32 = 0, (52 - 20) / 32 = 1 and (275 - 20) /
  // 32 = 7.
  struct Case {
    int distance;
    int distanceClass;  // -1: outside 20..275
  } cases[] = {{19, -1}, {20, 0}, {51, 0}, {52, 1}, {275, 7}, {276, -1}};
  for (const Case& c : cases) {
    const SummaryMinutia list[2] = {{0, 0, 0}, {c.distance, 0, 0}};
    std::int32_t bins[kSummaryBins];
    BuildPairHistogram(list, 2, 200, 200, 0, 0, bins);
    // The weight falls with distance: 20 gives 110 / 10 = 11, clamped to 10 and so 320, while 275
    // gives a negative value, clamped to 1 and so 32.
    const int weight = std::clamp((120 - c.distance / 2) / 10, 1, 10) * 32;
    int total = 0;
    for (std::int32_t b : bins) total += b;
    if (c.distanceClass < 0) {
      EXPECT_EQ(total, 0) << c.distance;
      continue;
    }
    EXPECT_EQ(bins[4 + 64 * c.distanceClass], weight) << c.distance;
    EXPECT_EQ(bins[32 + 64 * c.distanceClass], weight) << c.distance;
    EXPECT_EQ(total, 2 * weight) << c.distance;
  }
}

TEST(BuildPairHistogram, WidePrintsCountOnlyMinutiaeNearTheReference) {
  struct Case {
    int halfWidth, x, y;
    bool counted;
  } cases[] = {
      {250, 124, 0, true},  {250, 125, 0, false}, {250, 0, 146, true},
      {250, 0, 147, false}, {249, 125, 0, true},  // narrower prints count every minutia
  };
  for (const Case& c : cases) {
    // The first minutia sits on the reference point. Dropping the second leaves no pair, so a
    // total of 0 means it was not counted; the distances 124 to 147 lie within 20..275 and cannot
    // be the cause.
    const SummaryMinutia list[2] = {{0, 0, 0}, {c.x, c.y, 0}};
    std::int32_t bins[kSummaryBins];
    BuildPairHistogram(list, 2, c.halfWidth, 200, 0, 0, bins);
    int total = 0;
    for (std::int32_t b : bins) total += b;
    EXPECT_EQ(total > 0, c.counted) << c.halfWidth << " " << c.x << " " << c.y;
  }
}

TEST(NormaliseHistogram, FlatInputIsRefusedAndSpreadInputShiftedToZero) {
  std::int32_t flat[kSummaryBins], out[kSummaryBins];
  for (auto& b : flat) b = 64;
  for (auto& b : out) b = -7;
  EXPECT_EQ(NormaliseHistogram(out, flat), -1);
  EXPECT_EQ(out[0], -7) << "nothing written";

  std::int32_t in[kSummaryBins] = {};
  in[3] = 32 * 512;  // mean 32, variance 32^2 x 511
  ASSERT_EQ(NormaliseHistogram(out, in), 0);
  // sd is 723. An empty bin gives -32768 / 723 = -45, the lowest value, and the shift by 45 brings
  // it to 0; bin 3 gives 23159 + 45 = 23204.
  const std::int32_t sd = static_cast<std::int32_t>(IntegerSqrt(32u * 32u * 511u));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], (32 * 511 * 1024) / sd + (32 * 1024) / sd);
}

TEST(IntegerSqrt, IsTheFloorOfTheRoot) {
  const std::uint32_t values[] = {0, 1, 2, 3, 4, 15, 16, 17, 1u << 30, 4294967295u, 4294836225u, 4294836224u};
  for (std::uint32_t v : values) {
    // 64 bits are needed because (r + 1)^2 reaches 2^32 for a root of 65535. 4294836225 is 65535
    // squared, and one less must give 65534.
    const auto r = static_cast<std::uint64_t>(IntegerSqrt(v));
    EXPECT_LE(r * r, v) << v;
    EXPECT_GT((r + 1) * (r + 1), v) << v;
  }
}

TEST(FindSummaryPatternPoint, GridsBeyond80CellsGiveTheOrigin) {
  const auto spread = Spread(60);
  std::vector<SummaryMinutia> list;
  for (const auto& m : spread) list.push_back({m.X, m.Y, m.Direction});
  // The list has 60 entries, so the origin here comes from the half width of 405, not from a lack
  // of minutiae.
  const SummaryPoint far = FindSummaryPatternPoint(list.data(), list.size(), 405, 200, 0, 0);
  EXPECT_EQ(far.X, 0);
  EXPECT_EQ(far.Y, 0);
  // An empty grid leaves the pattern point at the grid origin, (-hw, -hh).
  const SummaryPoint none = FindSummaryPatternPoint(list.data(), 0, 150, 200, 0, 0);
  EXPECT_EQ(none.X, -150);
  EXPECT_EQ(none.Y, -200);
}

}  // namespace
}  // namespace vexa::algorithm
