/*
 * Checks the minutiae template format from single four-byte minutiae up to whole buffers that are
 * written, parsed, reduced, normalised and validated. Most tests make a list with SpreadMinutiae
 * and a record with Header, let WriteTemplate fill a byte buffer, then parse it back or compare
 * bytes. Because the later tests build their input with WriteTemplate, a failure in the encoding
 * or round-trip tests usually explains failures further down. Refusals are tested together with
 * the buffer contents, since a refused call has to leave the bytes alone.
 */
#include "algorithm/templates/minutiae_template.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "algorithm/template_builders.h"
#include "algorithm/template_files.h"
#include "algorithm/templates/summary_block.h"

namespace vexa::algorithm {
namespace {

using test::Bytes;
using test::Minutia;
using test::ReferenceTemplateFile;

// Count is narrowed to one byte, so a count above 255 would wrap; the largest passed here is 128.
// The default half sizes 194 and 187 cover the positions SpreadMinutiae makes, which stay within
// 190 and 185. Fields not set here, such as HeaderWord, are filled in by the tests that look at
// them.
TemplateHeaderRecord Header(std::size_t count, std::uint8_t limit, int hw = 194, int hh = 187) {
  TemplateHeaderRecord h;
  h.Count = static_cast<std::uint8_t>(count);
  h.HalfWidth = hw;
  h.HalfHeight = hh;
  h.Limit = limit;
  return h;
}

// n minutiae with distinct positions, spread over +-(hw, hh), every type and direction.
std::vector<MinutiaCandidate> SpreadMinutiae(std::size_t n) {
  std::vector<MinutiaCandidate> list;
  for (std::size_t i = 0; i < n; ++i) {
    // 37 and 381 share no factor, so x takes 381 different values from -190 to 190 before it
    // repeats. For i = 11, 407 % 381 = 26 gives x = -164.
    const int x = static_cast<int>((i * 37) % 381) - 190;
    // 371 is 7 x 53, so y cycles through seven values from -185 to 133. That the positions are
    // distinct therefore rests on x, and holds for lists of up to 381.
    const int y = static_cast<int>((i * 53) % 371) - 185;
    // Directions run from 0 to 127 and start again, so a list needs 128 entries to contain them
    // all.
    list.push_back(Minutia(static_cast<int>(i % 128), static_cast<int>(i % 2), x, y));
  }
  return list;
}

// Compares only what the caller chose. Flag and LowBits come out of decoding and have their own
// checks in the encoding tests.
void ExpectSameMinutia(const MinutiaCandidate& a, const MinutiaCandidate& b) {
  EXPECT_EQ(a.Direction, b.Direction);
  EXPECT_EQ(a.Type, b.Type);
  EXPECT_EQ(a.X, b.X);
  EXPECT_EQ(a.Y, b.Y);
}

TEST(MinutiaEncoding, BytesFollowTheLayout) {
  struct Case {
    MinutiaCandidate m;
    std::array<std::uint8_t, 4> bytes;
  };
  // Byte 0 is direction x 2 + type, so (5, 1) gives 0x0B. Bytes 1 and 2 hold the low eight bits of
  // |x| and |y|: 300 leaves 44. Byte 3 holds 0x80 for negative x, 0x40 for negative y, 0x20 for
  // |x| above 255 and 0x10 for |y| above 255, so (256, -256) gives 0x20 + 0x10 + 0x40 = 0x70.
  const Case cases[] = {
      {Minutia(127, 1, -300, 17), {0xFF, 44, 17, 0xA0}},   {Minutia(0, 0, 0, 0), {0x00, 0, 0, 0x00}},
      {Minutia(32, 0, 255, -255), {0x40, 255, 255, 0x40}}, {Minutia(5, 1, 256, -256), {0x0B, 0, 0, 0x70}},
      {Minutia(64, 1, -511, 511), {0x81, 255, 255, 0xB0}},
  };
  for (const Case& c : cases) {
    std::uint8_t out[4] = {};
    ASSERT_TRUE(EncodeMinutia(c.m, out));
    EXPECT_EQ((std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}), c.bytes) << c.m.X << "," << c.m.Y;
    const MinutiaCandidate back = DecodeMinutia(out);
    ExpectSameMinutia(back, c.m);
    // Decoding sets Flag from the magnitude of x: -300 gives 1, while 255 still fits in one byte
    // and gives 0.
    EXPECT_EQ(back.Flag, std::abs(c.m.X) > 255 ? 1 : 0);
  }
}

TEST(MinutiaEncoding, RefusesWhatNineBitsCannotHold) {
  // The nonzero start values make a write by a refused call visible.
  std::uint8_t out[4] = {1, 2, 3, 4};
  // Nine bits end at 511, for either sign, and the seven direction bits end at 127, so each entry
  // is one step too far in one field.
  for (const MinutiaCandidate& m : {Minutia(0, 0, 512, 0), Minutia(0, 0, 0, -512), Minutia(128, 0, 0, 0)})
    EXPECT_FALSE(EncodeMinutia(m, out));
  EXPECT_EQ(out[0], 1);
  // A stale flag never sets the ninth bit of a small coordinate.
  MinutiaCandidate flagged = Minutia(3, 0, 100, 0);
  flagged.Flag = 1;
  ASSERT_TRUE(EncodeMinutia(flagged, out));
  EXPECT_EQ(out[3], 0);
  // Any byte value decodes: direction byte 255 is direction 127, type 1.
  const std::uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const MinutiaCandidate m = DecodeMinutia(all);
  EXPECT_EQ(m.Direction, 127);
  EXPECT_EQ(m.Type, 1);
  // The low byte gives 255, the ninth bit adds 256, and the set sign bit makes it -511.
  EXPECT_EQ(m.X, -511);
  EXPECT_EQ(m.LowBits, 31);
}

TEST(WriteTemplate, RoundTripsThroughParse) {
  const auto list = SpreadMinutiae(80);
  TemplateHeaderRecord header = Header(list.size(), kLimitStandard);
  header.HeaderWord = 0x11223344;
  header.RidgeValue = 9;
  Bytes t(kTemplateSize, 0);
  // The reference point has a negative x and a y that needs more than one byte, so both the sign
  // and the upper byte must survive.
  ASSERT_EQ(WriteTemplate(t.data(), t.size(), header, list.data(), {-12, 345}), 0);

  EXPECT_EQ(ReadReferencePoint(t.data()).X, -12);
  EXPECT_EQ(ReadReferencePoint(t.data()).Y, 345);
  EXPECT_EQ(ReadU32(t.data() + kOffsetHeaderWord), 0x11223344u);
  EXPECT_EQ(t[kOffsetFlags], 0);  // flags and reserved bytes are not touched

  TemplateHeaderRecord parsed;
  // ParseTemplate is told the list's capacity and refuses a count beyond it, so the list gets the
  // largest size up front.
  std::vector<MinutiaCandidate> back(kMaxMinutiaCandidates);
  ASSERT_EQ(ParseTemplate(&parsed, back.data(), back.size(), t.data(), t.size()), 0);
  EXPECT_EQ(parsed.HeaderWord, 0x11223344u);
  EXPECT_EQ(parsed.Count, 80);
  EXPECT_EQ(parsed.HalfWidth, 194);
  EXPECT_EQ(parsed.HalfHeight, 187);
  EXPECT_EQ(parsed.RidgeValue, 9);
  EXPECT_EQ(parsed.Limit, kLimitStandard);
  for (std::size_t i = 0; i < list.size(); ++i) ExpectSameMinutia(back[i], list[i]);
}

TEST(WriteTemplate, Layout62PutsLateMinutiaeInTheHeader) {
  // A 256-byte buffer has room for (256 - 32) / 4 = 56 minutiae after the header. The counts cover
  // no minutia in the header, some of them there, and the layout's maximum of 62.
  for (std::size_t n : {56u, 60u, 62u}) {
    const auto list = SpreadMinutiae(n);
    Bytes t(kLayout62TemplateSize, 0);
    ASSERT_EQ(WriteTemplate(t.data(), t.size(), Header(n, kLimitLayout62), list.data(), {}), 0);
    std::uint8_t enc[4];
    // Minutia 56 is the first that no longer fits after the header and goes to byte 0; minutia 59
    // goes to byte 20. The guards keep the test from reading past a shorter list.
    if (n > 56) {
      ASSERT_TRUE(EncodeMinutia(list[56], enc));
      EXPECT_TRUE(std::equal(enc, enc + 4, t.begin()));
    }
    if (n > 59) {
      ASSERT_TRUE(EncodeMinutia(list[59], enc));
      EXPECT_TRUE(std::equal(enc, enc + 4, t.begin() + 20));
    }
    TemplateHeaderRecord parsed;
    std::vector<MinutiaCandidate> back(kMaxMinutiaCandidates);
    ASSERT_EQ(ParseTemplate(&parsed, back.data(), back.size(), t.data(), t.size()), 0);
    ASSERT_EQ(parsed.Count, n);
    for (std::size_t i = 0; i < n; ++i) ExpectSameMinutia(back[i], list[i]);  // types included
  }
}

TEST(WriteTemplate, RefusesWhatTheBufferOrLayoutCannotHold) {
  const auto list = SpreadMinutiae(100);
  auto bad_coordinate = SpreadMinutiae(3);
  // The bad entry is the last of three, so a writer that validated while writing would already
  // have stored two minutiae, and the unchanged-buffer check would catch it.
  bad_coordinate[2].X = -512;
  struct Case {
    const char* what;
    std::size_t size;
    TemplateHeaderRecord header;
    const MinutiaCandidate* list;
    ReferencePoint reference;
  };
  // 93 minutiae would end at 32 + 4 x 93 = 404 bytes. The list has 100 entries, so the refusals
  // come from the sizes and not from a short list. 31 is one byte less than the header, and 40000
  // is above the 16-bit maximum of 32767.
  const Case cases[] = {
      {"more minutiae than the buffer", kTemplateSize, Header(93, kLimitStandard), list.data(), {}},
      {"63 in the 62-minutia layout", kTemplateSize, Header(63, kLimitLayout62), list.data(), {}},
      {"buffer shorter than the header", 31, Header(0, kLimitStandard), list.data(), {}},
      {"coordinate beyond 511", kTemplateSize, Header(3, kLimitStandard), bad_coordinate.data(), {}},
      {"reference point beyond i16", kTemplateSize, Header(3, kLimitStandard), list.data(), {40000, 0}},
      {"null list", kTemplateSize, Header(3, kLimitStandard), nullptr, {}},
  };
  for (const Case& c : cases) {
    // A fill of 0xEE also reveals written zeros, which a zeroed buffer would hide. The buffer
    // keeps its full length even when the size passed is only 31.
    Bytes t(kTemplateSize, 0xEE);
    EXPECT_EQ(WriteTemplate(t.data(), c.size, c.header, c.list, c.reference), -1) << c.what;
    EXPECT_EQ(t, Bytes(kTemplateSize, 0xEE)) << c.what << ": nothing written";
  }
  EXPECT_EQ(WriteTemplate(nullptr, kTemplateSize, Header(0, kLimitStandard), nullptr, {}), -1);
}

TEST(ParseTemplate, CountMustFitBufferListAndLayout) {
  struct Case {
    const char* what;
    std::size_t size;
    std::uint8_t count;
    std::uint8_t limit;
    std::size_t capacity;
    int result;
  };
  // 92 minutiae end exactly at 32 + 4 x 92 = 400 bytes, and 255 would end at 1052, past 1024. The
  // first row also shows that a count of 92 is accepted with a limit byte of 80: the limit selects
  // the layout here and does not cap the count. With limit 62 the count is capped, even when the
  // buffer has room to spare.
  const Case cases[] = {
      {"fits exactly", 32 + 4 * 92, 92, 80, 250, 0},
      {"one past the buffer", 32 + 4 * 92, 93, 80, 250, -1},
      {"255 in a 1024-byte buffer", 1024, 255, 80, 250, -1},
      {"count beyond the list", kTemplateSize, 10, 80, 9, -1},
      {"62 in the 62-minutia layout", 256, 62, 62, 250, 0},
      {"63 in the 62-minutia layout", 1024, 63, 62, 250, -1},
      {"header only", 31, 0, 80, 250, -1},
  };
  for (const Case& c : cases) {
    // Zero bytes decode as valid minutiae at the origin, so the result depends on the count, the
    // limit and the sizes alone.
    Bytes t(c.size, 0);
    if (c.size > kOffsetLimit) {
      t[kOffsetCount] = c.count;
      t[kOffsetLimit] = c.limit;
    }
    TemplateHeaderRecord h;
    std::vector<MinutiaCandidate> list(c.capacity);
    EXPECT_EQ(ParseTemplate(&h, list.data(), list.size(), t.data(), t.size()), c.result) << c.what;
  }
}

// Every reference template parses and writes back to its own bytes.
TEST(ParseTemplate, ReferenceTemplatesRoundTripToTheirBytes) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  for (const char* name : {"t0.tmpl", "t3.tmpl", "t5.tmpl", "t8.tmpl", "t80.tmpl", "t100.tmpl", "t128.tmpl",
                           "t62_60.tmpl", "t62_62.tmpl"}) {
    const Bytes original = ReferenceTemplateFile(name);
    ASSERT_FALSE(original.empty()) << name;
    TemplateHeaderRecord h;
    std::vector<MinutiaCandidate> list(kMaxMinutiaCandidates);
    ASSERT_EQ(ParseTemplate(&h, list.data(), list.size(), original.data(), original.size()), 0) << name;

    // The writer leaves bytes 0..3, 12 and 20..31 alone: carry them over first.
    Bytes rewritten(original.size(), 0);
    // In the 62-minutia layout the writer stores minutia 56 over bytes 0..3 and minutia 59 over
    // bytes 20..23. There the copy matters only for slots the count leaves free.
    std::copy_n(original.begin(), 4, rewritten.begin());
    rewritten[12] = original[12];
    std::copy_n(original.begin() + 20, 12, rewritten.begin() + 20);
    ASSERT_EQ(WriteTemplate(rewritten.data(), rewritten.size(), h, list.data(), ReadReferencePoint(original.data())), 0)
        << name;
    // The comparison ends with the last minutia, because WriteTemplate does not produce what may
    // follow, such as a summary block.
    const std::size_t end = MinutiaeEnd(h.Count, h.Limit);
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + end, rewritten.begin())) << name;
  }
  const Bytes t3 = ReferenceTemplateFile("t3.tmpl");
  TemplateHeaderRecord h;
  MinutiaCandidate list[3];
  ASSERT_EQ(ParseTemplate(&h, list, 3, t3.data(), t3.size()), 0);
  // Fixed values are needed besides the round trip: a parser and a writer that shared the same
  // wrong reading would still reproduce the bytes.
  ExpectSameMinutia(list[0], Minutia(5, 1, 290, -260));
  ExpectSameMinutia(list[2], Minutia(127, 1, -300, 17));
  EXPECT_EQ(h.HeaderWord, 0x0A0B0C0Du);
  EXPECT_EQ(h.RidgeValue, 42);
  EXPECT_EQ(ReadReferencePoint(t3.data()).X, 12);
  EXPECT_EQ(ReadReferencePoint(t3.data()).Y, -7);
}

TEST(ReduceTemplate, MatchesTheReferenceReadings) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  for (const char* stem : {"t3", "t80", "t100", "t128"}) {
    Bytes t = ReferenceTemplateFile(std::string(stem) + ".tmpl");
    const Bytes expected = ReferenceTemplateFile(std::string(stem) + ".reduced.tmpl");
    ASSERT_EQ(ReduceTemplate(t.data(), t.size()), 0) << stem;
    // The reduction works in place, and the whole buffer is compared, including the bytes after
    // the last kept minutia.
    EXPECT_EQ(t, expected) << stem;
  }
}

TEST(ReduceTemplate, KeepsTheNearestInDescendingXAndItsOwnHeader) {
  const auto list = SpreadMinutiae(128);
  TemplateHeaderRecord header = Header(128, kLimitLarge, 300, 250);
  header.HeaderWord = 0xCAFEF00D;
  header.RidgeValue = 77;
  Bytes t(kLargeTemplateSize, 0);
  // The reference point lies well away from the origin, so a reduction that measured distance from
  // it would keep a different set.
  ASSERT_EQ(WriteTemplate(t.data(), t.size(), header, list.data(), {150, 140}), 0);
  ASSERT_EQ(ReduceTemplate(t.data(), t.size()), 0);

  EXPECT_EQ(t[kOffsetCount], 80);
  EXPECT_EQ(t[kOffsetLimit], 80);
  EXPECT_EQ(ReadU32(t.data() + kOffsetHeaderWord), 0xCAFEF00Du);
  EXPECT_EQ(t[kOffsetRidgeValue], 77);
  EXPECT_EQ(ReadReferencePoint(t.data()).X, 150);
  EXPECT_EQ(ReadReferencePoint(t.data()).Y, 140);

  TemplateHeaderRecord h;
  std::vector<MinutiaCandidate> kept(kMaxMinutiaCandidates);
  ASSERT_EQ(ParseTemplate(&h, kept.data(), kept.size(), t.data(), t.size()), 0);
  // Squared distances from the origin reach up to 190 x 190 + 185 x 185 = 70325, which no longer
  // fits in 16 bits.
  std::vector<std::int32_t> keys;
  for (const auto& m : list) keys.push_back(m.X * m.X + m.Y * m.Y);
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < 80; ++i) {
    // After sorting, keys[79] is the 80th smallest distance. Comparing against it leaves open
    // which of several equally distant minutiae is kept.
    EXPECT_LE(kept[i].X * kept[i].X + kept[i].Y * kept[i].Y, keys[79]);
    if (i > 0) {
      EXPECT_GE(kept[i - 1].X, kept[i].X);
    }
  }
}

TEST(ReduceTemplate, SmallTemplatesOnlyGetTheLimitByte) {
  // The list is not in descending x, so the byte comparison below also shows that 80 or fewer
  // minutiae are neither selected nor reordered.
  const auto list = SpreadMinutiae(80);
  Bytes t(kLargeTemplateSize, 0);
  ASSERT_EQ(WriteTemplate(t.data(), t.size(), Header(80, kLimitLarge), list.data(), {}), 0);
  Bytes expected = t;
  expected[kOffsetLimit] = 80;
  ASSERT_EQ(ReduceTemplate(t.data(), t.size()), 0);
  EXPECT_EQ(t, expected);
}

TEST(ReduceTemplate, Layout62BecomesTheStandardLayout) {
  const auto list = SpreadMinutiae(60);
  Bytes t(400, 0);
  // The template is written as a 256-byte one inside a 400-byte buffer. The plain layout needs 32
  // + 4 x 60 = 272 bytes, so the reduction succeeds only because it is given the larger size.
  ASSERT_EQ(WriteTemplate(t.data(), kLayout62TemplateSize, Header(60, kLimitLayout62), list.data(), {}), 0);
  ASSERT_EQ(ReduceTemplate(t.data(), t.size()), 0);
  EXPECT_EQ(t[kOffsetLimit], 80);
  EXPECT_EQ(t[kOffsetFlags], 0);
  TemplateHeaderRecord h;
  std::vector<MinutiaCandidate> back(kMaxMinutiaCandidates);
  ASSERT_EQ(ParseTemplate(&h, back.data(), back.size(), t.data(), t.size()), 0);
  ASSERT_EQ(h.Count, 60);
  for (std::size_t i = 0; i < 60; ++i) ExpectSameMinutia(back[i], list[i]);

  // A 256-byte buffer has no room for the plain layout of 60: unusable, untouched.
  Bytes small(kLayout62TemplateSize, 0);
  ASSERT_EQ(WriteTemplate(small.data(), small.size(), Header(60, kLimitLayout62), list.data(), {}), 0);
  const Bytes before = small;
  EXPECT_EQ(ReduceTemplate(small.data(), small.size()), -1);
  EXPECT_EQ(small, before);
}

TEST(ReduceTemplate, RefusesCountsBeyondTheBuffer) {
  Bytes t(1024, 0);
  t[kOffsetCount] = 255;
  t[kOffsetLimit] = 128;
  EXPECT_EQ(ReduceTemplate(t.data(), t.size()), -1);
  // 20 minutiae need 32 + 80 = 112 bytes. The limit byte must still be 0 afterwards, so the size
  // test has to come before the limit is stored.
  Bytes short_buffer(100, 0);
  short_buffer[kOffsetCount] = 20;
  EXPECT_EQ(ReduceTemplate(short_buffer.data(), short_buffer.size()), -1);
  EXPECT_EQ(short_buffer[kOffsetLimit], 0);
  EXPECT_EQ(ReduceTemplate(nullptr, 400), -1);
}

TEST(NormalizeTemplate, EmptyTemplateGetsLimitAndClearedFlags) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  Bytes t = ReferenceTemplateFile("t0.tmpl");
  NormalizeTemplate(t.data(), t.size());
  EXPECT_EQ(t, ReferenceTemplateFile("t0.normalized.tmpl"));
}

TEST(NormalizeTemplate, UninitialisedFlagsGainTheSummaryBlock) {
  const auto list = SpreadMinutiae(30);
  Bytes t(kTemplateSize, 0);
  ASSERT_EQ(WriteTemplate(t.data(), t.size(), Header(30, kLimitStandard), list.data(), {}), 0);
  // The copy is taken while the flags are still 0 and gets its block straight from
  // AppendSummaryBlock. The final comparison then covers the block, the flags and the limit
  // together.
  Bytes probe = t;
  ASSERT_EQ(AppendSummaryBlock(probe.data(), probe.size()), 0);
  t[kOffsetFlags] = kFlagsUninitialised;
  NormalizeTemplate(t.data(), t.size());
  EXPECT_EQ(t[kOffsetFlags], kFlagSummaryBlock);
  EXPECT_EQ(t[kOffsetLimit], 80);
  EXPECT_EQ(t, probe) << "the block the normalisation appends is the one AppendSummaryBlock computes";
}

TEST(CheckMinutiaeTemplate, RefusesEachFailedTest) {
  const auto list = SpreadMinutiae(10);
  Bytes good(kTemplateSize, 0);
  ASSERT_EQ(WriteTemplate(good.data(), good.size(), Header(10, kLimitStandard), list.data(), {}), 0);
  good[kOffsetFlags] = kFlagSummaryBlock;
  // The unchanged template has to pass first, otherwise the refusals below would prove nothing
  // about the value they vary. No block was appended, so the check accepts a zeroed one as long as
  // there is room for it.
  ASSERT_EQ(CheckMinutiaeTemplate(good.size(), good.data()), 0);

  struct Case {
    const char* what;
    std::size_t size;
    std::size_t offset;
    std::uint8_t value;
    int result;
  };
  // Ten minutiae end at byte 72, so 68 bytes are too few. With the 48-byte summary block the
  // template needs 120 bytes, and 119 is refused.
  const Case cases[] = {
      {"35-byte buffer", 35, 0, 0, -1},
      {"count 0", 400, kOffsetCount, 0, -1},
      {"buffer shorter than the minutiae", 32 + 4 * 9, 0, 0, -1},
      {"summary block beyond the buffer", 32 + 4 * 10 + 47, 0, 0, -1},
      {"summary block fits", 32 + 4 * 10 + 48, 0, 0, 0},
      {"half width 63", 400, kOffsetHalfWidth, 63, -1},
      {"half width 64", 400, kOffsetHalfWidth, 64, -1},  // a minutia lies at |x| 190 > 128
      {"half height 1025", 400, kOffsetHalfHeight + 1, 0x04, -1},
      {"limit 62", 400, kOffsetLimit, 62, -1},
      {"flags 8", 400, kOffsetFlags, 8, -1},
      {"flags 7", 400, kOffsetFlags, 7, 0},
  };
  for (const Case& c : cases) {
    Bytes t = good;
    // Offset 0 stands for no change: those rows vary only the size, and byte 0 is assigned to
    // itself.
    t[c.offset] = c.offset == 0 ? t[0] : c.value;
    EXPECT_EQ(CheckMinutiaeTemplate(c.size, t.data()), c.result) << c.what;
  }
  EXPECT_EQ(CheckMinutiaeTemplate(400, nullptr), -1);

  // The ninth bit counts in the range test: |x| = 300 needs half width >= 150.
  const MinutiaCandidate far[] = {Minutia(0, 0, -300, 0)};
  Bytes t(kTemplateSize, 0);
  // The range test allows twice the half width: 2 x 150 = 300 just admits the minutia, while 2 x
  // 149 = 298 does not. Without the ninth bit |x| would read as 44 and pass both times.
  ASSERT_EQ(WriteTemplate(t.data(), t.size(), Header(1, kLimitStandard, 150, 150), far, {}), 0);
  EXPECT_EQ(CheckMinutiaeTemplate(t.size(), t.data()), 0);
  WriteU16(t.data() + kOffsetHalfWidth, 149);
  EXPECT_EQ(CheckMinutiaeTemplate(t.size(), t.data()), -1);
}

}  // namespace
}  // namespace vexa::algorithm
