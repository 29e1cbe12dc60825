#include "platform/ui/application_window.h"

#include <utility>

#include "platform/ui/presenter.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui {

WindowHandle::WindowHandle(std::uintptr_t handle) {
  if (handle == 0) return;
  // The range check comes before the cast, which would otherwise cut a wider handle down to some
  // unrelated window's id.
  if (handle <= 0xFFFFFFFFu && IsWindow(static_cast<WindowId>(handle))) {
    window_ = static_cast<WindowId>(handle);
    return;
  }
  const std::optional<detail::DisplayWindowState> shown = detail::InspectDisplayWindow(handle);
  if (!shown) return;
  window_ = CreateWindow(
      {.class_name = kApplicationWindowClass, .rect = shown->rect, .visible = shown->mapped, .display_window = handle});
  stand_in_ = window_ != 0;
}

WindowHandle::~WindowHandle() { Release(); }

WindowHandle::WindowHandle(WindowHandle&& other) noexcept
    : window_(std::exchange(other.window_, 0)), stand_in_(std::exchange(other.stand_in_, false)) {}

WindowHandle& WindowHandle::operator=(WindowHandle&& other) noexcept {
  if (this != &other) {
    Release();
    window_ = std::exchange(other.window_, 0);
    stand_in_ = std::exchange(other.stand_in_, false);
  }
  return *this;
}

void WindowHandle::Release() {
  if (!stand_in_) return;
  stand_in_ = false;
  // The presenter may not have carried the last move or show over yet: it does so now,
  // before the stand-in goes.
  detail::ReleaseDisplayWindow(GetDisplayWindow(window_), GetWindowRect(window_), IsWindowVisible(window_));
  DestroyWindow(window_);
  window_ = 0;
}

}  // namespace vexa::platform::ui
