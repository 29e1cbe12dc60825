#include "algorithm/matcher_setup.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/minutiae_template.h"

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

std::vector<std::uint8_t> Template(const std::vector<MinutiaCandidate>& list, int halfWidth = 194,
                                   int halfHeight = 187, std::size_t size = kTemplateSize) {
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
      {0, 0, 0, 0, 16},      // the [0][0] entry
      {3, 4, 0, 5, 18},      // 53.1 degrees: 18.9 steps, floored
      {-10, 0, 0, 10, 64},   // pointing left
      {0, -10, 0, 10, 96},   // pointing up
      {10, 0, 32, 10, 96},   // right, seen from a minutia pointing down
      {300, 0, 0, 300, 0},   // scaled: k = 3, 100 x 3
      {10, 0, 0, 10, 0},     // t equal to the direction gives 0, not 128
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
    list.push_back(Minutia(0, 110 - gap, 0));  // straight behind: sector 4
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
      Minutia(0, 75, 37),     // sector 1, keeps the count at 8
      Minutia(0, 60, 0),      // the owner
      Minutia(70, 59, -60), Minutia(70, 58, -61), Minutia(70, 57, -62),  // sector 6
      Minutia(10, 25, 21),    // (-35, 21): distance 41
      Minutia(20, 23, 15),    // (-37, 15): distance 40, replaces it
      Minutia(30, 21, 9),     // (-39, 9): distance 40 too, does not
  };
  const Prepared p(list);
  const NeighbourSlot& slot = p.t.Records[1].Slots[3];
  EXPECT_EQ(slot.Index, 6);
  EXPECT_EQ(slot.Distance, 40u);
  EXPECT_EQ(slot.DirectionDifference, 20);
}

}  // namespace
}  // namespace vexa::algorithm
