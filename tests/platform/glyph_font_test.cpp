/*
 * Tests the binary form of a glyph font, alone and as an entry of a skin pack. A sample font is
 * serialized, parsed and queried; then the sample is spoilt in two ways, as data before
 * serializing and as bytes before parsing. Both directions must refuse what breaks the rules,
 * Serialize by throwing and Parse by returning nothing, and a pack holding a bad font is refused
 * as a whole.
 */
#include "platform/glyph_font.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/skin_pack.h"
#include "support/glyph_fonts.h"
#include "support/skin_packs.h"

namespace vexa::platform {
namespace {

using test::SampleGlyphFont;

TEST(GlyphFont, RoundTripsAndAnswersLookups) {
  const std::vector<std::uint8_t> bytes = GlyphFont::Serialize(SampleGlyphFont());
  // A header, five glyph records, one kerning pair and 18 bytes of atlas, with no padding in
  // between.
  EXPECT_EQ(bytes.size(),
            glyph_font_format::kHeaderSize + 5 * glyph_font_format::kGlyphSize + glyph_font_format::kKerningSize + 18);
  const std::optional<GlyphFont> font = GlyphFont::Parse(bytes);
  ASSERT_TRUE(font.has_value());
  // Writing the parsed font again gives identical bytes, so nothing was lost or changed on the
  // way.
  EXPECT_EQ(GlyphFont::Serialize(font->data()), bytes);
  EXPECT_EQ(font->ascent(), 6);
  EXPECT_EQ(font->line_height(), 9);
  const GlyphMetrics* a = font->Find(U'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(font->Coverage(*a, 1, 2), 128);
  EXPECT_EQ(font->Find(U'B'), nullptr);
  // Kerning depends on the order of the pair; a pair that is not listed gives 0.
  EXPECT_EQ(font->Kerning(U'A', U'V'), -64);
  EXPECT_EQ(font->Kerning(U'V', U'A'), 0);

  SkinPackBuilder builder;
  builder.AddFont(FontFace::kText, SampleGlyphFont());
  std::shared_ptr<const SkinPack> pack = SkinPack::Parse(builder.Serialize());
  ASSERT_NE(pack, nullptr);
  ASSERT_NE(pack->FindFont(FontFace::kText), nullptr);
  EXPECT_EQ(pack->FindFont(FontFace::kText)->data().glyphs.size(), 5u);
  EXPECT_EQ(pack->FindFont(FontFace::kLarge), nullptr);
  // A pack takes one font per face, so a second font for the same face throws instead of replacing
  // the first.
  EXPECT_THROW(builder.AddFont(FontFace::kText, SampleGlyphFont()), std::invalid_argument);
}

TEST(GlyphFont, RefusesDataThatBreaksItsRules) {
  struct Case {
    const char* name;
    std::function<void(GlyphFontData&)> spoil;
  };
  // Each entry breaks a single rule of a fresh sample, so no case can pass because of another's
  // damage. Codepoints must rise strictly, hence both a swap and a repeat are faults.
  const Case cases[] = {
      {"no pixel size", [](GlyphFontData& f) { f.pixel_size = 0; }},
      {"negative descent", [](GlyphFontData& f) { f.descent = -1; }},
      {"no line height", [](GlyphFontData& f) { f.line_height = 0; }},
      {"atlas bytes short", [](GlyphFontData& f) { f.atlas.pop_back(); }},
      {"glyph past the atlas's right", [](GlyphFontData& f) { f.glyphs[1].atlas_x = 5; }},
      {"glyph past the atlas's bottom", [](GlyphFontData& f) { f.glyphs[1].height = 4; }},
      {"codepoints out of order", [](GlyphFontData& f) { std::swap(f.glyphs[1], f.glyphs[2]); }},
      {"a codepoint twice", [](GlyphFontData& f) { f.glyphs[2].codepoint = U'A'; }},
      {"codepoint past Unicode", [](GlyphFontData& f) { f.glyphs[4].codepoint = 0x110000; }},
      {"advance out of range", [](GlyphFontData& f) { f.glyphs[0].advance = 64 * 5000; }},
      {"kerning pairs repeated", [](GlyphFontData& f) { f.kerning.push_back(f.kerning[0]); }},
  };
  for (const Case& c : cases) {
    GlyphFontData f = SampleGlyphFont();
    c.spoil(f);
    // The check and Serialize must agree: whatever GlyphFontFault names, Serialize refuses to
    // write.
    EXPECT_NE(GlyphFontFault(f), nullptr) << c.name;
    EXPECT_THROW(GlyphFont::Serialize(f), std::invalid_argument) << c.name;
  }
}

TEST(GlyphFont, BytesThatLieAreRefusedAndAPackWithThemToo) {
  const std::vector<std::uint8_t> good = GlyphFont::Serialize(SampleGlyphFont());
  // Tries every shorter length, so the cut falls inside the header, the records, the kerning pair
  // and the atlas in turn.
  for (std::size_t length = 0; length < good.size(); ++length) {
    EXPECT_FALSE(GlyphFont::Parse(std::span(good).first(length)).has_value()) << "cut at " << length;
  }
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(GlyphFont::Parse(longer).has_value()) << "a byte past the atlas";
  std::vector<std::uint8_t> many = good;
  // Multiplied by the record size in 32 bits, this count would wrap to a small number and could
  // slip past a length check.
  test::PatchU32(many, 12, 0xFFFFFFFF);  // a glyph count far beyond the bytes
  EXPECT_FALSE(GlyphFont::Parse(many).has_value());
  std::vector<std::uint8_t> outside = good;
  // Skips the header and the first glyph record to reach the second, then changes a byte inside
  // it. The length stays right, so the bounds of the glyph are what fails.
  outside[glyph_font_format::kHeaderSize + glyph_font_format::kGlyphSize + 16] = 200;  // 'A' at atlas x 200
  EXPECT_FALSE(GlyphFont::Parse(outside).has_value());

  std::string error;
  EXPECT_EQ(SkinPack::Parse(test::RawPack({{6, 1, longer}}), &error), nullptr);
  EXPECT_NE(error.find("glyph font"), std::string::npos) << error;
  // The same entry with good bytes is accepted, which shows that the refusal above came from the
  // font and not from the way the raw pack was built.
  EXPECT_NE(SkinPack::Parse(test::RawPack({{6, 1, good}})), nullptr);
}

}  // namespace
}  // namespace vexa::platform
