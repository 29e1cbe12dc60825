// What the skinned modal dialogs of the capture and adjustment flows share: a dialog
// made from a template of the current resources, its controls created from that
// template, layout colours, hot-key hint letters, dragging by any point and the owner
// window that style 0x2 hides while the dialog shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"
#include "ui/drawing/gray_dib.h"

namespace vexa::ui {

// Layout values of the current skin with the code's defaults: three values from red_id
// on as a colour or as channels, two from x_id as a point, four from left_id as a
// rectangle (left, top, width, height).
platform::ui::Color LayoutColor(std::uint32_t red_id, int red, int green, int blue);
ChannelColor LayoutChannels(std::uint32_t red_id, int red, int green, int blue);
platform::ui::Point LayoutPoint(std::uint32_t x_id, int x, int y);
platform::ui::Rect LayoutRect(std::uint32_t left_id, int left, int top, int width, int height);

// The pause of the dialogs' frame callbacks and preview after each frame, which paces
// the preview.
inline constexpr std::uint32_t kFramePauseMs = 10;

// A window as the sensor receives it.
inline void* SensorWindow(platform::ui::WindowId window) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
}

// A button of the template drawn from three bitmaps of the skin.
struct SkinnedButton {
  int control_id;
  std::uint16_t normal, hover, pressed;
};

class SkinnedDialog : public platform::ui::Dialog {
 public:
  // Runs the dialog modally at its template's size (or its background bitmap's, when
  // the skin has that bitmap): kIdOk, kIdCancel, or -1 when the current resources lack
  // the template or a control the dialog binds, or ask for a dialog over 4096 pixels a
  // side, and nothing was shown.
  std::intptr_t Run();

 protected:
  SkinnedDialog(int template_id, std::vector<int> bound_controls, std::uint32_t background_bitmap,
                std::vector<SkinnedButton> buttons, platform::ui::WindowId owner, bool topmost);

  // The control of the template with this id, created in OnInitDialog; null if none.
  template <typename T>
  std::shared_ptr<T> Control(int control_id) const {
    const auto it = controls_.find(control_id);
    return it == controls_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }
  // Creates every control of the template (call from OnInitDialog).
  void CreateControls();
  // Makes one control of the template's class (the skinned buttons as such); a dialog
  // may bind its own classes.
  virtual std::shared_ptr<platform::ui::Window> MakeTemplateControl(const platform::DialogControl& control);
  // Moves a control to a new top-left corner, keeping its size.
  void PlaceControl(int control_id, int x, int y);

  platform::ui::WindowId owner() const { return owner_; }
  bool topmost() const { return topmost_; }
  // With an owner: moves the dialog to the owner's top-left corner.
  void MoveToOwner();
  // With an owner: moves the owner to the dialog's top-left corner (size and z-order
  // unchanged) and shows it.
  void RestoreOwner();
  void HideOwner();

  // Counts Alt key repeats: the hint letters show from the fourth repeat and hide when
  // Alt is let go. True when the message was one of these keys.
  bool TrackAltKey(const platform::ui::Message& message);
  bool hints_shown() const { return hints_shown_; }
  void HideHints() { hints_shown_ = false; }
  // Draws one hint letter: a small box in the hint background colour with the letter,
  // standing a little above (x, y), the place of what the key works.
  void DrawHint(platform::ui::DeviceContext& dc, int x, int y, char letter) const;

  // The blinking mark: the first blink comes at once, then one every 800 ms on the
  // timer given; blink_index() says which of the two pictures shows.
  void StartBlinking(std::uintptr_t timer);
  void Blink(std::uintptr_t timer);
  int blink_index() const { return blink_phase_ == 1 ? 0 : 1; }

  // Paints off screen and copies the result to the window in one block: the background
  // bitmap (or the background colour where the skin has none), then paint_over.
  void PaintOffScreen(platform::ui::DeviceContext& dc, platform::ui::Color background,
                      const std::function<void(platform::ui::DeviceContext&)>& paint_over);
  // Draws a bitmap at its own size; nothing for a bitmap the skin lacks.
  static void DrawBitmap(platform::ui::DeviceContext& dc, std::optional<platform::ui::Bitmap>& bitmap, int x, int y);

  // Any press on the dialog drags it.
  void OnLButtonDown(platform::ui::Point at) override;

 private:
  std::vector<int> bound_controls_;
  std::vector<SkinnedButton> buttons_;
  std::uint32_t background_bitmap_;
  std::optional<platform::ui::Bitmap> background_;
  platform::ui::WindowId owner_;
  bool topmost_;
  const platform::DialogTemplate* template_ = nullptr;
  std::map<int, std::shared_ptr<platform::ui::Window>> controls_;
  std::atomic<int> blink_phase_{1};
  int alt_count_ = 0;
  std::atomic<bool> hints_shown_{false};  // read by tests from another thread
};

}  // namespace vexa::ui
