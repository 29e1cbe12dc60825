/*
 * Draws a bitmap on a target as a plain block or with one colour left out. Both transparent forms
 * share DrawMasked, which marks the transparent pixels in a one-bit mask and mixes picture, mask
 * and a copy of the target off screen.
 */
#include "ui/drawing/cis_bitmap.h"

namespace vexa::ui {

using namespace platform::ui;

bool CCISBitmap::LoadBitmap(std::uint32_t id) {
  std::optional<Bitmap> loaded = LoadBitmapResource(id);
  if (!loaded) return false;
  static_cast<Bitmap&>(*this) = std::move(*loaded);
  return true;
}

void CCISBitmap::Draw(DeviceContext& dc, int x, int y) {
  const DeviceContext source(surface());
  dc.BitBlt(x, y, width(), height(), source, 0, 0);
}

void CCISBitmap::DrawTransparent(DeviceContext& dc, int x, int y, Color transparent) {
  DrawMasked(dc, x, y, transparent, false);
}

void CCISBitmap::DrawTransparentMirrored(DeviceContext& dc, int x, int y, Color transparent) {
  DrawMasked(dc, x, y, transparent, true);
}

void CCISBitmap::DrawMasked(DeviceContext& dc, int x, int y, Color transparent, bool mirrored) {
  if (empty()) return;
  const int w = width(), h = height();
  DeviceContext image(surface());
  // The copy into the one-bit mask compares pixels with the source's background colour, so this
  // must be set before that copy.
  image.SetBkColor(transparent);
  // 1 where the picture has the transparent colour.
  MemoryDC mask(Surface::Monochrome(w, h));
  mask.dc().BitBlt(0, 0, w, h, image, 0, 0);

  const Color old_bk = dc.SetBkColor(mask_background_color_);
  const Color old_text = dc.SetTextColor(mask_text_color_);
  MemoryDC work(w, h);
  work.dc().SetBkColor(mask_background_color_);
  work.dc().SetTextColor(mask_text_color_);
  work.dc().BitBlt(0, 0, w, h, dc, x, y);
  // A negative width from the right edge lays the picture right to left over the same
  // columns, so only the picture turns round.
  const int left = mirrored ? w : 0;
  const int across = mirrored ? -w : w;
  // XOR, AND, XOR picks target or picture per pixel. With target 0x0F and picture 0x33 the first
  // step gives 0x3C. Under a mask of 1 (white) the AND keeps 0x3C and the last XOR restores 0x0F;
  // under 0 (black) it becomes 0 and then 0x33. The three steps must cover the same pixels the
  // same way round.
  work.dc().StretchBlt(left, 0, across, h, image, 0, 0, w, h, RasterOp::kSrcInvert);
  work.dc().StretchBlt(left, 0, across, h, mask.dc(), 0, 0, w, h, RasterOp::kSrcAnd);
  work.dc().StretchBlt(left, 0, across, h, image, 0, 0, w, h, RasterOp::kSrcInvert);
  dc.BitBlt(x, y, w, h, work.dc(), 0, 0);
  dc.SetBkColor(old_bk);
  dc.SetTextColor(old_text);
}

}  // namespace vexa::ui
