/*
 * Pins the matcher's lookup tables by checksum, by selected entries and by the tolerances read
 * from them. Each table is flattened to 32-bit integers so that one CRC routine and one CSV
 * comparison serve them all. InitMatcher comes first in each test, directly or through Cases,
 * before the tables are read.
 */
#include "algorithm/match/matcher_tables.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/match/feature_matcher.h"
#include "algorithm/reference_tables.h"

namespace vexa::algorithm {
namespace {

template <typename T, std::size_t N>
std::vector<std::int32_t> Flat(const T (&table)[N]) {
  return std::vector<std::int32_t>(std::begin(table), std::end(table));
}
// Rows are appended one after another, so a two-dimensional table is hashed and compared in
// row-major order.
template <typename T, std::size_t R, std::size_t C>
std::vector<std::int32_t> Flat(const T (&table)[R][C]) {
  std::vector<std::int32_t> out;
  for (const auto& row : table) out.insert(out.end(), std::begin(row), std::end(row));
  return out;
}

struct TableCase {
  std::string name;
  std::vector<std::int32_t> values;
  std::uint32_t crc;
};

std::vector<TableCase> Cases() {
  // ASSERT_EQ needs a function returning void, so a failure here is recorded and the list is still
  // built.
  EXPECT_EQ(InitMatcher(), 0);
  const MatcherTables& t = MatchTables();
  return {
      {"HypotTable", Flat(t.Hypot), 0xE86A997A},
      {"AtanTable", Flat(t.Atan), 0xA3B04C92},
      {"MatchSinTable", Flat(t.MatchSin), 0x28CFD716},
      {"MatchCosTable", Flat(t.MatchCos), 0x527493D6},
      {"DistanceToleranceTable", Flat(t.DistanceTolerance), 0xDDC6C4B5},
      {"AngleToleranceTable", Flat(t.AngleTolerance), 0x67A49A72},
      {"DirectionToleranceTable", Flat(t.DirectionTolerance), 0x402725FC},
      {"AngleScoreTable", Flat(t.AngleScore), 0xE05B58C9},
      {"DistanceScoreTable", Flat(t.DistanceScore), 0xD692C4A7},
      {"SectorWrapTable", Flat(t.SectorWrap), 0x67465ED9},
      {"SecurityLevelThresholds",
       std::vector<std::int32_t>(kSecurityLevelThresholds.begin(), kSecurityLevelThresholds.end()), 0x65D3CEC1},
  };
}

TEST(MatcherTables, PinnedByCrcAndEqualToTheIndependentReading) {
  for (const TableCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::Crc32OfInts(c.values), c.crc);
    const std::vector<std::int32_t> reference = test::ReadReferenceCsv(c.name + ".csv");
    // With an empty reference only the checksum pins the table.
    if (!reference.empty()) {
      EXPECT_EQ(c.values, reference);
    }
  }
}

TEST(MatcherTables, ValuesTheMatcherReliesOn) {
  ASSERT_EQ(InitMatcher(), 0);
  const MatcherTables& t = MatchTables();
  EXPECT_TRUE(AtanDiagonalIsEighthTurn(t));
  EXPECT_EQ(t.Atan[0][0], 16);
  // Negative values round toward zero.
  EXPECT_EQ(t.MatchSin[96], -999);
  EXPECT_EQ(t.MatchCos[64], -999);
  // A turn has 128 steps, so index 32 is a quarter turn and the sine peaks at 1000. The troughs,
  // 96 for sine and 64 for cosine, stop at -999.
  EXPECT_EQ(t.MatchSin[32], 1000);
  EXPECT_EQ(t.DistanceTolerance[725], 0);
  // The angle tolerance is a running minimum: 9 near, 4 at 28..151, 3 beyond.
  EXPECT_EQ(t.AngleTolerance[14], 9);
  EXPECT_EQ(t.AngleTolerance[30], 4);
  EXPECT_EQ(t.AngleTolerance[31], 4);
  EXPECT_EQ(t.AngleTolerance[151], 4);
  EXPECT_EQ(t.AngleTolerance[152], 3);
  for (std::size_t level = 1; level < kSecurityLevelThresholds.size(); ++level)
    EXPECT_LT(kSecurityLevelThresholds[level - 1], kSecurityLevelThresholds[level]);
}

// Distances 724, 5000 and 0xFFFFFFFF must give the same tolerances, so even the largest 32-bit
// distance has to be capped before it selects an entry.
TEST(MatcherTables, TolerancesAreCappedAndIndexedSafely) {
  ASSERT_EQ(InitMatcher(), 0);
  struct Case {
    std::uint32_t distance;
    Tolerances expected;
  };
  const Case cases[] = {
      {0, {7, 9, 7}},     {40, {10, 4, 7}},    {145, {20, 4, 11}},
      {724, {20, 3, 11}}, {5000, {20, 3, 11}}, {0xFFFFFFFFu, {20, 3, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const Tolerances t = TolerancesAt(c.distance);
    EXPECT_EQ(t.Distance, c.expected.Distance);
    EXPECT_EQ(t.Angle, c.expected.Angle);
    EXPECT_EQ(t.Direction, c.expected.Direction);
  }
  // The lookup by distance gives what the three tables give at every distance.
  for (std::uint32_t d = 0; d < 1500; ++d) {
    const Tolerances looked = TolerancesAt(d);
    const Tolerances computed = ComputeTolerancesAt(MatchTables(), d);
    // The tie compares all three fields at once, and the assertion stops at the first differing
    // distance instead of reporting up to 1500 failures.
    ASSERT_EQ(std::tie(looked.Distance, looked.Angle, looked.Direction),
              std::tie(computed.Distance, computed.Angle, computed.Direction))
        << d;
  }
}

}  // namespace
}  // namespace vexa::algorithm
