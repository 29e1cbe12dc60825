// A bitmap drawn with one colour transparent, plainly or mirrored left to right: the
// overlays on grey images.
#pragma once

#include <cstdint>

#include "platform/ui/bitmap.h"
#include "platform/ui/surface.h"

namespace vexa::ui {

class CCISBitmap : public platform::ui::Bitmap {
 public:
  CCISBitmap() = default;
  explicit CCISBitmap(platform::ui::Bitmap bitmap) : Bitmap(std::move(bitmap)) {}

  // Replaces the picture with bitmap resource id of the current resources; false (keeping
  // the old one) when it is missing or refused.
  bool LoadBitmap(std::uint32_t id);

  // Draws the bitmap at (x, y) leaving the target where the bitmap has the transparent
  // colour. The work is done in a bitmap of the picture's size and copied in one block.
  virtual void DrawTransparent(platform::ui::DeviceContext& dc, int x, int y, platform::ui::Color transparent);
  // The same with the picture mirrored left to right; the background stays as it was.
  virtual void DrawTransparentMirrored(platform::ui::DeviceContext& dc, int x, int y, platform::ui::Color transparent);
  // A plain copy at (x, y) in the bitmap's size.
  void Draw(platform::ui::DeviceContext& dc, int x, int y);

  virtual ~CCISBitmap() = default;

 private:
  void DrawMasked(platform::ui::DeviceContext& dc, int x, int y, platform::ui::Color transparent, bool mirrored);

  // The colours the mask's 0 and 1 pixels expand to.
  platform::ui::Color mask_text_color_ = 0;
  platform::ui::Color mask_background_color_ = 0xFFFFFF;
};

}  // namespace vexa::ui
