// A slider drawn from two bitmaps: the channel over the whole control and the thumb at
// the position. Without a thumb bitmap the thumb is a grey 3-D block. With notification on,
// a button press and release tell the parent (msg::kUser + 101 and msg::kUser + 100).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"

namespace vexa::ui {

class CBitmapSliderCtrl : public platform::ui::Slider {
 public:
  static constexpr std::uint32_t kButtonUpMessage = platform::ui::msg::kUser + 100;
  static constexpr std::uint32_t kButtonDownMessage = platform::ui::msg::kUser + 101;
  // The thumb's width when it has no bitmap.
  static constexpr int kPlainThumbWidth = 10;

  // Drops both bitmaps and loads the given ones from the current resources (thumb 0 =
  // none). 1 when the channel and the asked-for thumb loaded.
  int SetBitmaps(std::uint32_t channel, std::uint32_t thumb = 0);
  void SetNotify(bool notify) { notify_ = notify; }
  // Where the thumb is drawn, in client coordinates.
  platform::ui::Rect ThumbRect() const override;

  std::intptr_t HandleMessage(const platform::ui::Message& message) override;

 protected:
  void OnPaint(platform::ui::DeviceContext& dc) override;

 private:
  std::atomic<bool> notify_{false};
  std::optional<platform::ui::Bitmap> channel_;
  std::optional<platform::ui::Bitmap> thumb_;
};

}  // namespace vexa::ui
