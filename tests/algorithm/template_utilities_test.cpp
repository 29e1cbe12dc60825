#include "algorithm/templates/template_utilities.h"

#include <string>

#include <gtest/gtest.h>

#include "algorithm/template_files.h"
#include "algorithm/templates/minutiae_template.h"

namespace vexa::algorithm {
namespace {

using test::Bytes;
using test::Padded;
using test::ReferenceTemplateFile;

TEST(TruncateTemplate, MatchesTheReferenceReadings) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  struct Case {
    const char* input;
    std::int32_t size;
    std::uint32_t result;
    const char* expected;  // nullptr: nothing written
  };
  const Case cases[] = {
      {"t8.tmpl", 48, 0, "t8.truncated_48.tmpl"},
      {"t8.tmpl", 64, 0, "t8.truncated_64.tmpl"},
      {"t80.tmpl", 128, 0, "t80.truncated_128.tmpl"},
      {"t80.tmpl", 400, 0, "t80.truncated_400.tmpl"},
      {"t80.tmpl", 32, 0, "t80.truncated_32.tmpl"},
      {"t80.tmpl", 120, 1, nullptr},
      {"t80.tmpl", 16, 1, nullptr},
      {"t100.tmpl", 400, 2, nullptr},
  };
  for (const Case& c : cases) {
    const Bytes src = ReferenceTemplateFile(c.input);
    Bytes dst(1024, 0xEE);
    EXPECT_EQ(TruncateTemplate(dst.data(), src.data(), src.size(), c.size), c.result) << c.input << " " << c.size;
    if (c.expected == nullptr) {
      EXPECT_EQ(dst, Bytes(1024, 0xEE)) << c.input << " " << c.size;
    } else {
      const Bytes expected = ReferenceTemplateFile(c.expected);
      EXPECT_EQ(Bytes(dst.begin(), dst.begin() + c.size), expected) << c.input << " " << c.size;
    }
  }
}

TEST(TruncateTemplate, CopiesNoMoreThanTheSourceHolds) {
  // A 52-byte template asked into 400 bytes: 52 copied, the rest reads as 0.
  Bytes src(52, 0x11);
  // Five is the most that 52 bytes can hold: 32 + 4 x 5 = 52. A sixth would need 56.
  src[kOffsetCount] = 5;
  src[kOffsetLimit] = 80;
  src[kOffsetFlags] = kFlagSummaryBlock;
  Bytes dst(400, 0xEE);
  ASSERT_EQ(TruncateTemplate(dst.data(), src.data(), src.size(), 400), 0u);
  Bytes expected = Padded(src, 400);
  // The summary flag set in the source must be cleared in the copy.
  expected[kOffsetFlags] = 0;
  EXPECT_EQ(dst, expected);

  // A count the source cannot hold is refused, nothing written.
  src[kOffsetCount] = 6;
  dst.assign(400, 0xEE);
  EXPECT_EQ(TruncateTemplate(dst.data(), src.data(), src.size(), 48), 2u);
  EXPECT_EQ(dst, Bytes(400, 0xEE));
  // A null source gives the same code as an impossible count, a null destination the code of a
  // refused size.
  EXPECT_EQ(TruncateTemplate(dst.data(), nullptr, 0, 48), 2u);
  EXPECT_EQ(TruncateTemplate(nullptr, src.data(), src.size(), 48), 1u);
}

TEST(RemoveTrailingBlock, StripsOnlyAMarkedBlock) {
  VEXA_REQUIRE_SHARED("reference/templates/index.json");
  Bytes t = ReferenceTemplateFile("t5.trailing.in1024.tmpl");
  std::uint32_t length = 1024;
  ASSERT_EQ(StripTrailingBlock(t.data(), t.size(), &length), 0u);
  EXPECT_EQ(length, 52u);
  EXPECT_EQ(t, ReferenceTemplateFile("t5.trailing.stripped.tmpl"));

  Bytes plain = Padded(ReferenceTemplateFile("t3.tmpl"), 1024);
  const Bytes before = plain;
  // An arbitrary marker: it must survive, since an unmarked template leaves the length alone.
  length = 7;
  EXPECT_EQ(RemoveTrailingBlock(plain.data(), plain.size(), &length), 1u);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(plain, before);
}

TEST(RemoveTrailingBlock, CountBeyondTheBufferChangesNothing) {
  Bytes t(1024, 0);
  t[kOffsetCount] = 250;  // 4 x 250 + 32 = 1032 > 1024
  t[kOffsetFlags] = kFlagTrailingBlock;
  std::uint32_t length = 1024;
  EXPECT_EQ(RemoveTrailingBlock(t.data(), t.size(), &length), kTrailingBlockUnusable);
  EXPECT_EQ(length, 1024u);
  EXPECT_EQ(t[kOffsetFlags], kFlagTrailingBlock);
}

TEST(TemplateRidgeValue, ReadsByte18) {
  Bytes t(400, 0);
  t[kOffsetRidgeValue] = 201;
  EXPECT_EQ(GetTemplateRidgeValue(t.data(), t.size()), 201);
  // Byte 18 needs a buffer of at least 19 bytes, so a size of 18 must give 0.
  EXPECT_EQ(TemplateRidgeValue(t.data(), 18), 0);
  EXPECT_EQ(TemplateRidgeValue(nullptr, 400), 0);
  EXPECT_EQ(LPStub(1, "two", t.data()), 0);
}

}  // namespace
}  // namespace vexa::algorithm
