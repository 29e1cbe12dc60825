/*
 * Paints a slider from a channel bitmap and an optional thumb bitmap, both loaded by SetBitmaps.
 * OnPaint lays down the channel first and then the thumb, at the place ThumbRect works out from
 * the slider's position and the thumb's size. Mouse button messages can also be passed on to the
 * parent.
 */
#include "ui/drawing/bitmap_slider.h"

namespace vexa::ui {

using namespace platform::ui;

int CBitmapSliderCtrl::SetBitmaps(std::uint32_t channel, std::uint32_t thumb) {
  // The old bitmaps go first, so a failed load leaves that slot empty and OnPaint does without it.
  channel_.reset();
  thumb_.reset();
  channel_ = LoadBitmapResource(channel);
  if (thumb != 0) thumb_ = LoadBitmapResource(thumb);
  return channel_ && (thumb == 0 || thumb_) ? 1 : 0;
}

Rect CBitmapSliderCtrl::ThumbRect() const {
  const Rect w = GetWindowRect(id());
  const int thumb_width = thumb_ ? thumb_->width() : kPlainThumbWidth;
  const int thumb_height = thumb_ ? thumb_->height() : w.height();
  // The thumb's own width is taken off the travel: a control 110 wide with the plain thumb of 10
  // leaves 100 pixels to move over.
  const int x = FilledWidth(w.width() - thumb_width);
  const int y = (w.height() - thumb_height) / 2;
  return Rect::FromSize(x, y, thumb_width, thumb_height);
}

std::intptr_t CBitmapSliderCtrl::HandleMessage(const Message& m) {
  if (notify_ && (m.id == msg::kLButtonUp || m.id == msg::kLButtonDown)) {
    PostMessage(GetParent(id()), m.id == msg::kLButtonUp ? kButtonUpMessage : kButtonDownMessage);
  }
  // The slider still gets the button message, since the notice to the parent is an extra.
  return Slider::HandleMessage(m);
}

void CBitmapSliderCtrl::OnPaint(DeviceContext& dc) {
  const Rect w = GetWindowRect(id());
  if (channel_) {
    const DeviceContext source(channel_->surface());
    dc.BitBlt(0, 0, w.width(), w.height(), source, 0, 0);
  }
  const Rect thumb = ThumbRect();
  if (thumb_) {
    const DeviceContext source(thumb_->surface());
    dc.BitBlt(thumb.left, thumb.top, thumb.width(), thumb.height(), source, 0, 0);
    return;
  }
  dc.FillRect(thumb, Rgb(0xBF, 0xBF, 0xBF));
  dc.Draw3dRect(thumb, Rgb(0xFF, 0xFF, 0xFF), Rgb(0, 0, 0));
  dc.Draw3dRect({thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1}, Rgb(0xDF, 0xDF, 0xDF),
                Rgb(0x7F, 0x7F, 0x7F));
}

}  // namespace vexa::ui
