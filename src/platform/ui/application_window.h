// Windows of the application that a caller names by a handle.
//
// A handle is either one of the library's own windows (a WindowId, whose top bit is always
// set) or, while windows are shown on a display (VEXA_DISPLAY=x11), a window of that
// display given by the display's own id: an X11 window id, as GTK's
// gdk_x11_window_get_xid() or Qt's QWidget::winId() give it. For as long as a flow uses
// such a window it stands in the window table as a top-level window at the application
// window's place and size: dialogs are placed over it and are transient for it, moving,
// hiding and showing the stand-in moves, hides and shows the application's window, and a
// picture set on it (SetWindowPicture) is painted into it. Headless, and for an id the
// display does not know, a handle that is no library window names no window.
#pragma once

#include <cstdint>

#include "platform/ui/message.h"

namespace vexa::platform::ui {

// Class name of the stand-ins.
inline constexpr const char* kApplicationWindowClass = "#application";

class WindowHandle {
 public:
  WindowHandle() = default;
  // Resolves the handle on the calling thread, which owns the stand-in it may make.
  explicit WindowHandle(std::uintptr_t handle);
  // A stand-in goes, after the application's window has been left where the stand-in
  // was, visible as it was.
  ~WindowHandle();
  WindowHandle(WindowHandle&& other) noexcept;
  WindowHandle& operator=(WindowHandle&& other) noexcept;
  WindowHandle(const WindowHandle&) = delete;
  WindowHandle& operator=(const WindowHandle&) = delete;

  // The window the handle names (a stand-in for a display's window), 0 when none.
  WindowId window() const { return window_; }

 private:
  void Release();
  WindowId window_ = 0;
  bool stand_in_ = false;
};

}  // namespace vexa::platform::ui
