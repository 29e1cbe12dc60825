// The X11 presenter module's entry point, and the window-system calls of its back end
// (presenter_x11.cpp) forwarded to the library that loaded it. The back end runs on the
// presenter thread alone, so the host it was handed is kept for that thread only: two
// libraries loaded side by side may each run a presenter through the same module.
#include <string>

#include "platform/ui/framework.h"
#include "platform/ui/presenter.h"
#include "platform/ui/presenter_backend.h"
#include "platform/ui/queue.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui {
namespace {

thread_local const detail::PresenterHost* t_host = nullptr;

const detail::PresenterHost& Host() { return *t_host; }

// Hands the host to this thread's calls for the life of one run.
class HostBinding {
 public:
  explicit HostBinding(const detail::PresenterHost* host) { t_host = host; }
  ~HostBinding() { t_host = nullptr; }
  HostBinding(const HostBinding&) = delete;
  HostBinding& operator=(const HostBinding&) = delete;
};

}  // namespace

std::uint64_t ChangeCount() { return Host().change_count(); }
std::vector<WindowId> GetTopLevelWindows() { return Host().top_level_windows(); }
Rect GetWindowRect(WindowId window) { return Host().window_rect(window); }
bool IsWindowVisible(WindowId window) { return Host().is_visible(window); }
bool IsTopmost(WindowId window) { return Host().is_topmost(window); }
WindowId GetOwner(WindowId window) { return Host().owner(window); }
std::string GetClassName(WindowId window) { return Host().class_name(window); }
std::string GetWindowText(WindowId window) { return Host().window_text(window); }
std::optional<Region> GetWindowRegion(WindowId window) { return Host().window_region(window); }
Cursor GetCursor() { return Host().cursor(); }
Surface Snapshot(WindowId window) { return Host().snapshot(window); }
Color Surface::Pixel(int x, int y) const { return Host().surface_pixel(*this, x, y); }
bool PostMessage(WindowId window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  return Host().post_message(window, id, wparam, lparam);
}
void InputMouse(std::uint32_t id, Point screen) { Host().input_mouse(id, screen); }
void InputKey(std::uint32_t key, std::uint32_t modifiers, bool down) { Host().input_key(key, modifiers, down); }
void SetScreenArea(const Rect& area) { Host().set_screen_area(area); }
std::uintptr_t GetDisplayWindow(WindowId window) { return Host().display_window(window); }
std::shared_ptr<const Surface> GetWindowPicture(WindowId window) { return Host().window_picture(window); }

namespace detail {
void NoteChange() { Host().note_change(); }
}  // namespace detail

}  // namespace vexa::platform::ui

extern "C" __attribute__((visibility("default"))) void VexaPresenter_Run(
    const vexa::platform::ui::detail::PresenterLink* link, const vexa::platform::ui::detail::PresenterHost* host,
    std::string* outcome) {
  using namespace vexa::platform::ui::detail;
  if (host == nullptr || host->version != kPresenterHostVersion || host->size != sizeof(PresenterHost)) {
    *outcome = std::string(kPresenterModuleName) + " belongs to another build of the library";
    return;
  }
  const vexa::platform::ui::HostBinding binding(host);
  *outcome = RunPresenterBackend(*link);
}
