#include "ui/buttons/track_look_button.h"

namespace vexa::ui {

using namespace platform::ui;

template <typename Key, typename LoadOne>
int CTrackLookButton::LoadAll(const std::array<Key, 5>& keys, LoadOne load_one) {
  for (auto& image : images_) image.reset();
  // Maps the argument order to the slots, which skip number 3: the pressed key, at index 3, goes
  // to slot 4 and the extra key to slot 5.
  static constexpr Slot kOrder[5] = {kNormal, kHover, kDisabled, kPressed, kExtra};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // An empty key skips a picture, except the normal one, which is tried whatever its key is.
    if (i > 0 && keys[i] == Key{}) continue;
    images_[kOrder[i]] = load_one(keys[i]);
    // Pictures loaded before the failure stay, so a button whose hover picture failed still paints
    // its normal one.
    if (!images_[kOrder[i]]) return 0;
  }
  // Sized only once every picture asked for has loaded; a failed load keeps the size.
  const Rect r = GetWindowRect(id());
  MoveWindow(id(), Rect::FromSize(r.left, r.top, images_[kNormal]->width(), images_[kNormal]->height()));
  return 1;
}

int CTrackLookButton::LoadBitmaps(std::uint16_t normal, std::uint16_t hover, std::uint16_t disabled,
                                  std::uint16_t pressed, std::uint16_t extra) {
  return LoadAll(std::array<std::uint16_t, 5>{normal, hover, disabled, pressed, extra},
                 [](std::uint16_t id) { return LoadBitmapResource(id); });
}

int CTrackLookButton::LoadBitmaps(std::string_view normal, std::string_view hover, std::string_view disabled,
                                  std::string_view pressed, std::string_view extra) {
  return LoadAll(std::array<std::string_view, 5>{normal, hover, disabled, pressed, extra},
                 [](std::string_view name) { return LoadNamedBitmapResource(name); });
}

bool CTrackLookButton::InsideClient(Point p) const {
  const Rect r = GetWindowRect(id());
  return Rect{0, 0, r.width(), r.height()}.Contains(p);
}

// Takes the starting state from the window; later changes come through kEnable.
void CTrackLookButton::OnCreate() { disabled_ = !IsWindowEnabled(id()); }

void CTrackLookButton::ResetTrackState() {
  track_state_ = 0;
  pressed_ = false;
  hover_ = false;
  focus_ = false;
}

void CTrackLookButton::OnMouseMove(std::uintptr_t flags, Point p) {
  focus_ = GetFocus() == id();
  // Tracking continues only while this button still has the capture. If the capture went elsewhere
  // or the track state was cleared, the code below starts again.
  if (tracking_ && GetCapture() == id() && track_state_ != 0) {
    if (InsideClient(p)) return;
    ResetTrackState();
    tracking_ = false;
    ReleaseCapture();
    return;
  }
  SetCapture(id());
  // A move with the left button held starts in state 1, any other in state 2.
  pressed_ = (flags & kMouseLeftButton) != 0;
  tracking_ = true;
  track_state_ = pressed_ ? 1 : 2;
  hover_ = true;
}

void CTrackLookButton::OnLButtonDblClk(const Message& m) {
  pressed_ = true;
  if (GetFocus() == id()) {
    track_state_ = 1;
    // A double click presses the button as a second button-down would.
    Button::HandleMessage({m.window, msg::kLButtonDown, m.wparam, m.lparam});
    // Back to 0 after the forwarded press, so the next move takes the capture and sets the flags
    // again.
    track_state_ = 0;
  } else {
    SetFocus(id());
  }
}

std::intptr_t CTrackLookButton::HandleMessage(const Message& m) {
  const Point at{PointX(m.lparam), PointY(m.lparam)};
  switch (m.id) {
    case msg::kMouseMove: OnMouseMove(m.wparam, at); return 0;
    case msg::kLButtonDown:
      pressed_ = true;
      hover_ = false;
      track_state_ = 1;
      // A push button takes the focus when pressed, so a double click finds it focused.
      SetFocus(id());
      return Button::HandleMessage(m);
    case msg::kLButtonUp:
      pressed_ = false;
      hover_ = true;
      track_state_ = 2;
      return Button::HandleMessage(m);  // sends the click
    case msg::kLButtonDblClk: OnLButtonDblClk(m); return 0;
    case msg::kSetFocus:
      track_state_ = pressed_ ? 1 : 2;
      focus_ = false;
      hover_ = false;
      return Button::HandleMessage(m);
    case msg::kKillFocus:
      track_state_ = 0;
      focus_ = false;
      hover_ = false;
      return Button::HandleMessage(m);
    case msg::kEnable: disabled_ = m.wparam == 0; return 0;
    case msg::kShowWindow:
      // A hidden button takes no clicks and draws disabled.
      EnableWindow(id(), m.wparam != 0);
      return 0;
    case msg::kSetCursor:
    case msg::kEraseBackground: return 1;
    default: return Button::HandleMessage(m);
  }
}

void CTrackLookButton::OnPaint(DeviceContext& dc) {
  // Without its pictures it still shows as a plain button with its text.
  if (!images_[kNormal]) {
    Button::OnPaint(dc);
    return;
  }
  DrawItem(MakeDrawItem(dc));
}

void CTrackLookButton::DrawItem(const DrawItemInfo& item) {
  std::optional<Bitmap>* image = &images_[kNormal];
  // The first flag that holds wins: disabled, then pressed, then focus or hover. A pressed button
  // under the mouse therefore shows the pressed picture.
  if (disabled_) {
    image = &images_[kDisabled];
  } else if (pressed_) {
    image = &images_[kPressed];
  } else if (focus_ || hover_) {
    image = &images_[kHover];
  } else if (extra_state_) {
    image = &images_[kExtra];
  }
  // A missing picture falls back to the normal one and not to the next state: pressed without a
  // pressed picture shows normal, even with the focus.
  if (!*image) image = &images_[kNormal];
  if (!*image) return;
  const DeviceContext source((*image)->surface());
  // Copied unscaled from the top left corner, which fits because LoadAll gave the button the size
  // of the normal picture.
  item.dc->BitBlt(0, 0, item.item.width(), item.item.height(), source, 0, 0);
}

}  // namespace vexa::ui
