// A two-state picture button: the enrolment wizard's finger buttons and its welcome box.
//
// It shows its normal or toggled image, the selected image while held down, the focus
// image while the mouse is over it (only when it has one) and the disabled image when
// disabled; white pixels of the image let the background colour through. A click flips
// its state and sends the parent msg::kUser + 1 (wparam: the button) before the button-up
// returns, then the usual kCommand click.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/resources.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/controls.h"

namespace vexa::ui {

class CToggleBitmapButton : public platform::ui::Button {
 public:
  // Sent to the parent when a click flips the button.
  static constexpr std::uint32_t kToggledMessage = platform::ui::msg::kUser + 1;

  // Loads the images by resource id (0 = none) from module, or from the current resources
  // when module is null. The normal image is required (0 without it); the button is then
  // sized to it, keeping its place. The others load in the order selected, focus, disabled,
  // toggled, and the first that fails gives 0, keeping those loaded before. 1 on success.
  int LoadBitmaps(std::uint32_t normal, std::uint32_t selected = 0, std::uint32_t focus = 0, std::uint32_t disabled = 0,
                  std::uint32_t toggled = 0, std::shared_ptr<const platform::ResourceSource> module = nullptr);
  // Loads each image again from where it came from; one that fails keeps the old image.
  void ReloadBitmaps();

  std::uint32_t GetToggle() const { return toggled_; }
  // Only an enabled button changes state.
  virtual void SetToggle(std::uint32_t state);

  void SetBackgroundColor(platform::ui::Color c) { background_ = c; }
  bool hover() const { return hover_; }

  std::intptr_t HandleMessage(const platform::ui::Message& message) override;

 protected:
  void OnPaint(platform::ui::DeviceContext& dc) override;
  virtual void DrawItem(const platform::ui::DrawItemInfo& item);

 private:
  // Image slots, in the order the ids are kept.
  enum Slot { kNormal, kToggled, kSelected, kFocus, kDisabled, kSlots };

  bool Load(Slot slot, std::uint32_t id, const std::shared_ptr<const platform::ResourceSource>& module);
  platform::ui::Bitmap* Image(Slot slot);
  bool InsideClient(platform::ui::Point p) const;
  void OnMouseMove(platform::ui::Point p);

  std::atomic<bool> hover_{false};
  std::atomic<platform::ui::Color> background_{0xFFFFFF};
  std::atomic<std::uint32_t> toggled_{0};
  bool pressed_ = false;
  std::array<std::optional<platform::ui::Bitmap>, kSlots> images_{};
  std::array<std::uint32_t, kSlots> ids_{};
  std::array<std::shared_ptr<const platform::ResourceSource>, kSlots> modules_{};
};

}  // namespace vexa::ui
