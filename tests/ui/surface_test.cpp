#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "platform/ui/font.h"
#include "platform/ui/surface.h"
#include "support/glyph_fonts.h"

namespace vexa::platform::ui {
namespace {

std::vector<Color> Read(const Surface& s) { return s.pixels(); }

constexpr Color kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255), kWhite = Rgb(255, 255, 255);

// One 3 x 2 picture, red green blue over white white red, in each stored layout: rows
// padded to 4 bytes, bottom-up for a positive height.
TEST(DibTest, EveryLayoutDrawsTheSamePicture) {
  const Color palette[] = {kRed, kGreen, kBlue, kWhite};
  struct Case {
    const char* name;
    DibInfo info;
    std::vector<std::uint8_t> bits;
  };
  const std::vector<Case> cases = {
      {"8-bit bottom-up", {3, 2, 8}, {3, 3, 0, 0xEE, 0, 1, 2, 0xEE}},
      {"8-bit top-down", {3, -2, 8}, {0, 1, 2, 0xEE, 3, 3, 0, 0xEE}},
      {"24-bit top-down", {3, -2, 24}, {0,   0,   255, 0,   255, 0,   255, 0, 0,   0xEE, 0xEE, 0xEE,
                                        255, 255, 255, 255, 255, 255, 0,   0, 255, 0xEE, 0xEE, 0xEE}},
      {"32-bit bottom-up", {3, 2, 32}, {255, 255, 255, 9, 255, 255, 255, 9, 0,   0, 255, 9,
                                        0,   0,   255, 9, 0,   255, 0,   9, 255, 0, 0,   9}},
  };
  const std::vector<Color> expected = {kRed, kGreen, kBlue, kWhite, kWhite, kRed};
  for (const Case& c : cases) {
    MemoryDC mem(3, 2);
    EXPECT_EQ(DibStride(c.info) * 2, c.bits.size()) << c.name;
    EXPECT_TRUE(mem.dc().DrawDib(0, 0, c.info, c.bits.data(), c.bits.size(), palette, 4)) << c.name;
    EXPECT_EQ(Read(mem.surface()), expected) << c.name;
  }
}

TEST(DibTest, BadLayoutsAndShortBuffersDrawNothing) {
  const std::vector<std::uint8_t> bits(64, 1);
  const Color palette[] = {kRed};
  struct Case {
    DibInfo info;
    std::size_t size;
    bool with_palette;
  };
  for (const Case& c : {Case{{3, 2, 8}, 7, true},             // second row cut short
                        Case{{3, 2, 8}, 8, false},            // 8-bit without a palette
                        Case{{3, 2, 16}, 64, true},           // unknown depth
                        Case{{0, 2, 32}, 64, true},           // no width
                        Case{{3, 0, 32}, 64, true},           // no height
                        Case{{1 << 20, 1, 32}, 64, true}}) {  // absurd width
    MemoryDC mem(4, 4, kWhite);
    EXPECT_FALSE(mem.dc().DrawDib(0, 0, c.info, bits.data(), c.size, c.with_palette ? palette : nullptr, 1));
    EXPECT_EQ(Read(mem.surface()), std::vector<Color>(16, kWhite));
  }
  // An index past the palette's end draws black instead of reading past it.
  MemoryDC mem(3, 1, kWhite);
  EXPECT_TRUE(mem.dc().DrawDib(0, 0, {3, 1, 8}, bits.data(), 4, palette, 1));
  EXPECT_EQ(Read(mem.surface()), std::vector<Color>(3, 0));
}

TEST(DibTest, StretchPicksTheNearestPixelAndClips) {
  const std::vector<std::uint8_t> bits = {0, 1, 0, 0, 2, 3, 0, 0};  // top-down 2 x 2
  const Color palette[] = {kRed, kGreen, kBlue, kWhite};
  Surface target(4, 4);
  DeviceContext dc(target, {1, 1}, {0, 0, 3, 3});  // drawn one pixel in, clipped to 3 x 3
  ASSERT_TRUE(dc.StretchDib({-1, -1, 3, 3}, {2, -2, 8}, bits.data(), bits.size(), palette, 4));
  EXPECT_EQ(Read(target),
            (std::vector<Color>{kRed, kRed, kGreen, 0, kRed, kRed, kGreen, 0, kBlue, kBlue, kWhite, 0, 0, 0, 0, 0}));
}

TEST(BlockTransferTest, CopiesThroughOriginsAndMovesOverlappingBlocks) {
  MemoryDC source(3, 1);
  for (int x = 0; x < 3; ++x) source.surface().SetPixel(x, 0, static_cast<Color>(x + 1));
  Surface target(5, 1);
  DeviceContext dc(target, {1, 0}, target.bounds());
  // The origin puts the first pixel in column 1, so columns 1 to 3 receive 1, 2, 3 and column 4
  // stays 0.
  dc.BitBlt(0, 0, 4, 1, source.dc(), 0, 0);  // the fourth column is past the source: left alone
  EXPECT_EQ(Read(target), (std::vector<Color>{0, 1, 2, 3, 0}));
  DeviceContext whole(target);
  // Columns 1 to 3 move to 2 to 4. Copying from left to right in place would overwrite the 2 and 3
  // before they were read and leave 1 in all three.
  whole.BitBlt(2, 0, 3, 1, whole, 1, 0);  // overlapping move to the right
  EXPECT_EQ(Read(target), (std::vector<Color>{0, 1, 1, 2, 3}));
  // The source pixel equal to 2 is skipped, so column 1 keeps its old 1.
  whole.TransparentBlt(0, 0, 3, 1, source.dc(), 0, 0, 2);
  EXPECT_EQ(Read(target), (std::vector<Color>{1, 1, 3, 2, 3}));
}

TEST(BitmapFontTest, DrawsGlyphsAndBoxesForMissingCharacters) {
  MemoryDC mem(12, 8);
  mem.dc().DrawText(0, 0, "i~", kWhite);  // small i draws as a capital; ~ is not in the font
  // Each character cell is 6 x 8, with the last column and the last row left blank as spacing.
  const char* expected[] = {
      ".###..#####.", "..#...#...#.", "..#...#...#.", "..#...#...#.",
      "..#...#...#.", "..#...#...#.", ".###..#####.", "............",
  };
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      EXPECT_EQ(mem.surface().Pixel(x, y), expected[y][x] == '#' ? kWhite : 0) << x << "," << y;
    }
  }
  // The longer line has two characters: 2 x 6 x scale 2 is 24 wide, and two lines of 8 x 2 make 32
  // high.
  EXPECT_EQ(TextExtent("ab\nc", 2), (Rect{0, 0, 24, 32}));
}

// The pixels of text drawn in black on white, '#' solid, '+' half covered, '.' white.
std::vector<std::string> Drawn(const Font& font, std::string_view text, int width, int height) {
  MemoryDC mem(width, height, kWhite);
  font.Draw(mem.dc(), 0, 0, text, 0);
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const Color c = mem.surface().Pixel(x, y);
      row += c == 0 ? '#' : c == kWhite ? '.' : c == Rgb(127, 127, 127) ? '+' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(GlyphTextTest, CoverageBlendsKerningPullsAndUtf8Decodes) {
  const std::optional<GlyphFont> sample = GlyphFont::Parse(GlyphFont::Serialize(test::SampleGlyphFont()));
  ASSERT_TRUE(sample.has_value());
  const Font font(&*sample);
  struct Case {
    const char* text;
    std::vector<std::string> rows;  // rows 3 to 5 (the baseline is at 6)
  };
  const Case cases[] = {
      {"A", {"#+....", "#+....", "#+...."}},
      {"AV", {"#+....", "#+#...", "#+#..."}},  // kerned one pixel closer than its advance
      {"VA", {"..#+..", "#.#+..", "#.#+.."}},
      {"\xC3\xA9 A", {"....#+", "....#+", "#...#+"}},  // e acute, a space, then the A
      {"B", {"......", "##....", "##...."}},           // lacking a glyph: U+FFFD's
  };
  for (const Case& c : cases) {
    const std::vector<std::string> rows = Drawn(font, c.text, 6, 9);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.begin() + 6), c.rows) << c.text;
    for (int y : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(rows[static_cast<std::size_t>(y)], "......") << c.text << " row " << y;
  }
  EXPECT_EQ(font.Extent("AV\nA"), (Rect{0, 0, 4, 17})) << "the wider line; two lines 9 apart, the last 8 high";
  EXPECT_EQ(Drawn(font, "A\nA", 3, 17)[12], "#+.") << "the second line's baseline 9 lower";
}

TEST(GlyphTextTest, WithoutGlyphsTheBitmapFontDraws) {
  MemoryDC bitmap(40, 16), fallback(40, 16);
  bitmap.dc().DrawText(0, 0, "OK?", kWhite, 2);
  Font::Bitmap(2).Draw(fallback.dc(), 0, 0, "OK?", kWhite);
  EXPECT_EQ(Read(fallback.surface()), Read(bitmap.surface()));
  EXPECT_EQ(Font::Bitmap(2).Extent("OK?"), TextExtent("OK?", 2));
}

TEST(GlyphTextTest, WrapBreaksAtSpacesAndKeepsLongWordsAndLineBreaks) {
  const Font font = Font::Bitmap(1);  // 6 pixels a character
  EXPECT_EQ(WrapText("aaa bb cccccc d", font, 40), "aaa bb\ncccccc\nd");
  EXPECT_EQ(WrapText("abcdefghij xy", font, 40), "abcdefghij\nxy");
  EXPECT_EQ(WrapText("ab\ncd ef", font, 200), "ab\ncd ef");
}

TEST(GlyphTextTest, UiFontComesFromTheSelectedResources) {
  EXPECT_TRUE(UiFont(FontFace::kText).has_glyphs()) << "the library's own skin carries its type";
  EXPECT_TRUE(UiFont(FontFace::kLarge).has_glyphs());
  SkinPackBuilder builder;
  builder.AddString(1, "a skin without fonts");
  const std::shared_ptr<const SkinPack> bare = SkinPack::Parse(builder.Serialize());
  ModuleStateScope scope(bare);
  EXPECT_FALSE(UiFont(FontFace::kText).has_glyphs());
  EXPECT_EQ(UiFont(FontFace::kText).box_height(), 8);
  EXPECT_EQ(UiFont(FontFace::kLarge).box_height(), 16) << "the bitmap font at twice its size";
}

TEST(PngTest, SnapshotRoundTripsAndABadPathFailsCleanly) {
  Surface picture(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x)
      picture.SetPixel(x, y, Rgb(static_cast<std::uint8_t>(x * 50), 7, static_cast<std::uint8_t>(y * 100)));
  }
  const auto path = std::filesystem::temp_directory_path() / "winsys_png_round_trip.png";
  ASSERT_TRUE(SavePng(picture, path.string()));
  EXPECT_EQ(Read(LoadPng(path.string())), Read(picture));
  std::filesystem::remove(path);
  EXPECT_FALSE(SavePng(picture, "/nonexistent-folder/x.png"));
  EXPECT_FALSE(SavePng(Surface(), path.string()));
  EXPECT_EQ(LoadPng("/nonexistent-folder/x.png").width(), 0);
}

}  // namespace
}  // namespace vexa::platform::ui
