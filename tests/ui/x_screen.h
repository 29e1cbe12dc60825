// The X side of the dialog tests under a virtual X server: the server, the presenter
// module where the library looks for it, the environment that has the library show its
// windows there, and screenshots kept in the build tree.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/ui/framework.h"
#include "platform/ui/surface.h"
#include "platform/ui/windows.h"
#include "support/scoped_env.h"
#include "support/virtual_x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vexa::test {

// The test's connection looks at windows that may go at any moment: its errors are ignored.
inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class Screen {
 public:
  // Where the screenshots go.
  static std::filesystem::path Folder() { return VEXA_SNAPSHOT_DIR; }

  explicit Screen(const std::filesystem::path& library_dir) : server_("1024x768x24") {
    if (server_.name().empty()) return;
    std::filesystem::create_directories(library_dir);
    std::filesystem::copy_file(VEXA_PRESENTER_MODULE, library_dir / "vexa_presenter_x11.so",
                               std::filesystem::copy_options::overwrite_existing);
    display_env_.emplace("DISPLAY", server_.name());
    mode_env_.emplace("VEXA_DISPLAY", "x11");
    XSetErrorHandler(&IgnoreXError);
    display_ = XOpenDisplay(server_.name().c_str());
  }
  ~Screen() {
    if (display_) XCloseDisplay(display_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  bool ok() const { return display_ != nullptr; }
  // The test's own connection to the server.
  Display* display() const { return display_; }

  // The screen's pixels in area (the whole screen when empty), area's top-left at 0, 0.
  platform::ui::Surface Shot(platform::ui::Rect area = {}) {
    if (area.empty()) area = {0, 0, DisplayWidth(display_, 0), DisplayHeight(display_, 0)};
    platform::ui::Surface shot(area.width(), area.height());
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), area.left, area.top, static_cast<unsigned>(area.width()),
                  static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    for (int y = 0; y < area.height(); ++y)
      for (int x = 0; x < area.width(); ++x)
        shot.SetPixel(x, y, static_cast<platform::ui::Color>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
  }
  // Keeps the whole screen as <name>-screen.png.
  bool Keep(const std::string& name) {
    return platform::ui::SavePng(Shot(), (Folder() / (name + "-screen.png")).string());
  }

  // Waits until the screen shows the dialog's own pixels at the centres of its shown
  // controls (what a presenter that lags or misplaces the window would not), then keeps
  // the screen as <name>-screen.png.
  bool Shows(platform::ui::WindowId dialog, const std::string& name) {
    namespace win = platform::ui;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const win::Surface own = win::Snapshot(dialog);
      const win::Rect at = win::GetScreenRect(dialog);
      const win::Surface shot = Shot();
      bool same = own.width() > 0;
      for (win::WindowId child : win::GetChildren(dialog)) {
        if (!win::IsWindowVisible(child)) continue;
        const win::Rect r = win::GetWindowRect(child);
        const win::Point centre{r.left + r.width() / 2, r.top + r.height() / 2};
        same = same && shot.Pixel(at.left + centre.x, at.top + centre.y) == own.Pixel(centre.x, centre.y);
      }
      if (same) return win::SavePng(shot, (Folder() / (name + "-screen.png")).string());
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  VirtualServer server_;
  std::optional<ScopedEnv> display_env_, mode_env_;
  Display* display_ = nullptr;
};

}  // namespace vexa::test
