// The fixed tables of the extraction stages against the values they were defined by
// and the independently derived reference tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/reference_tables.h"

namespace vexa::algorithm {
namespace {

// Widens the elements to 32 bits, so that tables of different element types share one checksum and
// one comparison with the reference.
template <typename Array>
std::vector<std::int32_t> Flatten1(const Array& a) {
  return std::vector<std::int32_t>(a.begin(), a.end());
}

// Row after row; the order matters because the checksum depends on it.
template <typename Array2>
std::vector<std::int32_t> Flatten2(const Array2& a) {
  std::vector<std::int32_t> out;
  for (const auto& row : a) out.insert(out.end(), row.begin(), row.end());
  return out;
}

struct PinnedTable {
  const char* file;
  std::vector<std::int32_t> values;
  std::uint32_t crc;
};

std::vector<PinnedTable> PinnedTables() {
  const ExtractionTables& t = Tables();
  return {
      {"SinTable120.csv", Flatten1(t.SinTable120), 0x90055D14},
      {"CosTable120.csv", Flatten1(t.CosTable120), 0x54C245B8},
      {"SinTable240.csv", Flatten1(t.SinTable240), 0x215B7EE5},
      {"CosTable240.csv", Flatten1(t.CosTable240), 0x7600EEB8},
      {"OrientationAtanTable.csv", Flatten2(t.OrientationAtanTable), 0x00A61006},
      {"HypotTable.csv", Flatten2(t.HypotTable), 0xE86A997A},
      {"DegreeAtanTable.csv", Flatten2(t.DegreeAtanTable), 0xC3888C4E},
      {"AtanTable.csv", Flatten2(t.AtanTable), 0xA3B04C92},
      {"QuantizeBlockDirectionsSectorTable.csv", Flatten1(t.SectorTable), 0x3F8ACCF1},
  };
}

// Needs no shared data, so a changed table is noticed even where the reference comparison below
// cannot run.
TEST(ExtractionTables, EveryTableIsPinnedByItsCrc) {
  for (const PinnedTable& table : PinnedTables()) EXPECT_EQ(test::Crc32OfInts(table.values), table.crc) << table.file;
}

TEST(ExtractionTables, EveryTableMatchesTheReferenceDerivation) {
  VEXA_REQUIRE_SHARED("reference/tables");
  for (const PinnedTable& table : PinnedTables())
    EXPECT_EQ(test::ReadReferenceCsv(table.file), table.values) << table.file;
}

TEST(ExtractionTables, ListedSampleValues) {
  const ExtractionTables& t = Tables();
  EXPECT_EQ(t.SinTable120[0], 0);
  // Index 1 is 3 degrees at a scale of 10000: 523.36, truncated.
  EXPECT_EQ(t.SinTable120[1], 523);
  EXPECT_EQ(t.SinTable120[2], 1045);
  EXPECT_EQ(t.SinTable120[30], 9999);  // pi = 3.14159, truncated
  EXPECT_EQ(t.CosTable120[30], 0);
  EXPECT_EQ(t.SinTable240[1], 214);
  // This table steps by 1.5 degrees at a scale of 8192. Index 2 gives about 428.7, so 428 shows
  // truncation and not rounding.
  EXPECT_EQ(t.SinTable240[2], 428);
  EXPECT_EQ(t.SinTable240[3], 642);
  EXPECT_EQ(t.SinTable240[60], 8192);
  EXPECT_EQ(t.CosTable240[120], -8192);
  EXPECT_EQ(t.OrientationAtanTable[0][0], 0);
  EXPECT_EQ(t.OrientationAtanTable[0][1], 0);
  // The first index is the vertical part: 60 steps of 1.5 degrees make 90.
  EXPECT_EQ(t.OrientationAtanTable[1][0], 60);
  EXPECT_EQ(t.OrientationAtanTable[1][1], 30);
  EXPECT_EQ(t.OrientationAtanTable[127][127], 30);
  EXPECT_EQ(t.HypotTable[3][4], 5);
  EXPECT_EQ(t.DegreeAtanTable[1][1], 45);
  EXPECT_EQ(t.DegreeAtanTable[1][0], 90);
  EXPECT_EQ(t.DegreeAtanTable[0][1], 0);
  EXPECT_EQ(t.DegreeAtanTable[0][0], 90);
  EXPECT_EQ(t.AtanTable[0][0], 16);
  // Equal parts mean 45 degrees, which is 16 where a full turn has 128 steps; the empty vector at
  // k = 0 gives the same.
  for (int k = 0; k < kAtanTableSize; ++k) EXPECT_EQ(t.AtanTable[k][k], 16) << k;
}

// Sectors are 15 codes wide and centred on multiples of 15, so sector 1 covers 8 to 22. Codes 113
// to 120 wrap round to sector 0, since orientation 120 equals 0, and anything above 120 gets 8, no
// sector.
TEST(ExtractionTables, SectorTableBoundaries) {
  const struct {
    int v, sector;
  } cases[] = {{0, 0},  {7, 0},   {8, 1},   {22, 1},  {23, 2},  {52, 3},  {53, 4},  {67, 4},  {68, 5}, {97, 6},
               {98, 7}, {112, 7}, {113, 0}, {120, 0}, {121, 8}, {127, 8}, {128, 8}, {200, 8}, {255, 8}};
  for (const auto& c : cases) EXPECT_EQ(Tables().SectorTable[c.v], c.sector) << c.v;
}

// Vectors are halved until they drop below 150, and the table value is multiplied by the number of
// halvings plus one. For 600 that is three halvings to 75, then 75 * 4 = 300.
TEST(ExtractionTables, ScaledDistanceHalvesLargeVectors) {
  EXPECT_EQ(ScaledDistance(3, 4), 5);
  EXPECT_EQ(ScaledDistance(149, 0), 149);
  EXPECT_EQ(ScaledDistance(150, 0), 75 * 2);  // one halving: times 2
  EXPECT_EQ(ScaledDistance(300, 0), 75 * 3);  // two halvings: three times, not four
  EXPECT_EQ(ScaledDistance(600, 0), 75 * 4);
}

}  // namespace
}  // namespace vexa::algorithm
