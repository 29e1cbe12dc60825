// Bitmap resources of the current skin: decoding, their palettes and transparent drawing.
#include <vector>

#include <gtest/gtest.h>

#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "platform/ui/bitmap.h"
#include "support/dib_bytes.h"
#include "ui/buttons/skin_bitmaps.h"

namespace vexa::ui {
namespace {

using platform::ModuleStateScope;
using platform::SkinPack;
using platform::SkinPackBuilder;
using platform::ui::Bitmap;
using platform::ui::Color;
using platform::ui::MemoryDC;
using platform::ui::Palette;
using platform::ui::PaletteEntry;
using platform::ui::Rgb;

// Grey is used only as the background, so a grey pixel in a result is one that nothing painted.
constexpr Color kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kGrey = Rgb(9, 9, 9);

// Serialises the pack and parses it again, so the bitmap reaches the loader by way of the pack
// format and not straight from the builder.
std::shared_ptr<const SkinPack> SkinWith(std::uint32_t id, const std::vector<std::uint8_t>& dib) {
  return SkinPack::Parse(SkinPackBuilder().AddBitmap(id, dib).Serialize());
}

TEST(LoadBitmapResource, DecodesTheCurrentSkinsBitmapAndRefusesCorruptOnes) {
  std::vector<std::uint8_t> dib = test::MakeDib({2, 2, 24, {kRed, kBlue, kWhite, kRed}, {}});
  // One byte short. The pack that holds it must still parse, as asserted below, so the refusal of
  // bitmap 11 comes from decoding the bitmap and not from reading the pack.
  std::vector<std::uint8_t> cut(dib.begin(), dib.end() - 1);
  auto skin = SkinPack::Parse(SkinPackBuilder().AddBitmap(10, dib).AddBitmap(11, cut).Serialize());
  ASSERT_NE(skin, nullptr);
  ModuleStateScope use_skin(skin);
  const std::optional<Bitmap> b = platform::ui::LoadBitmapResource(10);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->surface().pixels(), (std::vector<Color>{kRed, kBlue, kWhite, kRed}));
  EXPECT_FALSE(platform::ui::LoadBitmapResource(11));
  // The pack has no bitmap 12: a missing resource gives the same empty result as a corrupt one.
  EXPECT_FALSE(platform::ui::LoadBitmapResource(12));
}

TEST(LoadBitmapAndPalette, EightBitsWith200ColoursGive200EntriesAndTrueColourTheHalftonePalette) {
  std::vector<Color> table;
  // Each entry carries its own index as the red value, so entry 199 and the pixel that uses index
  // 199 can both be recognised by Rgb(199, 1, 2).
  for (std::uint32_t i = 0; i < 200; ++i) table.push_back(Rgb(static_cast<std::uint8_t>(i), 1, 2));
  const auto eight = SkinWith(1, test::MakeDib({2, 1, 8, {199, 0}, table, false, false, 200}));
  {
    // The braces end this scope before the next skin is selected. The same resource id, 1, then
    // names a different bitmap in each block.
    ModuleStateScope use_skin(eight);
    Bitmap bitmap;
    Palette palette;
    ASSERT_EQ(LoadBitmapAndPalette(1, bitmap, palette), 1);
    ASSERT_EQ(palette.size(), 200u);
    EXPECT_FALSE(palette.halftone());
    EXPECT_EQ(palette.version(), 0x300);
    EXPECT_EQ(palette.entries()[199], (PaletteEntry{199, 1, 2, 0}));
    EXPECT_EQ(bitmap.surface().Pixel(0, 0), Rgb(199, 1, 2));
  }
  // Eight bits allow 256 indices, and this table fills them all, so the palette has 256 entries
  // where the one above has 200.
  const auto full_depth = SkinWith(1, test::MakeDib({2, 1, 8, {255, 0}, std::vector<Color>(256, kRed)}));
  {
    ModuleStateScope use_skin(full_depth);
    Bitmap bitmap;
    Palette palette;
    ASSERT_EQ(LoadBitmapAndPalette(1, bitmap, palette), 1);
    EXPECT_EQ(palette.size(), 256u);
  }
  const auto true_colour = SkinWith(1, test::MakeDib({1, 1, 24, {kRed}, {}}));
  {
    ModuleStateScope use_skin(true_colour);
    Bitmap bitmap;
    Palette palette;
    ASSERT_EQ(LoadBitmapAndPalette(1, bitmap, palette), 1);
    // A 24-bit bitmap has no colour table to copy, so the palette is the halftone one, whose 256
    // entries do not come from the picture.
    EXPECT_TRUE(palette.halftone());
    EXPECT_EQ(palette.size(), 256u);
    // A missing bitmap leaves both as they were.
    EXPECT_EQ(LoadBitmapAndPalette(2, bitmap, palette), 0);
    EXPECT_EQ(bitmap.surface().Pixel(0, 0), kRed);
    EXPECT_TRUE(palette.halftone());
  }
}

TEST(DrawBitmapTransparent, LeavesTheTransparentColourUnpaintedAndRestoresColours) {
  Bitmap picture(platform::ui::Surface(3, 1));
  picture.surface().SetPixel(0, 0, kWhite);
  picture.surface().SetPixel(1, 0, kRed);
  picture.surface().SetPixel(2, 0, kBlue);
  MemoryDC target(5, 1, kGrey);
  // Colours set beforehand so that the checks at the end can tell whether drawing put back what it
  // found.
  target.dc().SetBkColor(kRed);
  target.dc().SetTextColor(kBlue);
  // The three pixels land on columns 1 to 3. White is the transparent colour, so column 1 keeps
  // the grey background, columns 2 and 3 turn red and blue, and columns 0 and 4 lie outside the
  // picture.
  DrawBitmapTransparent(picture, target.dc(), 1, 0, kWhite);
  EXPECT_EQ(target.surface().pixels(), (std::vector<Color>{kGrey, kGrey, kRed, kBlue, kGrey}));
  EXPECT_EQ(target.dc().bk_color(), kRed);
  EXPECT_EQ(target.dc().text_color(), kBlue);
}

}  // namespace
}  // namespace vexa::ui
