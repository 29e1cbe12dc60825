// The default-skin generator's drawing helpers and the pack it embeds.
#include <algorithm>

#include <gtest/gtest.h>

#include <stdexcept>

#include "draw.h"
#include "font_raster.h"
#include "platform/default_skin.h"
#include "platform/resources.h"
#include "platform/skin_pack.h"
#include "platform/ui/surface.h"

namespace vexa::skingen {
namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | std::uint32_t{b.at(at + 3)} << 24;
}

TEST(DefaultSkin, TheEmbeddedPackIsTheLibrarysOwnResources) {
  std::string error;
  auto pack = platform::SkinPack::Parse(platform::DefaultSkinPackBytes(), &error);
  ASSERT_NE(pack, nullptr) << error;
  const auto& own = dynamic_cast<const platform::SkinPack&>(platform::OwnResources());
  EXPECT_EQ(own.entry_count(), pack->entry_count());
  EXPECT_GT(own.entry_count(), 0u);
  // The own pack reads the embedded bytes in place.
  std::span<const std::uint8_t> bitmap;
  for (std::uint32_t id = 1000; id < 1200 && bitmap.empty(); ++id) bitmap = own.FindBitmap(id);
  ASSERT_FALSE(bitmap.empty());
  const std::span<const std::uint8_t> embedded = platform::DefaultSkinPackBytes();
  EXPECT_TRUE(bitmap.data() >= embedded.data() && bitmap.data() + bitmap.size() <= embedded.data() + embedded.size());
}

// A picture whose every pixel differs, 3 x 2 so that rows need padding in both depths.
Surface SamplePicture() {
  Surface s(3, 2);
  const Color colours[] = {Rgb(255, 0, 0), Rgb(0, 255, 0),     Rgb(0, 0, 255),
                           Rgb(1, 2, 3),   Rgb(250, 251, 252), Rgb(0, 0, 0)};
  for (int i = 0; i < 6; ++i) s.SetPixel(i % 3, i / 3, colours[i]);
  return s;
}

// Draws a packed DIB the way the window system draws DIB bits, to compare pictures.
Surface Decode(const std::vector<std::uint8_t>& dib) {
  const int width = static_cast<int>(U32At(dib, 4));
  const int height = static_cast<int>(U32At(dib, 8));
  const int bits = dib.at(14);
  const std::uint32_t colours = U32At(dib, 32);
  std::vector<Color> palette;
  for (std::uint32_t i = 0; i < colours; ++i)
    palette.push_back(Rgb(dib.at(40 + 4 * i + 2), dib.at(40 + 4 * i + 1), dib.at(40 + 4 * i)));
  const std::size_t bits_at = 40 + 4 * colours;
  platform::ui::MemoryDC out(width, height, Rgb(9, 9, 9));
  EXPECT_TRUE(out.dc().DrawDib(0, 0, {width, height, bits}, dib.data() + bits_at, dib.size() - bits_at, palette.data(),
                               palette.size()));
  return out.surface();
}

TEST(DefaultSkin, CarriesEveryFaceWithItsCharactersAndKerning) {
  const platform::ResourceSource& own = platform::OwnResources();
  int previous_size = 0;
  for (platform::FontFace face :
       {platform::FontFace::kText, platform::FontFace::kCaption, platform::FontFace::kLarge}) {
    const platform::GlyphFont* font = own.FindFont(face);
    ASSERT_NE(font, nullptr) << static_cast<int>(face);
    for (char32_t c : SkinCodepoints()) EXPECT_NE(font->Find(c), nullptr) << static_cast<std::uint32_t>(c);
    EXPECT_LT(font->Kerning(U'A', U'V'), 0) << "DejaVu Sans kerns AV";
    EXPECT_GT(font->data().pixel_size, previous_size) << "the faces grow";
    previous_size = font->data().pixel_size;
    // A proportional face with small letters of their own: 'i' narrower than 'm', 'a' not 'A'.
    EXPECT_LT(font->Find(U'i')->advance, font->Find(U'm')->advance);
    EXPECT_LT(font->Find(U'a')->height, font->Find(U'A')->height + 2);
    EXPECT_LT(font->Find(U'x')->top, font->Find(U'X')->top);
  }
  ASSERT_NE(own.FindFont(platform::FontFace::kBold), nullptr);
  EXPECT_GT(own.FindFont(platform::FontFace::kBold)->Find(U'M')->advance,
            own.FindFont(platform::FontFace::kText)->Find(U'M')->advance)
      << "the bold face is wider";
}

TEST(Canvas, TextThatDoesNotFitStopsTheArt) {
  Canvas c(60, 20, 0);
  EXPECT_NO_THROW(c.CenteredText(c.bounds(), "Cancel", Rgb(255, 255, 255)));
  EXPECT_THROW(c.CenteredText(c.bounds(), "Cancel the registration", 0), std::invalid_argument);
  EXPECT_THROW(c.Text(0, 10, "Cancel", 0), std::invalid_argument) << "the box runs past the bottom";
  EXPECT_THROW(c.Text(0, 0, "OK\nCancel\nAgain", 0), std::invalid_argument);
}

TEST(PackDib, TwentyFourBitRowsArePaddedAndStoredBottomUp) {
  const Surface picture = SamplePicture();
  const std::vector<std::uint8_t> dib = PackDib24(picture);
  EXPECT_EQ(U32At(dib, 0), 40u);
  EXPECT_EQ(dib.at(14), 24);
  EXPECT_EQ(dib.size(), 40u + 2 * 12);  // 9 bytes a row padded to 12
  EXPECT_EQ(U32At(dib, 20), 24u);       // image size
  EXPECT_EQ(dib.at(40), 3);             // first stored pixel: the bottom-left, blue first
  EXPECT_EQ(Decode(dib).pixels(), picture.pixels());
}

TEST(PackDib, EightBitPaletteHoldsTheColoursUsed) {
  const Surface picture = SamplePicture();
  const std::vector<std::uint8_t> dib = PackDib8(picture);
  EXPECT_EQ(dib.at(14), 8);
  EXPECT_EQ(U32At(dib, 32), 6u);               // used colours
  EXPECT_EQ(dib.size(), 40u + 6 * 4 + 2 * 4);  // 3 bytes a row padded to 4
  EXPECT_EQ(Decode(dib).pixels(), picture.pixels());

  Surface many(300, 1);
  for (int x = 0; x < 300; ++x) many.SetPixel(x, 0, static_cast<Color>(x));
  EXPECT_THROW(PackDib8(many), std::invalid_argument);
}

TEST(Canvas, GradientsRunFromTheFirstColourToTheSecond) {
  Canvas c(4, 5, 0);
  c.VerticalGradient(c.bounds(), Rgb(0, 0, 0), Rgb(200, 100, 40));
  EXPECT_EQ(c.surface().Pixel(3, 0), Rgb(0, 0, 0));
  EXPECT_EQ(c.surface().Pixel(0, 2), Rgb(100, 50, 20));
  EXPECT_EQ(c.surface().Pixel(2, 4), Rgb(200, 100, 40));
  c.HorizontalGradient({0, 0, 4, 1}, Rgb(30, 30, 30), Rgb(0, 0, 0));
  EXPECT_EQ(c.surface().Pixel(0, 0), Rgb(30, 30, 30));
  EXPECT_EQ(c.surface().Pixel(3, 0), Rgb(0, 0, 0));
  EXPECT_EQ(c.surface().Pixel(0, 1), Rgb(50, 25, 10));  // the row below is untouched
}

TEST(Canvas, CentredTextLandsInTheMiddle) {
  Canvas c(40, 20, Rgb(255, 255, 255));
  c.CenteredText(c.bounds(), "I", 0);
  // The capital's ink: a stem about the middle of the canvas, anti-aliased at its edges.
  Rect ink{40, 20, 0, 0};
  bool grey = false;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      const Color p = c.surface().Pixel(x, y);
      if (p == Rgb(255, 255, 255)) continue;
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
      grey = grey || p != 0;
    }
  }
  ASSERT_FALSE(ink.empty());
  EXPECT_NEAR(ink.left + ink.right, 40, 2);
  EXPECT_NEAR(ink.top + ink.bottom, 20, 3);
  EXPECT_GE(ink.height(), 8) << "a capital of the 12-pixel face";
  EXPECT_TRUE(grey) << "anti-aliased";
}

TEST(RoundedRectangles, StepInAtTheCornersAndStayInside) {
  const std::vector<Rect> rects = RoundedRectangles(381, 452, 24, 8);
  ASSERT_EQ(rects.size(), 17u);
  EXPECT_EQ(rects[8], (Rect{0, 24, 381, 428}));  // the middle spans the whole width
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_GE(rects[i].left, rects[i + 1].left) << i;  // the curve widens downwards
    EXPECT_EQ(rects[i].left, 381 - rects[i].right);    // and is symmetric
    EXPECT_EQ(rects[16 - i].left, rects[i].left);      // top and bottom alike
  }
  EXPECT_GT(rects[0].left, 0);
  EXPECT_THROW(RoundedRectangles(40, 40, 30, 4), std::invalid_argument);
}

}  // namespace
}  // namespace vexa::skingen
