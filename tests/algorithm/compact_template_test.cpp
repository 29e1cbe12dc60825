/*
 * Checks the conversion between the 400-byte minutiae template and its 200-byte compact form, and
 * the rescaling of a template from one resolution to another. The last argument of
 * ConvertCompactTemplate is the size wanted, so 200 packs and 400 unpacks, and some tests chain
 * the two calls to prove a round trip. The conversion answers 0 when done, 1 for an input it
 * refuses and -1 for bad arguments. Stored reference templates supply the expected bytes, while
 * small built templates reach the edge values.
 */
#include "algorithm/templates/compact_template.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/template_builders.h"
#include "algorithm/template_files.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

using test::Bytes;
using test::Padded;
using test::ReferenceTemplateFile;

// The minutia is given type 1 so that a round trip can show the type being lost.
Bytes OneMinutiaTemplate(int direction, int x, int y) {
  return test::TemplateOf({test::Minutia(direction, 1, x, y)}, kCompactHalfWidth, kCompactHalfHeight);
}

TEST(CompactTemplate, EncodesAndDecodesLikeTheReference) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  for (const char* stem : {"t80", "t62_60", "t62_62", "t0"}) {
    const Bytes src = ReferenceTemplateFile(std::string(stem) + ".tmpl");
    const Bytes compact = ReferenceTemplateFile(std::string(stem) + ".cmp");
    // The whole 400 bytes are compared below, so stray bytes written after the compact data would
    // also fail the test.
    Bytes dst(400, 0);
    std::uint32_t length = 0;
    ASSERT_EQ(ConvertCompactTemplate(src.data(), src.size(), dst.data(), dst.size(), &length, 200), 0) << stem;
    EXPECT_EQ(length, compact.size()) << stem;
    EXPECT_EQ(dst, Padded(compact, 400)) << stem;

    const Bytes decoded = ReferenceTemplateFile(std::string(stem) + ".cmp.decoded.tmpl");
    Bytes back(400, 0);
    ASSERT_EQ(ConvertCompactTemplate(compact.data(), compact.size(), back.data(), back.size(), &length, 400), 0)
        << stem;
    EXPECT_EQ(length, decoded.size()) << stem;
    EXPECT_EQ(back, Padded(decoded, 400)) << stem;
  }
}

// A minutia takes three bytes: the direction shifted left by one with the ninth bit of y + 146 in
// bit 0, then x + 124, then the low eight bits of y + 146. Direction 10 gives 0x14, or 0x15 with
// the carry. At (131, 365) the sums are 255 and 511, the largest that fit, so x runs from -124 to
// 131 and y from -146 to 365.
TEST(CompactTemplate, CarryAndRangeEdges) {
  struct Case {
    int x, y;
    std::int32_t result;
    std::uint8_t b0, b1, b2;
  };
  const Case cases[] = {
      {0, 110, 0, 0x15, 124, 0},   // y + 146 = 256: carry, third byte 0
      {0, -146, 0, 0x14, 124, 0},  // third byte 0, no carry
      {131, 365, 0, 0x15, 255, 255}, {-124, 0, 0, 0x14, 0, 146},
      {132, 0, 1, 0, 0, 0},  // beyond the form's x range: refused, not wrapped
      {-125, 0, 1, 0, 0, 0},         {0, -147, 1, 0, 0, 0},
      {0, 366, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Bytes t = OneMinutiaTemplate(10, c.x, c.y);
    // The 0xEE fill and the length of 99 are sentinels: a refused conversion must leave both as
    // they were.
    Bytes dst(200, 0xEE);
    std::uint32_t length = 99;
    ASSERT_EQ(ConvertCompactTemplate(t.data(), t.size(), dst.data(), dst.size(), &length, 200), c.result)
        << c.x << "," << c.y;
    if (c.result != 0) {
      EXPECT_EQ(length, 99u);
      EXPECT_EQ(dst, Bytes(200, 0xEE));
      continue;
    }
    // Two leading bytes, the count and the constant 200, plus three for the one minutia.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ((Bytes{dst[0], dst[1], dst[2], dst[3], dst[4]}), (Bytes{1, 200, c.b0, c.b1, c.b2}));
    Bytes back(400, 0);
    // Only the 5 bytes just written are passed back, so decoding must accept a source cut to its
    // content and not padded to 200.
    ASSERT_EQ(ConvertCompactTemplate(dst.data(), length, back.data(), back.size(), &length, 400), 0);
    TemplateHeaderRecord h;
    MinutiaCandidate m[1];
    ASSERT_EQ(ParseTemplate(&h, m, 1, back.data(), back.size()), 0);
    EXPECT_EQ(m[0].X, c.x);
    EXPECT_EQ(m[0].Y, c.y);
    EXPECT_EQ(m[0].Type, 0);  // the form has no type bit
  }
}

TEST(CompactTemplate, RefusalsAndBadArguments) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  const Bytes t3 = ReferenceTemplateFile("t3.tmpl");      // coordinates outside the form
  const Bytes t100 = ReferenceTemplateFile("t100.tmpl");  // more than 92 minutiae
  Bytes dst(400, 0);
  std::uint32_t length = 0;
  EXPECT_EQ(ConvertCompactTemplate(t3.data(), t3.size(), dst.data(), dst.size(), &length, 200), 1);
  EXPECT_EQ(ConvertCompactTemplate(t100.data(), t100.size(), dst.data(), dst.size(), &length, 200), 1);
  EXPECT_EQ(ConvertCompactTemplate(nullptr, 400, dst.data(), dst.size(), &length, 200), -1);
  EXPECT_EQ(ConvertCompactTemplate(t3.data(), t3.size(), nullptr, 0, &length, 200), -1);
  EXPECT_EQ(ConvertCompactTemplate(t3.data(), t3.size(), dst.data(), dst.size(), &length, 300), -1);

  // A compact form of 67, or one whose count lies about its length.
  Bytes compact(200, 0);
  // At most 66 minutiae fit, since 2 + 3 * 66 = 200; 67 would need 203 bytes.
  compact[0] = 67;
  compact[1] = 200;
  EXPECT_EQ(ConvertCompactTemplate(compact.data(), compact.size(), dst.data(), dst.size(), &length, 400), 1);
  // A count of 10 needs 2 + 3 * 10 = 32 source bytes and 32 + 4 * 10 = 72 destination bytes. Each
  // limit is tried one byte short, then both are met exactly.
  compact[0] = 10;
  EXPECT_EQ(ConvertCompactTemplate(compact.data(), 31, dst.data(), dst.size(), &length, 400), -1);
  EXPECT_EQ(ConvertCompactTemplate(compact.data(), 32, dst.data(), 71, &length, 400), -1);
  EXPECT_EQ(ConvertCompactTemplate(compact.data(), 32, dst.data(), 72, &length, 400), 0);
}

TEST(CompactTemplate, SixtySevenDropsTheFarthest) {
  std::vector<MinutiaCandidate> list(67);
  for (int i = 0; i < 67; ++i) {
    list[i].X = 120 - 3 * i;  // descending x, -78 at the end
    list[i].Y = (i * 7) % 50;
    // The direction doubles as an identity: it fits the seven bits of the compact form, so the
    // loop below can tell which minutia is missing.
    list[i].Direction = static_cast<std::uint8_t>(i);
  }
  list[30].Y = 300;  // the farthest from the centre
  const Bytes t = test::TemplateOf(list, kCompactHalfWidth, kCompactHalfHeight);
  Bytes dst(200, 0);
  std::uint32_t length = 0;
  ASSERT_EQ(ConvertCompactTemplate(t.data(), t.size(), dst.data(), dst.size(), &length, 200), 0);
  EXPECT_EQ(length, 200u);
  ASSERT_EQ(dst[0], 66);
  for (int i = 0; i < 66; ++i) {
    // Byte 2 + 3 * i holds direction and carry, so the shift recovers the list index. Byte 3 + 3 *
    // i holds x + 124, which sorts the same way as x.
    EXPECT_NE(dst[2 + 3 * i] >> 1, 30) << "the farthest minutia is dropped";
    if (i > 0) {
      EXPECT_GE(dst[3 + 3 * (i - 1)], dst[3 + 3 * i]) << "descending x";
    }
  }
}

TEST(ScaleTemplateResolution, MatchesTheReferenceReadings) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  struct Case {
    const char* input;
    std::int32_t from, to;
    const char* expected;
  };
  const Case cases[] = {
      {"t80.cmp.decoded.tmpl", 500, 250, "t80.cmp.decoded.scaled_500_250.tmpl"},
      {"t80.cmp.decoded.tmpl", 500, 700, "t80.cmp.decoded.scaled_500_700.tmpl"},
      // A coordinate of 299 halves to 149 without its ninth bit.
      {"t5z.tmpl", 500, 250, "t5z.scaled_500_250.tmpl"},
  };
  for (const Case& c : cases) {
    const Bytes src = ReferenceTemplateFile(c.input);
    Bytes dst(src.size(), 0);
    ASSERT_EQ(ScaleTemplateResolution(src.data(), src.size(), dst.data(), dst.size(), c.from, c.to), 0) << c.input;
    EXPECT_EQ(dst, Padded(ReferenceTemplateFile(c.expected), src.size())) << c.input << " " << c.to;
  }
}

TEST(ScaleTemplateResolution, Refusals) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  const Bytes t3 = ReferenceTemplateFile("t3.tmpl");       // carries a reference point
  const Bytes t62 = ReferenceTemplateFile("t62_60.tmpl");  // minutiae 56..59 in the header bytes
  const Bytes zeroed = OneMinutiaTemplate(5, 300, -3);
  struct Case {
    const char* what;
    // Held by reference, so the templates named above must outlive the table.
    const Bytes& src;
    std::int32_t from, to;
  };
  const Case cases[] = {
      {"reference point", t3, 500, 250},
      {"62-minutia layout past 56", t62, 500, 250},
      {"from 0", zeroed, 0, 500},
      {"x 300 doubled beyond 511", zeroed, 250, 500},
      {"negative factor", zeroed, -500, 500},
  };
  for (const Case& c : cases) {
    Bytes dst(400, 0xEE);
    EXPECT_EQ(ScaleTemplateResolution(c.src.data(), c.src.size(), dst.data(), dst.size(), c.from, c.to), 1) << c.what;
    EXPECT_EQ(dst, Bytes(400, 0xEE)) << c.what;
  }
  Bytes dst(400, 0);
  ASSERT_EQ(ScaleTemplateResolution(zeroed.data(), zeroed.size(), dst.data(), dst.size(), 500, 250), 0);
  TemplateHeaderRecord h;
  MinutiaCandidate m[1];
  ASSERT_EQ(ParseTemplate(&h, m, 1, dst.data(), dst.size()), 0);
  // 300 * 250 / 500 is 150, and -3 gives -1.5, which must become -1 and not -2. The half width is
  // scaled along with the coordinates.
  EXPECT_EQ(m[0].X, 150);
  EXPECT_EQ(m[0].Y, -1);  // toward zero
  EXPECT_EQ(h.HalfWidth, 62);
}

}  // namespace
}  // namespace vexa::algorithm
