#include "platform/ui/framework.h"

#include "platform/ui/presenter.h"

namespace vexa::platform::ui {

bool Window::Create(WindowParams params) {
  // The object must already be owned by a shared_ptr, otherwise this throws std::bad_weak_ptr.
  params.handler = shared_from_this();
  // The id is known before kCreate arrives, so OnCreate can use it.
  id_ = 0;
  const WindowId created = CreateWindow(std::move(params));
  // On failure this also clears an id that HandleMessage may have picked up from kCreate.
  id_ = created;
  return created != 0;
}

void Window::Destroy() { DestroyWindow(id_); }

std::intptr_t Window::HandleMessage(const Message& m) {
  if (id_ == 0) id_ = m.window;  // kCreate comes before CreateWindow returns
  switch (m.id) {
    case msg::kCreate: OnCreate(); return 0;
    case msg::kDestroy: OnDestroy(); return 0;
    case msg::kTimer: OnTimer(m.wparam); return 0;
    case msg::kHotKey: OnHotKey(static_cast<int>(m.wparam)); return 0;
    case msg::kCommand: return OnCommand(CommandId(m.wparam), CommandNotification(m.wparam)) ? 1 : 0;
    case msg::kPaint:
      if (m.lparam != 0) OnPaint(*reinterpret_cast<DeviceContext*>(m.lparam));
      return 0;
    case msg::kPaintOverChildren:
      if (m.lparam != 0) OnPaintOverChildren(*reinterpret_cast<DeviceContext*>(m.lparam));
      return 0;
    case msg::kLButtonDown: OnLButtonDown({PointX(m.lparam), PointY(m.lparam)}); return 0;
    case msg::kLButtonUp: OnLButtonUp({PointX(m.lparam), PointY(m.lparam)}); return 0;
    case msg::kKeyDown: OnKeyDown(static_cast<std::uint32_t>(m.wparam)); return 0;
    default: return OnOtherMessage(m);
  }
}

std::intptr_t Dialog::DoModal(WindowId owner, const Rect& size, const std::string& caption) {
  // A dialog owned by a topmost window is topmost too, or it would open behind its owner.
  const bool topmost = owner != 0 && IsTopmost(GetTopLevel(owner));
  PrepareDisplay();  // the screen it is centred on
  if (!Create({.class_name = class_name_,
               .text = caption,
               .rect = PlaceCentred(size, owner),
               .owner = owner,
               .control_id = template_id_,
               .visible = true,
               .topmost = topmost})) {
    return -1;
  }
  const WindowId previous_focus = GetFocus();
  OnInitDialog();
  SetFocus(id());
  const std::intptr_t result = RunModalLoop(id());
  Destroy();
  // The focus goes back where it was, so the owner takes keys again.
  if (IsWindow(previous_focus)) {
    SetFocus(previous_focus);
  } else if (owner != 0) {
    SetFocus(owner);
  }
  return result;
}

// An override replaces this mapping entirely unless it calls it, so OnOK and OnCancel are not
// reached from MessageBoxDialog.
bool Dialog::OnCommand(int control_id, std::uint16_t notification) {
  if (notification != kNotifyClicked) return false;
  if (control_id == kIdOk) {
    OnOK();
    return true;
  }
  if (control_id == kIdCancel) {
    OnCancel();
    return true;
  }
  return false;
}

namespace {

void PaintTree(WindowId window, Surface& surface, Point origin, const Rect& clip) {
  if (!IsWindowVisible(window)) return;
  const Rect rect = GetWindowRect(window);
  const Rect area = Rect::FromSize(origin.x, origin.y, rect.width(), rect.height()).Intersect(clip);
  if (area.empty()) return;
  DeviceContext dc(surface, origin, area);
  SendMessage(window, msg::kPaint, 0, reinterpret_cast<std::intptr_t>(&dc));
  if (const std::shared_ptr<const Surface> picture = GetWindowPicture(window)) {
    // A context over the picture only reads it, as the source of the stretch.
    const DeviceContext source(const_cast<Surface&>(*picture));
    const StretchMode mode = dc.SetStretchMode(StretchMode::kHalftone);
    dc.StretchBlt(0, 0, rect.width(), rect.height(), source, 0, 0, picture->width(), picture->height());
    dc.SetStretchMode(mode);
  }
  std::vector<WindowId> children = GetChildren(window);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const Rect child = GetWindowRect(*it);
    PaintTree(*it, surface, {origin.x + child.left, origin.y + child.top}, area);
  }
  // A window may draw over its children (see OnPaintOverChildren).
  if (!children.empty()) SendMessage(window, msg::kPaintOverChildren, 0, reinterpret_cast<std::intptr_t>(&dc));
  if (std::optional<Region> region = GetWindowRegion(window)) {
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (!region->Contains({x - origin.x, y - origin.y})) surface.SetPixel(x, y, 0);
      }
    }
  }
}

}  // namespace

Surface Snapshot(WindowId window) {
  const Rect rect = GetWindowRect(window);
  Surface surface(rect.width(), rect.height());
  // The window is drawn at (0, 0) wherever it really lies. A hidden one leaves the surface as it
  // was constructed.
  PaintTree(window, surface, {0, 0}, surface.bounds());
  return surface;
}

}  // namespace vexa::platform::ui
