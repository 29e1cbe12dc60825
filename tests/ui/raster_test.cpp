// Raster operations, monochrome masks, stretching, palettes and packed DIBs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/bitmap.h"
#include "platform/ui/palette.h"
#include "platform/ui/surface.h"
#include "support/dib_bytes.h"

namespace vexa::platform::ui {
namespace {

// kMagenta is the key colour of the mask tests and the filler of the padded colour table. No test
// expects it in a result, so a magenta pixel there means the key or a filler entry leaked through.
constexpr Color kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255), kWhite = Rgb(255, 255, 255),
                kMagenta = Rgb(255, 0, 255), kGrey = Rgb(0x80, 0x80, 0x80);

// Builds a surface one pixel high and as wide as the list, so colors[i] lands at column i and a
// result can be compared with pixels() from left to right.
Surface Row(std::vector<Color> colors) {
  Surface s(static_cast<int>(colors.size()), 1);
  for (int i = 0; i < s.width(); ++i) s.SetPixel(i, 0, colors[static_cast<std::size_t>(i)]);
  return s;
}

TEST(RasterOpTest, EachOperationCombinesSourceWithTarget) {
  struct Case {
    RasterOp op;
    Color expected;
  };
  const Color target = Rgb(0xF0, 0x0F, 0x55), source = Rgb(0x3C, 0x3C, 0xFF);
  for (const Case& c :
       {Case{RasterOp::kSrcCopy, source}, Case{RasterOp::kSrcInvert, Rgb(0xCC, 0x33, 0xAA)},
        Case{RasterOp::kSrcAnd, Rgb(0x30, 0x0C, 0x55)}, Case{RasterOp::kSrcPaint, Rgb(0xFC, 0x3F, 0xFF)}}) {
    MemoryDC dst(1, 1, target), src(1, 1, source);
    dst.dc().BitBlt(0, 0, 1, 1, src.dc(), 0, 0, c.op);
    EXPECT_EQ(dst.surface().Pixel(0, 0), c.expected) << static_cast<int>(c.op);
  }
}

// A colour block copied into a monochrome surface marks the source background colour's
// pixels 1; a monochrome block copied back expands 1 to the target's background colour and
// 0 to its text colour.
TEST(RasterOpTest, MonochromeMaskFromColourKeyAndItsExpansion) {
  MemoryDC picture(Row({kMagenta, kRed, kMagenta, kBlue}));
  picture.dc().SetBkColor(kMagenta);
  MemoryDC mask(Surface::Monochrome(4, 1));
  mask.dc().BitBlt(0, 0, 4, 1, picture.dc(), 0, 0);
  EXPECT_EQ(mask.surface().pixels(), (std::vector<Color>{kWhite, 0, kWhite, 0}));

  // Grey is neither of the two expansion colours, so a pixel the blit missed would show up as
  // grey.
  MemoryDC out(4, 1, kGrey);
  out.dc().SetBkColor(kGreen);
  out.dc().SetTextColor(kBlue);
  out.dc().BitBlt(0, 0, 4, 1, mask.dc(), 0, 0);
  EXPECT_EQ(out.surface().pixels(), (std::vector<Color>{kGreen, kBlue, kGreen, kBlue}));
}

// The three-blit transparent draw done by hand: XOR the picture, AND the mask, XOR again
// leaves the target where the key colour was and the picture elsewhere.
TEST(RasterOpTest, XorAndXorLeavesKeyPixelsUnpainted) {
  MemoryDC picture(Row({kMagenta, kRed, kWhite, kMagenta}));
  picture.dc().SetBkColor(kMagenta);
  MemoryDC mask(Surface::Monochrome(4, 1));
  mask.dc().BitBlt(0, 0, 4, 1, picture.dc(), 0, 0);
  MemoryDC target(Row({kGrey, kBlue, kGreen, kGreen}));
  // White and black make the mask expand to all ones and all zeros, which the AND below relies on:
  // ones keep the target's bits, zeros clear them. Other colours would let only some of the bits
  // through.
  target.dc().SetBkColor(kWhite);
  target.dc().SetTextColor(0);
  // Column 0 has the key colour: grey XOR magenta, kept by the AND, XOR magenta gives grey again.
  // Column 1 does not: blue XOR red is cleared to 0 by the AND, and 0 XOR red is red.
  target.dc().BitBlt(0, 0, 4, 1, picture.dc(), 0, 0, RasterOp::kSrcInvert);
  target.dc().BitBlt(0, 0, 4, 1, mask.dc(), 0, 0, RasterOp::kSrcAnd);
  target.dc().BitBlt(0, 0, 4, 1, picture.dc(), 0, 0, RasterOp::kSrcInvert);
  EXPECT_EQ(target.surface().pixels(), (std::vector<Color>{kGrey, kRed, kWhite, kGreen}));
}

// Blocks far larger than either surface move only what lies in both.
TEST(RasterOpTest, HugeBlocksMoveOnlyWhatBothSurfacesHold) {
  MemoryDC src(Row({kRed, kGreen, kBlue}));
  MemoryDC dst(4, 2, kWhite);
  // The source is 3 x 1, so from column 1 only three pixels of row 0 move; row 1 has no source row
  // and stays white.
  dst.dc().BitBlt(1, 0, 1 << 30, 1 << 30, src.dc(), 0, 0);
  EXPECT_EQ(dst.surface().pixels(), (std::vector<Color>{kWhite, kRed, kGreen, kBlue, kWhite, kWhite, kWhite, kWhite}));
  // Target column t takes source column t + 1; columns past the source's end are left.
  dst.dc().BitBlt(-5, 0, 0x7FFFFFFF, 1, src.dc(), -4, 0);
  // Columns 0 and 1 take source columns 1 and 2, green and blue. Columns 2 and 3 would need source
  // columns 3 and 4, so they keep the green and blue of the first blit.
  EXPECT_EQ(dst.surface().pixels(), (std::vector<Color>{kGreen, kBlue, kGreen, kBlue, kWhite, kWhite, kWhite, kWhite}));
  dst.dc().StretchBlt(0, 0, 1 << 30, 1 << 30, src.dc(), 0, 0, 1 << 30, 1 << 30);  // refused, not read
  // No earlier blit touched row 1, so this pixel is white only if the stretch wrote nothing here.
  EXPECT_EQ(dst.surface().Pixel(0, 1), kWhite);
}

TEST(StretchTest, NegativeWidthMirrorsInPlace) {
  MemoryDC src(Row({kRed, kGreen, kBlue}));
  MemoryDC dst(5, 1, kWhite);
  // Columns 4 + (-3) = 1 to 3, right to left.
  dst.dc().StretchBlt(4, 0, -3, 1, src.dc(), 0, 0, 3, 1);
  EXPECT_EQ(dst.surface().pixels(), (std::vector<Color>{kWhite, kBlue, kGreen, kRed, kWhite}));
  // Mirrored source and mirrored target cancel.
  MemoryDC both(3, 1, kWhite);
  // Starting at 3 with width -3 covers columns 0 to 2 on both sides, so the two reversals pair
  // each column with itself.
  both.dc().StretchBlt(3, 0, -3, 1, src.dc(), 3, 0, -3, 1);
  EXPECT_EQ(both.surface().pixels(), src.surface().pixels());
}

TEST(StretchTest, HalftoneAveragesAndColourOnColourPicksNearest) {
  MemoryDC src(2, 2);
  src.surface().SetPixel(0, 0, Rgb(0, 0, 0));
  src.surface().SetPixel(1, 0, Rgb(100, 0, 0));
  src.surface().SetPixel(0, 1, Rgb(200, 0, 0));
  src.surface().SetPixel(1, 1, Rgb(100, 40, 0));
  MemoryDC nearest(1, 1), box(1, 1);
  // No stretch mode is set on this DC, so this also pins down the default: one source pixel is
  // picked, here the top left one, and nothing is blended.
  nearest.dc().StretchBlt(0, 0, 1, 1, src.dc(), 0, 0, 2, 2);
  box.dc().SetStretchMode(StretchMode::kHalftone);
  box.dc().StretchBlt(0, 0, 1, 1, src.dc(), 0, 0, 2, 2);
  EXPECT_EQ(nearest.surface().Pixel(0, 0), Rgb(0, 0, 0));
  // The box mean is taken per channel: red (0 + 100 + 200 + 100) / 4 = 100, green 40 / 4 = 10.
  EXPECT_EQ(box.surface().Pixel(0, 0), Rgb(100, 10, 0));
  // Enlarging repeats pixels in either mode.
  MemoryDC big(4, 2);
  big.dc().SetStretchMode(StretchMode::kHalftone);
  big.dc().StretchBlt(0, 0, 4, 2, src.dc(), 0, 0, 2, 1);
  // Only source row 0 is used, and each of its pixels fills a 2 x 2 block. Column 1 still belongs
  // to the black pixel and column 2 starts the next one, with no blend such as 50 between them.
  EXPECT_EQ(big.surface().Pixel(1, 1), Rgb(0, 0, 0));
  EXPECT_EQ(big.surface().Pixel(2, 0), Rgb(100, 0, 0));
}

TEST(FrameTest, Draw3dRectPaintsTopLeftAndBottomRightEdges) {
  MemoryDC mem(4, 3, kGrey);
  mem.dc().Draw3dRect({0, 0, 4, 3}, kWhite, 0);
  const Color W = kWhite, B = 0, G = kGrey;
  // The top right and bottom left corners belong to two edges each, and the bottom-right colour
  // wins both. The inside keeps its grey.
  EXPECT_EQ(mem.surface().pixels(), (std::vector<Color>{W, W, W, B,  //
                                                        W, G, G, B,  //
                                                        B, B, B, B}));
}

TEST(PaletteTest, HalftoneAndFromColours) {
  const Palette halftone = Palette::Halftone();
  EXPECT_TRUE(halftone.halftone());
  EXPECT_EQ(halftone.size(), 256u);
  EXPECT_EQ(halftone.version(), 0x300);
  EXPECT_EQ(halftone.entries().front(), (PaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ(halftone.entries().back(), (PaletteEntry{255, 255, 255, 0}));
  const Color colors[] = {kRed, Rgb(1, 2, 3)};
  const Palette own = Palette::FromColors(colors);
  EXPECT_FALSE(own.halftone());
  EXPECT_EQ(own.entries(), (std::vector<PaletteEntry>{{255, 0, 0, 0}, {1, 2, 3, 0}}));

  MemoryDC mem(1, 1);
  // The call returns the palette selected before, null at first. Selections are compared by
  // address, so the DC holds the pointer it was given; both palettes are declared before mem and
  // so outlive it.
  EXPECT_EQ(mem.dc().SelectPalette(&own, false), nullptr);
  EXPECT_EQ(mem.dc().SelectPalette(&halftone, true), &own);
  EXPECT_EQ(mem.dc().selected_palette(), &halftone);
}

// One 3 x 2 picture (red green blue / white blue red) in every layout a bitmap resource
// may hold decodes to the same pixels.
TEST(PackedDibTest, EveryLayoutDecodesTheSamePicture) {
  const std::vector<Color> table = {kRed, kGreen, kBlue, kWhite};
  std::vector<Color> table16 = table;
  // A 4-bit picture without a used-colour count carries all 16 entries. The 12 added ones are
  // magenta, so a wrongly read index cannot pass for a picture colour.
  table16.resize(16, kMagenta);
  // Indices into the table for the 4-bit and 8-bit cases, top row first; the 24-bit and 32-bit
  // cases give the same pixels as colours.
  const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 2, 0};
  const std::vector<std::uint32_t> colors = {kRed, kGreen, kBlue, kWhite, kBlue, kRed};
  const std::vector<Color> expected = {kRed, kGreen, kBlue, kWhite, kBlue, kRed};
  struct Case {
    const char* name;
    test::DibPicture picture;
  };
  const std::vector<Case> cases = {
      {"4-bit", {3, 2, 4, indices, table16}},
      {"4-bit 4 used colours", {3, 2, 4, indices, table, false, false, 4}},
      {"4-bit core header", {3, 2, 4, indices, table16, true}},
      {"8-bit 4 used colours", {3, 2, 8, indices, table, false, false, 4}},
      {"8-bit top-down 4 used", {3, 2, 8, indices, table, false, true, 4}},
      {"24-bit", {3, 2, 24, colors, {}}},
      {"24-bit core header", {3, 2, 24, colors, {}, true}},
      {"32-bit top-down", {3, 2, 32, colors, {}, false, true}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = test::MakeDib(c.picture);
    std::string error;
    const std::optional<PackedDib> dib = ParsePackedDib(bytes, &error);
    ASSERT_TRUE(dib) << c.name << ": " << error;
    // No bytes follow the rows here, so the computed size must match the whole buffer in every
    // layout.
    EXPECT_EQ(dib->total_size(), bytes.size()) << c.name;
    const std::optional<Bitmap> bitmap = Bitmap::FromDib(*dib);
    ASSERT_TRUE(bitmap) << c.name;
    EXPECT_EQ(bitmap->surface().pixels(), expected) << c.name;
    EXPECT_EQ(bitmap->bits_per_pixel(), c.picture.bits) << c.name;
  }
}

TEST(PackedDibTest, OneBitRowsPaddedToFourBytes) {
  // 33 pixels need 5 bytes a row, stored in 8.
  test::DibPicture picture{33, 2, 1, std::vector<std::uint32_t>(66, 0), {0, kWhite}};
  picture.pixels[32] = 1;  // top row, last pixel
  picture.pixels[33] = 1;  // bottom row, first pixel
  const std::vector<std::uint8_t> bytes = test::MakeDib(picture);
  EXPECT_EQ(bytes.size(), 40u + 8u + 16u);
  const std::optional<Bitmap> b = Bitmap::FromPackedDib(bytes);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->surface().Pixel(32, 0), kWhite);
  EXPECT_EQ(b->surface().Pixel(0, 1), kWhite);
  EXPECT_EQ(b->surface().Pixel(31, 0), 0u);
  EXPECT_EQ(b->color_table().size(), 2u);
}

// The bytes a DIB takes are exactly header, table and rows: trailing bytes are not its own.
TEST(PackedDibTest, TotalSizeIgnoresTrailingBytesAndUsesUsedColourCount) {
  test::DibPicture picture{2, 2, 8, {0, 1, 1, 0}, {kRed, kBlue}, false, false, 2};
  std::vector<std::uint8_t> bytes = test::MakeDib(picture);
  const std::size_t exact = bytes.size();
  // Each row of two 8-bit pixels is padded to 4 bytes, so the total is 40 + 8 + 8 = 56.
  EXPECT_EQ(exact, 40u + 2 * 4 + 2 * 4);
  bytes.resize(exact + 100, 0xAB);
  const std::optional<PackedDib> dib = ParsePackedDib(bytes);
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->total_size(), exact);
  // Taking the 256 entries that 8 bits allow would put the rows 1024 bytes after the header,
  // beyond the 156 bytes present.
  EXPECT_EQ(dib->color_count, 2u);
}

TEST(PackedDibTest, CorruptBytesAreRefused) {
  const std::vector<std::uint8_t> good =
      test::MakeDib({3, 2, 8, {0, 1, 2, 3, 2, 0}, {kRed, kGreen, kBlue, kWhite}, false, false, 4});
  ASSERT_TRUE(ParsePackedDib(good));
  const auto with = [&](std::size_t at, std::vector<std::uint8_t> patch) {
    std::vector<std::uint8_t> b = good;
    for (std::size_t i = 0; i < patch.size(); ++i) b[at + i] = patch[i];
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
      {"table cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 50)},
      {"last row cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"unknown header size", with(0, {41, 0, 0, 0})},
      {"zero width", with(4, {0, 0, 0, 0})},
      {"negative width", with(4, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge height", with(8, {0, 0, 0, 0x10})},
      {"most negative height", with(8, {0, 0, 0, 0x80})},
      {"two planes", with(12, {2, 0})},
      {"16 bits", with(14, {16, 0})},
      {"run-length compressed", with(16, {1, 0, 0, 0})},
      {"more used colours than 8 bits allow", with(32, {1, 1, 0, 0})},
      {"used count past the bytes", with(32, {255, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePackedDib(c.bytes, &error)) << c.name;
    EXPECT_FALSE(error.empty() && !c.bytes.empty()) << c.name;
    EXPECT_FALSE(Bitmap::FromPackedDib(c.bytes)) << c.name;
  }
}

TEST(PackedDibTest, DrawnWithItsOwnColourTable) {
  const std::vector<std::uint8_t> bytes = test::MakeDib({2, 1, 8, {1, 0}, {kRed, kBlue}, false, false, 2});
  const std::optional<PackedDib> dib = ParsePackedDib(bytes);
  ASSERT_TRUE(dib);
  MemoryDC at(4, 1, kWhite);
  EXPECT_TRUE(SetDIBitsToDevice(at.dc(), 1, 0, *dib));
  // Indices 1, 0 give blue then red. Drawn at column 1 they fill columns 1 and 2, and the white on
  // both sides stays.
  EXPECT_EQ(at.surface().pixels(), (std::vector<Color>{kWhite, kBlue, kRed, kWhite}));
  MemoryDC stretched(4, 1, kWhite);
  EXPECT_TRUE(StretchDIBits(stretched.dc(), {0, 0, 4, 1}, *dib));
  // Two columns stretched over four: each source pixel is repeated twice.
  EXPECT_EQ(stretched.surface().pixels(), (std::vector<Color>{kBlue, kBlue, kRed, kRed}));
}

}  // namespace
}  // namespace vexa::platform::ui
