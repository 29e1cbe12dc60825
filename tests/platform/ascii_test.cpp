#include <gtest/gtest.h>

#include "platform/ascii.h"

namespace vexa::platform {
namespace {

TEST(Ascii, ParseUnsignedAcceptsOnlyWholeNumbers) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"0", 0u},
      {"16", 16u},
      {"0x10", 16u},
      {"0XfF", 255u},
      {"4294967295", 0xFFFFFFFFu},
      {"0xFFFFFFFF", 0xFFFFFFFFu},
      {"4294967296", std::nullopt},
      {"0x100000000", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"12a", std::nullopt},
      {"0x1g", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseUnsigned(c.text), c.expected) << "'" << c.text << "'";
  EXPECT_EQ(ParseUnsigned("65535", 0xFFFF), 65535u);
  EXPECT_EQ(ParseUnsigned("65536", 0xFFFF), std::nullopt);
}

TEST(Ascii, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoreCase("VexaBSP", "vexabsp"));
  EXPECT_FALSE(EqualsIgnoreCase("VexaBSP", "vexabs"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\x84", "\xC3\xA4"));  // Ä and ä stay distinct
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));                // 0x5B and 0x7B differ by 0x20 but are no letters
  EXPECT_TRUE(LessIgnoreCase("alpha", "Beta"));
  EXPECT_TRUE(LessIgnoreCase("B", "b"));  // a tie in case is broken by the raw bytes
  EXPECT_FALSE(LessIgnoreCase("b", "B"));
  EXPECT_TRUE(LessIgnoreCase("ab", "abc"));
}

TEST(Ascii, CopyTruncatedKeepsRoomForTheTerminatorAndWholeCharacters) {
  struct Case {
    std::string_view text;
    std::size_t capacity;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abcdef", 7, "abcdef"},
      {"abcdef", 6, "abcde"},
      {"abcdef", 1, ""},
      {"a\xE2\x82\xAC", 4, "a"},              // the euro sign's three bytes do not fit in 3
      {"a\xE2\x82\xAC", 5, "a\xE2\x82\xAC"},  // they fit in 4
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 'X');
    EXPECT_EQ(CopyTruncated(c.text, buffer, c.capacity), c.expected.size());
    EXPECT_EQ(std::string_view(buffer), c.expected);
    EXPECT_EQ(buffer[c.capacity], 'X') << "wrote past the capacity";
  }
  char untouched = 'X';
  EXPECT_EQ(CopyTruncated("abc", &untouched, 0), 0u);
  EXPECT_EQ(untouched, 'X');
  EXPECT_EQ(CopyTruncated("abc", static_cast<char*>(nullptr), 10), 0u);

  char16_t wide[4] = {u'X', u'X', u'X', u'X'};
  const std::u16string clef = u"a\U0001D11E";   // a, then a surrogate pair
  EXPECT_EQ(CopyTruncated(clef, wide, 3), 1u);  // the pair would be split: keep only "a"
  EXPECT_EQ(wide[1], u'\0');
  EXPECT_EQ(CopyTruncated(clef, wide, 4), 3u);
  EXPECT_EQ(std::u16string_view(wide), clef);
}

}  // namespace
}  // namespace vexa::platform
