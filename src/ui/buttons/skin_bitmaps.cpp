/*
 * Takes pictures from the current resources and paints them with one colour left out, using raster
 * operations alone.
 */
#include "ui/buttons/skin_bitmaps.h"

namespace vexa::ui {

using platform::ui::Bitmap;
using platform::ui::Color;
using platform::ui::DeviceContext;
using platform::ui::Palette;
using platform::ui::RasterOp;

int LoadBitmapAndPalette(std::uint32_t id, Bitmap& bitmap, Palette& palette) {
  std::optional<Bitmap> loaded = platform::ui::LoadBitmapResource(id);
  if (!loaded) return 0;
  const int bits = loaded->bits_per_pixel();
  // The 64-bit shift holds a depth of 32 without overflow. Depth 8 with a count of 0 gives 256 and
  // takes the bitmap's own colours; depth 24 gives 16777216 and takes the halftone palette.
  const std::uint64_t colors = loaded->colors_used() != 0 ? loaded->colors_used() : (std::uint64_t{1} << bits);
  palette = colors <= 256 ? Palette::FromColors(loaded->color_table()) : Palette::Halftone();
  bitmap = std::move(*loaded);
  return 1;
}

void DrawBitmapTransparent(Bitmap& bitmap, DeviceContext& dc, int x, int y, Color transparent) {
  if (bitmap.empty()) return;
  const Color old_bk = dc.SetBkColor(0xFFFFFF);
  const Color old_text = dc.SetTextColor(0);
  // The picture's own context, whose background colour picks the mask's 1 pixels.
  DeviceContext image(bitmap.surface());
  image.SetBkColor(transparent);
  Bitmap mask = Bitmap::Monochrome(bitmap.width(), bitmap.height());
  DeviceContext mask_dc(mask.surface());
  mask_dc.BitBlt(0, 0, bitmap.width(), bitmap.height(), image, 0, 0);
  // White background and black text turn mask 1 into all ones and mask 0 into zeros. With target D
  // and picture S, a 1 keeps D^S and the last XOR gives back D; a 0 clears the pixel and the XOR
  // leaves S.
  dc.BitBlt(x, y, bitmap.width(), bitmap.height(), image, 0, 0, RasterOp::kSrcInvert);
  dc.BitBlt(x, y, bitmap.width(), bitmap.height(), mask_dc, 0, 0, RasterOp::kSrcAnd);
  dc.BitBlt(x, y, bitmap.width(), bitmap.height(), image, 0, 0, RasterOp::kSrcInvert);
  dc.SetBkColor(old_bk);
  dc.SetTextColor(old_text);
}

}  // namespace vexa::ui
