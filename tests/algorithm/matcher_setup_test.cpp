#include "algorithm/match/matcher_setup.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/synthetic_minutiae.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

MinutiaCandidate Minutia(int direction, int x, int y, int type = 1) {
  MinutiaCandidate m;
  m.Direction = static_cast<std::uint8_t>(direction);
  m.Type = static_cast<std::uint8_t>(type);
  m.X = x;
  m.Y = y;
  return m;
}

std::vector<std::uint8_t> Template(const std::vector<MinutiaCandidate>& list, int halfWidth = 194, int halfHeight = 187,
                                   std::size_t size = kTemplateSize) {
  TemplateHeaderRecord h;
  h.Count = static_cast<std::uint8_t>(list.size());
  h.HalfWidth = halfWidth;
  h.HalfHeight = halfHeight;
  h.Limit = MinutiaeLimitForSize(size);
  std::vector<std::uint8_t> bytes(size, 0);
  EXPECT_EQ(WriteTemplate(bytes.data(), bytes.size(), h, list.data(), ReferencePoint{}), 0);
  return bytes;
}

// n minutiae along a line, in descending x.
std::vector<MinutiaCandidate> Line(int n) {
  std::vector<MinutiaCandidate> list;
  for (int i = 0; i < n; ++i) list.push_back(Minutia(i * 5 % 128, 150 - 20 * i, (i % 3) * 15 - 15));
  return list;
}

TEST(MatcherUnpack, CodesForUnusableTemplates) {
  ASSERT_EQ(InitMatcher(), 0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t size;  // 0: the whole buffer
    std::int32_t code;
  };
  std::vector<Case> cases;
  cases.push_back({"8 minutiae", Template(Line(8)), 0, kUnpackOk});
  cases.push_back({"7 minutiae", Template(Line(7)), 0, kUnpackTooFew});
  cases.push_back({"buffer ends inside the minutiae", Template(Line(10)), 32 + 4 * 9, kUnpackMalformed});
  cases.push_back({"buffer just holds the minutiae", Template(Line(10)), 32 + 4 * 10, kUnpackOk});
  cases.push_back({"shorter than the header", Template(Line(10)), 31, kUnpackMalformed});
  cases.push_back({"zero half width", Template(Line(10), 0, 187), 0, kUnpackMalformed});
  cases.push_back({"zero half height", Template(Line(10), 194, 0), 0, kUnpackMalformed});
  {
    std::vector<std::uint8_t> lying = Template(Line(10), 194, 187, 1024);
    lying[13] = 200;  // more than any template holds, though the buffer is long enough
    cases.push_back({"count beyond the matcher's limit", lying, 0, kUnpackMalformed});
  }
  {
    std::vector<std::uint8_t> layout62 = Template(Line(10), 194, 187, kLayout62TemplateSize);
    cases.push_back({"62-minutia layout", layout62, 0, kUnpackLayout62});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchTemplateHeader header;
    MinutiaWorkRecord records[kMaxMatchMinutiae];
    EXPECT_EQ(UnpackMatchTemplate(c.bytes.data(), c.size ? c.size : c.bytes.size(), &header, records), c.code);
  }
  MatchTemplateHeader header;
  MinutiaWorkRecord records[kMaxMatchMinutiae];
  EXPECT_EQ(UnpackMatchTemplate(nullptr, 400, &header, records), kUnpackMalformed);
}

TEST(MatcherUnpack, ReadsCoordinatesWithTheirHighBitsAndSigns) {
  ASSERT_EQ(InitMatcher(), 0);
  std::vector<MinutiaCandidate> list = Line(8);
  list[0] = Minutia(100, 300, -17, 0);
  list[7] = Minutia(3, -300, 290, 1);
  const std::vector<std::uint8_t> bytes = Template(list, 400, 400);
  MatchTemplateHeader header;
  MinutiaWorkRecord records[kMaxMatchMinutiae];
  ASSERT_EQ(UnpackMatchTemplate(bytes.data(), bytes.size(), &header, records), kUnpackOk);
  EXPECT_EQ(header.Count, 8);
  EXPECT_EQ(header.HalfWidth, 400);
  EXPECT_EQ(records[0].X, 300);
  EXPECT_EQ(records[0].Y, -17);
  EXPECT_EQ(records[0].Direction, 100);
  EXPECT_EQ(records[0].Type, 0);
  EXPECT_EQ(records[0].HighX, 1);
  EXPECT_EQ(records[7].X, -300);
  EXPECT_EQ(records[7].Y, 290);
  EXPECT_EQ(records[7].Type, 1);
  for (const NeighbourSlot& s : records[3].Slots) {
    EXPECT_EQ(s.Index, kNoNeighbour);
    EXPECT_EQ(s.Distance, kNoDistance);
  }
}

// The x index against its rule written out: each position takes the largest minutia
// whose clamped position it is, every other position the value of the nearest taken
// position above it, 0 above all of them; for minutiae in either x order (the usual
// case), in none, with equal positions and positions clamped at both ends.
TEST(MatcherXIndex, FollowsTheRuleForEveryOrderOfMinutiae) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> x;
  };
  const Case cases[] = {
      {"descending", {150, 90, 90, 40, 0, -1, -60, -149}},
      {"ascending", {-150, -90, -90, -3, 0, 0, 77, 149}},
      {"unsorted", {10, -40, 120, 10, -149, 60, 0, 33}},
      {"clamped at both ends", {400, 150, 149, 12, -150, -151, -300, -300}},
      {"clamped, ascending", {-300, -151, -150, 0, 149, 150, 151, 999}},
      {"all at one place", {5, 5, 5, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MatchTemplateHeader header;
    header.HalfWidth = 150;
    header.Count = static_cast<std::uint8_t>(c.x.size());
    MinutiaWorkRecord records[kMaxMatchMinutiae];
    for (std::size_t j = 0; j < c.x.size(); ++j) records[j].X = c.x[j];
    const std::int32_t size = 2 * header.HalfWidth;
    std::vector<std::int32_t> expected(size, -1);
    for (std::size_t j = 0; j < c.x.size(); ++j)
      expected[std::clamp(c.x[j] + header.HalfWidth, 0, size - 1)] = static_cast<std::int32_t>(j);
    for (std::int32_t p = size - 1, last = 0; p >= 0; --p) {
      if (expected[p] == -1)
        expected[p] = last;
      else
        last = expected[p];
    }
    std::vector<XIndexEntry> index(XIndexBytes(header), 0xAB);
    BuildXIndex(header, records, index.data());
    EXPECT_EQ(std::vector<std::int32_t>(index.begin(), index.begin() + size), expected);
  }
}

TEST(MatcherGeometry, RotationAndPolarForm) {
  ASSERT_EQ(InitMatcher(), 0);
  std::int32_t x = 1000, y = 0;
  RotateToMinutiaFrame(32, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -1000);
  x = 1000, y = 0;
  RotateToMinutiaFrame(32 + 128 * 3, &x, &y);  // brought into range
  EXPECT_EQ(y, -1000);
  x = 5, y = 6;
  RotateToMinutiaFrame(32 + 128 * 11, &x, &y);  // beyond ten steps: unchanged
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);

  struct Case {
    std::int32_t x, y, direction, distance, relative;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 16},     // the [0][0] entry
      {3, 4, 0, 5, 18},     // 53.1 degrees: 18.9 steps, floored
      {-10, 0, 0, 10, 64},  // pointing left
      {0, -10, 0, 10, 96},  // pointing up
      {10, 0, 32, 10, 96},  // right, seen from a minutia pointing down
      {300, 0, 0, 300, 0},  // scaled: k = 3, 100 x 3
      {10, 0, 0, 10, 0},    // t equal to the direction gives 0, not 128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " dir " << c.direction);
    std::int32_t px = c.x, py = c.y;
    const Polar expected{c.distance, c.relative};
    ASSERT_EQ(VectorToPolar(&px, &py, c.direction), 0);
    EXPECT_EQ(py, expected.Distance);
    EXPECT_EQ(px, expected.Direction);
  }
  std::int32_t px = 1, py = 1;
  EXPECT_EQ(VectorToPolar(&px, &py, -128 * 11), 1);
  EXPECT_EQ(px, 1);
  EXPECT_EQ(py, 1);
}

TEST(MatcherGeometry, ScaledDistanceOverTheWholeCoordinateRange) {
  ASSERT_EQ(InitMatcher(), 0);
  const MatcherTables& t = MatchTables();
  // The plain rule: reduce both sides by k = max(a / 150 + 1, b / 150 + 1).
  for (std::int32_t a = 0; a <= 1400; a += 1) {
    for (std::int32_t b : {0, 1, 7, 149, 150, 151, 299, 300, 449, 450, 700, 1022, 1200, 1400}) {
      const std::int32_t k = std::max(a / 150 + 1, b / 150 + 1);
      const ScaledVector v = ScaleVector(a, b);
      const std::int32_t expected = k == 1 ? t.Hypot[a][b] : t.Hypot[a / k][b / k] * k;
      ASSERT_EQ(v.Distance, expected) << a << "," << b;
      ASSERT_EQ(v.Atan, k == 1 ? t.Atan[a][b] : t.Atan[a / k][b / k]) << a << "," << b;
    }
  }
  // Two minutiae are at most 1022 apart on each axis (9 bits and a sign): a slot's
  // 16-bit distance holds every pair's, below the empty slot's.
  EXPECT_LT(ScaleVector(1022, 1022).Distance, kNoDistance);
}

// Builds the neighbour structure of a hand-made template.
struct Prepared {
  explicit Prepared(const std::vector<MinutiaCandidate>& list) {
    bytes = Template(list);
    EXPECT_EQ(PrepareMatchTemplate(bytes.data(), bytes.size(), t), kUnpackOk);
  }
  std::vector<std::uint8_t> bytes;
  PreparedTemplate t;
};

TEST(MatcherNeighbours, WindowOf220PixelsInX) {
  ASSERT_EQ(InitMatcher(), 0);
  // Minutia 0 at x = 110 pointing along +x; partners at x = -110 (220 away) and far
  // away fillers that sit in other sectors.
  for (int gap : {220, 221}) {
    SCOPED_TRACE(gap);
    std::vector<MinutiaCandidate> list = {Minutia(0, 110, 0)};
    for (int k = 0; k < 6; ++k) list.push_back(Minutia(0, 100 - k, 150));  // below, sector 2
    list.push_back(Minutia(0, 110 - gap, 0));                              // straight behind: sector 4
    const Prepared p(list);
    const NeighbourSlot& behind = p.t.Records[0].Slots[4];
    if (gap == 220) {
      EXPECT_EQ(behind.Index, 7);
      EXPECT_EQ(behind.Distance, 220u);
      EXPECT_EQ(behind.RelativeDirection, 64);
      EXPECT_EQ(behind.X, 220);  // vector neighbour -> owner in the owner's frame
      EXPECT_EQ(behind.Y, 0);
    } else {
      EXPECT_EQ(behind.Index, kNoNeighbour);
    }
  }
}

TEST(MatcherNeighbours, NearerReplacesFartherAndTheFirstOfEqualsStays) {
  ASSERT_EQ(InitMatcher(), 0);
  // The owner at (60, 0) points along +x; three minutiae lie in its sector 3 (relative
  // directions 48..63: behind and below, y downwards), found in descending x: at
  // distance 41, then 40, then another at 40.
  const std::vector<MinutiaCandidate> list = {
      Minutia(0, 75, 37),                                                // sector 1, keeps the count at 8
      Minutia(0, 60, 0),                                                 // the owner
      Minutia(70, 59, -60), Minutia(70, 58, -61), Minutia(70, 57, -62),  // sector 6
      Minutia(10, 25, 21),                                               // (-35, 21): distance 41
      Minutia(20, 23, 15),                                               // (-37, 15): distance 40, replaces it
      Minutia(30, 21, 9),                                                // (-39, 9): distance 40 too, does not
  };
  const Prepared p(list);
  const NeighbourSlot& slot = p.t.Records[1].Slots[3];
  EXPECT_EQ(slot.Index, 6);
  EXPECT_EQ(slot.Distance, 40u);
  EXPECT_EQ(slot.DirectionDifference, 20);
}

// The columns of a prepared template against their rule: per sector the saturated
// distance, relative direction and direction difference of each present slot (an empty
// or self slot reads as distance 255, 0, 0), the tolerances of its distance, and the
// present slots in sector order as windows of byte ranges (the distance one not tested
// where it may reach the saturated 255).
TEST(MatcherColumns, HoldEachPresentSlotAsItsRuleSays) {
  ASSERT_EQ(InitMatcher(), 0);
  auto t = std::make_unique<PreparedTemplate>();
  // A sparse grid (130 pixels apart) has neighbours far enough to leave the distance
  // untested; random fingers are dense.
  std::vector<MinutiaCandidate> grid;
  for (int k = 0; k < 12; ++k) grid.push_back(Minutia(k * 37 % 128, -195 + 130 * (k % 4), -130 + 130 * (k / 4)));
  for (const int count : {0, 45, 80}) {
    const std::vector<std::uint8_t> bytes =
        count == 0 ? Template(grid, 300, 300) : test::TemplateOf(test::RandomFinger(500 + count, count));
    ASSERT_EQ(PrepareMatchTemplate(bytes.data(), bytes.size(), *t), kUnpackOk);
    const std::int32_t n = t->Count();
    const SlotColumns& c = t->Columns;
    int far = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(testing::Message() << count << " minutia " << i);
      std::int32_t windows = 0;
      for (std::int32_t s = 0; s < kSectors; ++s) {
        const NeighbourSlot& slot = t->Records[i].Slots[s];
        const bool present = slot.Index < n && slot.Index != i;
        EXPECT_EQ(c.Distance[s][i], present ? std::min<std::uint32_t>(slot.Distance, 255) : 255u);
        EXPECT_EQ(c.Relative[s][i], present ? slot.RelativeDirection : 0);
        EXPECT_EQ(static_cast<std::int8_t>(c.DirectionDifference[s][i]), present ? slot.DirectionDifference : 0);
        if (!present) continue;
        const Tolerances tol = TolerancesAt(slot.Distance);
        EXPECT_EQ(c.Tolerance[i][s][0], tol.Distance);
        EXPECT_EQ(c.Tolerance[i][s][1], tol.Angle);
        EXPECT_EQ(c.Tolerance[i][s][2], tol.Direction);
        const NeighbourWindow& w = c.Windows[i][windows++];
        const std::int32_t d = static_cast<std::int32_t>(slot.Distance);
        const bool tested = d + tol.Distance < 255;
        far += !tested;
        const std::int32_t low = tested ? std::max(0, d - tol.Distance) : 0;
        EXPECT_EQ(w.Sector, s);
        EXPECT_EQ(w.DistanceLow, low);
        EXPECT_EQ(w.DistanceWidth, tested ? d + tol.Distance - low : 255);
        EXPECT_EQ(w.RelativeLow, (slot.RelativeDirection - tol.Angle) & 127);
        EXPECT_EQ(w.RelativeWidth, 2 * tol.Angle);
        EXPECT_EQ(w.DirectionLow, (slot.DirectionDifference - tol.Direction) & 127);
        EXPECT_EQ(w.DirectionWidth, 2 * tol.Direction);
      }
      EXPECT_EQ(c.WindowCount[i], windows);
    }
    if (count == 0) {
      EXPECT_GT(far, 0);
    }
  }
}

}  // namespace
}  // namespace vexa::algorithm
