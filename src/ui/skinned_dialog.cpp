#include "ui/skinned_dialog.h"

#include <algorithm>

#include "platform/skin_pack.h"
#include "platform/ui/font.h"
#include "ui/buttons/track_look_button.h"
#include "ui/drawing/bitmap_slider.h"
#include "ui/drawing/gradient_progress.h"
#include "ui/drawing/my_static.h"
#include "ui/skin_helpers.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {

// Layout colours of the hint letters.
constexpr std::uint32_t kHintBackgroundRed = 197;
constexpr std::uint32_t kHintTextRed = 200;
// Hot keys a dialog counts toward its hint letters: from this repeat on they show.
constexpr int kAltRepeatsForHints = 4;
// Hint letters stand this far above what their keys work.
constexpr int kHintRise = 15;
constexpr std::uint32_t kFirstBlinkMs = 1;
constexpr std::uint32_t kBlinkMs = 800;
// The largest dialog a skin may ask for, per side.
constexpr int kMaxDialogSide = 4096;

std::uint32_t ClampByte(int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); }

// A place or size from the layout, kept to the range a skin's dialog templates allow so
// that sums of two stay inside an int.
int LayoutCoordinate(std::uint32_t id, int default_value) {
  constexpr int kLimit = platform::skin_pack_format::kMaxCoordinate;
  return std::clamp(GetSkinInt(id, default_value), -kLimit, kLimit);
}

}  // namespace

// Red, green and blue sit at three consecutive ids, so 197 also reads 198 and 199. Each is clamped
// by itself: 300 becomes 255 and -5 becomes 0.
ChannelColor LayoutChannels(std::uint32_t red_id, int red, int green, int blue) {
  return {ClampByte(GetSkinInt(red_id, red)), ClampByte(GetSkinInt(red_id + 1, green)),
          ClampByte(GetSkinInt(red_id + 2, blue))};
}

Color LayoutColor(std::uint32_t red_id, int red, int green, int blue) {
  const ChannelColor c = LayoutChannels(red_id, red, green, blue);
  return Rgb(static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2]));
}

Point LayoutPoint(std::uint32_t x_id, int x, int y) {
  return {LayoutCoordinate(x_id, x), LayoutCoordinate(x_id + 1, y)};
}

// The third and fourth ids hold a width and a height, not a right and a bottom edge: 10, 20, 70,
// 25 gives a rectangle from (10, 20) to (80, 45).
Rect LayoutRect(std::uint32_t left_id, int left, int top, int width, int height) {
  return Rect::FromSize(LayoutCoordinate(left_id, left), LayoutCoordinate(left_id + 1, top),
                        LayoutCoordinate(left_id + 2, width), LayoutCoordinate(left_id + 3, height));
}

// An owner that is no window at this moment is stored as 0, which turns MoveToOwner, RestoreOwner
// and HideOwner into no-ops.
SkinnedDialog::SkinnedDialog(int template_id, std::vector<int> bound_controls, std::uint32_t background_bitmap,
                             std::vector<SkinnedButton> buttons, WindowId owner, bool topmost)
    : Dialog(template_id),
      bound_controls_(std::move(bound_controls)),
      buttons_(std::move(buttons)),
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
  // The dialog takes the size of its background bitmap.
  background_ = LoadBitmapResource(background_bitmap_);
  if (background_) size = {0, 0, background_->width(), background_->height()};
  // Every paint makes a picture of the whole window: a skin cannot ask for a giant one.
  if (size.width() > kMaxDialogSide || size.height() > kMaxDialogSide) return -1;
  // Centred on the screen, or on the owner, which style 0x2 then has it cover
  // (MoveToOwner); owned, the dialog stays above its owner and is transient for it.
  return DoModal(owner_, size, template_->caption);
}

// Without a template, nothing is created. A control that could not be made is skipped and gets no
// entry in controls_.
void SkinnedDialog::CreateControls() {
  if (!template_) return;
  for (const platform::DialogControl& control : template_->controls) {
    std::shared_ptr<Window> made = MakeTemplateControl(control);
    if (!made) continue;
    if (!control.visible) ShowWindow(made->id(), false);
    if (!control.enabled) EnableWindow(made->id(), false);
    // The entry shares ownership of the control. If a template repeats an id, the later control
    // takes over the entry.
    controls_[static_cast<int>(control.id)] = std::move(made);
  }
}

std::shared_ptr<Window> SkinnedDialog::MakeTemplateControl(const platform::DialogControl& control) {
  const Rect rect = Rect::FromSize(control.x, control.y, control.width, control.height);
  const int id = static_cast<int>(control.id);
  // The button list is searched before the class name, so a listed id becomes a picture button
  // whatever class the template gives it. The first matching entry decides.
  for (const SkinnedButton& button : buttons_) {
    if (button.control_id != id) continue;
    auto made = MakeControl<CTrackLookButton>(this->id(), id, rect, control.text);
    // A skin without the pictures keeps the template's plain button.
    if (made) made->LoadBitmaps(button.normal, button.hover, 0, button.pressed);
    return made;
  }
  if (control.class_name == Button::kClass) return MakeControl<Button>(this->id(), id, rect, control.text);
  if (control.class_name == ProgressBar::kClass)
    return MakeControl<CGradientProgressCtrl>(this->id(), id, rect, control.text);
  if (control.class_name == Slider::kClass) return MakeControl<CBitmapSliderCtrl>(this->id(), id, rect, control.text);
  // Any class not matched above ends up as a static text control.
  return MakeControl<CMyStatic>(this->id(), id, rect, control.text);
}

void SkinnedDialog::PlaceControl(int control_id, int x, int y) {
  const WindowId control = GetChildById(id(), control_id);
  const Rect r = GetWindowRect(control);
  MoveWindow(control, Rect::FromSize(x, y, r.width(), r.height()));
}

// Takes over only the owner's top-left corner; the dialog keeps its own size.
void SkinnedDialog::MoveToOwner() {
  if (!owner_) return;
  const Rect owner = GetWindowRect(owner_);
  const Rect me = GetWindowRect(id());
  MoveWindow(id(), Rect::FromSize(owner.left, owner.top, me.width(), me.height()));
}

// The reverse of MoveToOwner: a dialog dragged to (300, 200) brings its owner back at (300, 200),
// in the owner's own size, and shows it again.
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

// Key-downs add up until a key-up resets them, so holding the key reaches the fourth repeat and
// turns the hints on. True means only that the message was one of these two, not that hints_shown_
// changed.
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
  const platform::ui::Font font = platform::ui::UiFont(platform::FontFace::kBold);
  const std::string_view label(&letter, 1);
  // The letter's box ends a pixel above the control at (x, y).
  const Rect box{x, y - kHintRise, x + font.Extent(label).width() + 6, y - 1};
  dc.FillRect(box, background);
  dc.FrameRect(box, text);
  font.DrawCentred(dc, box, label, text);
}

// The first interval is 1 ms, so the first blink comes almost at once; Blink then sets the same
// timer to 800 ms.
void SkinnedDialog::StartBlinking(std::uintptr_t timer) { SetTimer(id(), timer, kFirstBlinkMs); }

void SkinnedDialog::Blink(std::uintptr_t timer) {
  blink_phase_ = blink_phase_ == 1 ? 0 : 1;
  SetTimer(id(), timer, kBlinkMs);
}

// Colour, background bitmap and the caller's drawing are put together in memory and copied over in
// one step, so no half-drawn state reaches the window. The colour shows wherever the bitmap is
// missing or does not reach.
void SkinnedDialog::PaintOffScreen(DeviceContext& dc, Color background,
                                   const std::function<void(DeviceContext&)>& paint_over) {
  const Rect window = GetWindowRect(id());
  MemoryDC off_screen(window.width(), window.height(), background);
  DrawBitmap(off_screen.dc(), background_, 0, 0);
  paint_over(off_screen.dc());
  dc.BitBlt(0, 0, window.width(), window.height(), off_screen.dc(), 0, 0);
}

// A bitmap that was not loaded or is empty draws nothing, which lets PaintOffScreen call this
// without checking background_.
void SkinnedDialog::DrawBitmap(DeviceContext& dc, std::optional<Bitmap>& bitmap, int x, int y) {
  if (!bitmap || bitmap->empty()) return;
  DeviceContext source(bitmap->surface());
  dc.BitBlt(x, y, bitmap->width(), bitmap->height(), source, 0, 0);
}

// Passes a press on the dialog's surface off as one on the caption, so the window can be dragged
// by its background.
void SkinnedDialog::OnLButtonDown(Point) { PostMessage(id(), msg::kNcLButtonDown, kHitCaption, 0); }

}  // namespace vexa::ui
