/*
 * Pins the UTF-8 and UTF-16 conversions with literal tables, then converts the whole code space to
 * UTF-8 and back. The tables cover malformed input, which the round trip leaves out. A last test
 * checks that the length count respects its limit.
 */
#include <gtest/gtest.h>

#include "platform/text.h"

namespace vexa::platform {
namespace {

TEST(Text, Utf8ToUtf16ReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string_view utf8;
    std::u16string expected;
  };
  // A replacement covers the longest prefix that could still start a character. E2 82 could, so it
  // yields one U+FFFD; after E0, ED or F4 the second byte shown is out of range, so each byte
  // yields its own.
  const Case cases[] = {
      {"", u""},
      {"TORVAN.ini", u"TORVAN.ini"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9D\x84\x9E", u"\U0001D11E"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\x80", u"\uFFFD"},      // stray continuation byte
      {"\xE2\x82", u"\uFFFD"},  // truncated at the end: one replacement
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},                                       // broken by an ASCII byte, which is kept
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},            // overlong NUL
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF"
       "a\xFE",
       u"\uFFFDa\uFFFD"},
      {std::string_view("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << "input of " << c.utf8.size() << " bytes";
}

TEST(Text, Utf16ToUtf8ReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string utf16;
    std::string expected;
  };
  // EF BF BD is U+FFFD in UTF-8. Lone surrogates are given as numbers because a string literal
  // cannot name them.
  const Case cases[] = {
      {u"Skin", "Skin"},
      {u"\U0001D11E", "\xF0\x9D\x84\x9E"},
      {std::u16string{0xD800}, "\xEF\xBF\xBD"},
      {std::u16string{0xDC00, u'x'}, "\xEF\xBF\xBDx"},
      {std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // a pair in the wrong order
      {std::u16string{u'a', 0xD83D}, "a\xEF\xBF\xBD"},               // high surrogate at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(c.utf16), c.expected);
}

TEST(Text, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values and would come back as U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1D11E leaves 0xD11E after the subtraction, giving the pair D834 DD1E.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const std::string utf8 = Utf16ToUtf8(all);
  // One to four bytes per character by range; the second 0x800 taken from the three-byte range is
  // the skipped surrogates.
  EXPECT_EQ(utf8.size(), 0x80u * 1 + (0x800u - 0x80u) * 2 + (0x10000u - 0x800u - 0x800u) * 3 + 0x100000u * 4);
  EXPECT_EQ(Utf8ToUtf16(utf8), all);
}

TEST(Text, Utf16LengthStopsAtTheLimit) {
  EXPECT_EQ(Utf16Length(nullptr, 10), 0u);
  EXPECT_EQ(Utf16Length(u"abc", 10), 3u);
  // No terminator here, so only the limit can end the count.
  const char16_t unterminated[2] = {u'a', u'b'};
  EXPECT_EQ(Utf16Length(unterminated, 2), 2u);
}

}  // namespace
}  // namespace vexa::platform
