// A push button drawn from pictures: normal, hover (the mouse over it or the focus on it),
// pressed and disabled, and an extra one nothing selects yet. A button that is hidden is
// also disabled, and enabled again when shown. Until its normal picture is loaded it
// paints as a plain button.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"

namespace vexa::ui {

class CTrackLookButton : public platform::ui::Button {
 public:
  // The pictures by resource id (0 = none), or by name (empty = none), from the current
  // resources. All pictures are released first; the normal one is required (0 without
  // it) and the first other one that fails gives 0, leaving the button's size. Once all
  // have loaded the button is sized to the normal picture, keeping its place; 1.
  int LoadBitmaps(std::uint16_t normal, std::uint16_t hover = 0, std::uint16_t disabled = 0, std::uint16_t pressed = 0,
                  std::uint16_t extra = 0);
  int LoadBitmaps(std::string_view normal, std::string_view hover = {}, std::string_view disabled = {},
                  std::string_view pressed = {}, std::string_view extra = {});

  // 0 none, 1 pressed, 2 hover.
  std::uint32_t track_state() const { return track_state_; }
  bool hover() const { return hover_; }
  bool disabled() const { return disabled_; }

  std::intptr_t HandleMessage(const platform::ui::Message& message) override;

 protected:
  void OnCreate() override;
  void OnPaint(platform::ui::DeviceContext& dc) override;
  virtual void DrawItem(const platform::ui::DrawItemInfo& item);

 private:
  // Picture slots; slot 3 is kept free as the pictures have always been numbered.
  enum Slot { kNormal = 0, kHover = 1, kDisabled = 2, kPressed = 4, kExtra = 5, kSlots = 6 };

  template <typename Key, typename LoadOne>
  int LoadAll(const std::array<Key, 5>& keys, LoadOne load_one);
  void OnMouseMove(std::uintptr_t flags, platform::ui::Point p);
  void ResetTrackState();
  void OnLButtonDblClk(const platform::ui::Message& m);
  bool InsideClient(platform::ui::Point p) const;

  std::atomic<bool> hover_{false};
  std::array<std::optional<platform::ui::Bitmap>, kSlots> images_{};
  std::atomic<bool> disabled_{false};
  bool focus_ = false;
  bool pressed_ = false;
  std::atomic<std::uint32_t> track_state_{0};
  bool tracking_ = false;
  bool extra_state_ = false;
};

}  // namespace vexa::ui
