#include "ui/skinned_dialog.h"

#include <algorithm>
#include <cstring>

#include "ui/skin_helpers.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {

// Layout colours of the hint letters.
constexpr std::uint32_t kHintBackgroundRed = 197;
constexpr std::uint32_t kHintTextRed = 200;
// Hot keys a dialog counts toward its hint letters: from this repeat on they show.
constexpr int kAltRepeatsForHints = 4;

std::uint8_t ClampByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

std::int32_t ReadI32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<std::int32_t>(v);
}

}  // namespace

Color LayoutColor(std::uint32_t red_id, int red, int green, int blue) {
  return Rgb(ClampByte(GetSkinInt(red_id, red)), ClampByte(GetSkinInt(red_id + 1, green)),
             ClampByte(GetSkinInt(red_id + 2, blue)));
}

std::optional<Rect> DibBounds(std::span<const std::uint8_t> dib) {
  if (dib.size() < 12) return std::nullopt;
  const std::uint32_t header = static_cast<std::uint32_t>(ReadI32(dib.data()));
  if (header == 12) {
    const int width = dib[4] | (dib[5] << 8);
    const int height = dib[6] | (dib[7] << 8);
    return Rect{0, 0, width, height};
  }
  if (header < 40 || dib.size() < 40) return std::nullopt;
  const std::int32_t width = ReadI32(dib.data() + 4);
  const std::int32_t height = ReadI32(dib.data() + 8);
  // A negative height stores the rows top-down; the size is the same.
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return Rect{0, 0, width, height < 0 ? -height : height};
}

SkinnedDialog::SkinnedDialog(int template_id, std::vector<int> bound_controls, std::uint32_t background_bitmap,
                             WindowId owner, bool topmost)
    : Dialog(template_id),
      bound_controls_(std::move(bound_controls)),
      background_bitmap_(background_bitmap),
      owner_(IsWindow(owner) ? owner : 0),
      topmost_(topmost) {}

std::intptr_t SkinnedDialog::Run() {
  template_ = platform::CurrentResources().FindDialog(static_cast<std::uint32_t>(template_id()));
  if (!template_) return -1;
  for (int id : bound_controls_) {
    const auto& controls = template_->controls;
    if (std::none_of(controls.begin(), controls.end(),
                     [&](const platform::DialogControl& c) { return c.id == static_cast<std::uint32_t>(id); }))
      return -1;
  }
  Rect size{0, 0, template_->width, template_->height};
  if (const std::optional<Rect> bitmap = DibBounds(platform::CurrentResources().FindBitmap(background_bitmap_)))
    size = *bitmap;
  // Without an owner the dialog opens at the top-left corner of the screen.
  return DoModal(0, size, template_->caption);
}

void SkinnedDialog::CreateControls() {
  if (!template_) return;
  for (const platform::DialogControl& control : template_->controls) {
    std::shared_ptr<Window> made = MakeTemplateControl(control);
    if (!made) continue;
    if (!control.visible) ShowWindow(made->id(), false);
    if (!control.enabled) EnableWindow(made->id(), false);
    controls_[static_cast<int>(control.id)] = std::move(made);
  }
}

std::shared_ptr<Window> SkinnedDialog::MakeTemplateControl(const platform::DialogControl& control) {
  const Rect rect = Rect::FromSize(control.x, control.y, control.width, control.height);
  const int id = static_cast<int>(control.id);
  if (control.class_name == Button::kClass) return MakeControl<Button>(this->id(), id, rect, control.text);
  if (control.class_name == ProgressBar::kClass) return MakeControl<ProgressBar>(this->id(), id, rect, control.text);
  if (control.class_name == Slider::kClass) return MakeControl<Slider>(this->id(), id, rect, control.text);
  return MakeControl<Static>(this->id(), id, rect, control.text);
}

void SkinnedDialog::PlaceControl(int control_id, int x, int y) {
  const WindowId control = GetChildById(id(), control_id);
  const Rect r = GetWindowRect(control);
  MoveWindow(control, Rect::FromSize(x, y, r.width(), r.height()));
}

void SkinnedDialog::MoveToOwner() {
  if (!owner_) return;
  const Rect owner = GetWindowRect(owner_);
  const Rect me = GetWindowRect(id());
  MoveWindow(id(), Rect::FromSize(owner.left, owner.top, me.width(), me.height()));
}

void SkinnedDialog::RestoreOwner() {
  if (!owner_) return;
  const Rect me = GetWindowRect(id());
  const Rect owner = GetWindowRect(owner_);
  MoveWindow(owner_, Rect::FromSize(me.left, me.top, owner.width(), owner.height()));
  ShowWindow(owner_, true);
}

void SkinnedDialog::HideOwner() {
  if (owner_) ShowWindow(owner_, false);
}

bool SkinnedDialog::TrackAltKey(const Message& message) {
  if (message.id == msg::kSysKeyDown) {
    if (++alt_count_ >= kAltRepeatsForHints) hints_shown_ = true;
    return true;
  }
  if (message.id == msg::kSysKeyUp) {
    alt_count_ = 0;
    hints_shown_ = false;
    return true;
  }
  return false;
}

void SkinnedDialog::DrawHint(DeviceContext& dc, int x, int y, char letter) const {
  const Color background = LayoutColor(kHintBackgroundRed, 255, 255, 100);
  const Color text = LayoutColor(kHintTextRed, 0, 0, 0);
  const Rect cell = TextExtent(std::string_view(&letter, 1));
  const Rect box = Rect::FromSize(x, y, cell.width() + 4, cell.height() + 4);
  dc.FillRect(box, background);
  dc.FrameRect(box, text);
  dc.DrawText(x + 2, y + 2, std::string_view(&letter, 1), text);
}

void SkinnedDialog::OnLButtonDown(Point) { PostMessage(id(), msg::kNcLButtonDown, kHitCaption, 0); }

}  // namespace vexa::ui
