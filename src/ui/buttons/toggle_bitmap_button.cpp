#include "ui/buttons/toggle_bitmap_button.h"

#include "ui/buttons/skin_bitmaps.h"

namespace vexa::ui {

using namespace platform::ui;

namespace {

std::optional<Bitmap> LoadFrom(const std::shared_ptr<const platform::ResourceSource>& module, std::uint32_t id) {
  const platform::ResourceSource& source = module ? *module : platform::CurrentResources();
  return LoadBitmapResource(source, id, BitmapLoad::kMap3dColors);
}

}  // namespace

bool CToggleBitmapButton::Load(Slot slot, std::uint32_t id,
                               const std::shared_ptr<const platform::ResourceSource>& module) {
  // The slot is written only after the load succeeded, so its image, id and module stay a matching
  // set.
  std::optional<Bitmap> image = LoadFrom(module, id);
  if (!image) return false;
  images_[slot] = std::move(image);
  ids_[slot] = id;
  modules_[slot] = module;
  return true;
}

int CToggleBitmapButton::LoadBitmaps(std::uint32_t normal, std::uint32_t selected, std::uint32_t focus,
                                     std::uint32_t disabled, std::uint32_t toggled,
                                     std::shared_ptr<const platform::ResourceSource> module) {
  if (!Load(kNormal, normal, module)) return 0;
  const Rect r = GetWindowRect(id());
  MoveWindow(id(), Rect::FromSize(r.left, r.top, images_[kNormal]->width(), images_[kNormal]->height()));
  const std::pair<Slot, std::uint32_t> others[] = {
      {kSelected, selected}, {kFocus, focus}, {kDisabled, disabled}, {kToggled, toggled}};
  for (const auto& [slot, image_id] : others) {
    if (image_id != 0 && !Load(slot, image_id, module)) return 0;
  }
  return 1;
}

void CToggleBitmapButton::ReloadBitmaps() {
  for (int slot = 0; slot < kSlots; ++slot) {
    // Id 0 marks a slot that was never filled.
    if (ids_[slot] == 0) continue;
    if (std::optional<Bitmap> image = LoadFrom(modules_[slot], ids_[slot])) images_[slot] = std::move(image);
  }
}

void CToggleBitmapButton::SetToggle(std::uint32_t state) {
  // Unlike a click, this sends the parent no message.
  if (state == toggled_ || !IsWindowEnabled(id())) return;
  toggled_ = state;
  // Shown at the next paint; the window system paints on demand.
}

Bitmap* CToggleBitmapButton::Image(Slot slot) { return images_[slot] ? &*images_[slot] : nullptr; }

bool CToggleBitmapButton::InsideClient(Point p) const {
  // The window rectangle is moved to the origin to match mouse coordinates: a button from (100,
  // 50) to (140, 70) is tested as 0, 0, 40, 20.
  const Rect r = GetWindowRect(id());
  return Rect{0, 0, r.width(), r.height()}.Contains(p);
}

void CToggleBitmapButton::OnMouseMove(Point p) {
  // Hover is tracked only for a button that has a picture to show for it.
  if (Image(kFocus) == nullptr) return;
  if (InsideClient(p)) {
    SetFocus(id());
    hover_ = true;
    // With the capture held, moves outside the button still arrive here, and the first of them
    // ends the hover.
    SetCapture(id());
  } else {
    hover_ = false;
    // Dragging off the button drops the press, so coming back and releasing does not flip it.
    pressed_ = false;
    if (GetCapture() == id()) ReleaseCapture();
  }
}

std::intptr_t CToggleBitmapButton::HandleMessage(const Message& m) {
  const Point at{PointX(m.lparam), PointY(m.lparam)};
  switch (m.id) {
    case msg::kMouseMove: OnMouseMove(at); break;
    case msg::kSetCursor:
      if (IsWindowEnabled(id())) {
        SetCursor(Cursor::kHand);
        return 1;
      }
      break;
    case msg::kSysColorChange:
      Button::HandleMessage(m);
      ReloadBitmaps();
      return 0;
    case msg::kLButtonDown:
      if (!pressed_ && InsideClient(at)) pressed_ = true;
      break;
    case msg::kLButtonUp:
      if (pressed_ && InsideClient(at)) {
        pressed_ = false;
        toggled_ = toggled_ == 0 ? 1 : 0;
        SendMessage(GetParent(id()), kToggledMessage, id(), 0);
      }
      break;
    default: break;
  }
  return Button::HandleMessage(m);
}

void CToggleBitmapButton::OnPaint(DeviceContext& dc) { DrawItem(MakeDrawItem(dc)); }

void CToggleBitmapButton::DrawItem(const DrawItemInfo& item) {
  const bool selected = (item.state & kItemSelected) != 0;
  const bool disabled = (item.state & kItemDisabled) != 0;
  const bool focus = (item.state & kItemFocus) != 0;
  Bitmap* image = Image(kNormal);
  // A case counts only if its picture is loaded, else the next is tried. Untoggled and held down
  // without a selected picture, the button shows the focus picture if it has focus and hover. Once
  // toggled, the disabled picture appears only when the button is not selected and the focus case
  // did not apply.
  if (toggled_ == 0) {
    if (selected && Image(kSelected) != nullptr && pressed_) {
      image = Image(kSelected);
    } else if (focus && Image(kFocus) != nullptr && hover_) {
      image = Image(kFocus);
    } else if (disabled && Image(kDisabled) != nullptr) {
      image = Image(kDisabled);
    }
  } else if (!selected && focus && Image(kToggled) != nullptr) {
    image = Image(kToggled);
  } else if (!selected && disabled && Image(kDisabled) != nullptr) {
    image = Image(kDisabled);
  } else if (Image(kToggled) != nullptr) {
    image = Image(kToggled);
  }
  // The fill has to come first, because the white pixels of the picture are then left unpainted.
  item.dc->FillRect(item.item, background_);
  if (image != nullptr) DrawBitmapTransparent(*image, *item.dc, 0, 0, 0xFFFFFF);
}

}  // namespace vexa::ui
