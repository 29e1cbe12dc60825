/*
 * Loads the presenter module once and hands it a table of window-system functions, its way back
 * into the library. Load must have returned true before Run, which calls the entry point unchecked
 * and blocks the calling thread until the back end returns.
 */
#include "platform/ui/presenter_module.h"

#include "platform/folders.h"
#include "platform/ui/framework.h"
#include "platform/ui/presenter.h"
#include "platform/ui/queue.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui::detail {
namespace {

// The window system as the module sees it.
constexpr PresenterHost MakeHost() {
  // A member added to PresenterHost stays null until it is assigned here.
  PresenterHost host;
  host.version = kPresenterHostVersion;
  host.size = sizeof(PresenterHost);
  host.change_count = &ChangeCount;
  host.note_change = &NoteChange;
  host.top_level_windows = &GetTopLevelWindows;
  host.window_rect = &GetWindowRect;
  host.is_visible = &IsWindowVisible;
  host.is_topmost = &IsTopmost;
  host.owner = &GetOwner;
  host.class_name = &GetClassName;
  host.window_text = &GetWindowText;
  host.window_region = &GetWindowRegion;
  host.cursor = &GetCursor;
  host.snapshot = &Snapshot;
  // Pixel is a member function, so a captureless lambda supplies the plain function pointer.
  host.surface_pixel = [](const Surface& surface, int x, int y) { return surface.Pixel(x, y); };
  host.post_message = &PostMessage;
  host.input_mouse = &InputMouse;
  host.input_key = &InputKey;
  host.set_screen_area = &SetScreenArea;
  host.display_window = &GetDisplayWindow;
  host.window_picture = &GetWindowPicture;
  return host;
}

constexpr PresenterHost kHost = MakeHost();

}  // namespace

bool PresenterModule::Load() {
  if (entry_ != nullptr) return true;
  if (!library_.Open(LibraryDir(), kPresenterModuleName)) {
    why_ = "the X11 presenter module is missing: " + library_.error();
    return false;
  }
  entry_ = library_.Entry<PresenterModuleEntry>(kPresenterModuleEntry);
  if (entry_ == nullptr) {
    // The error text is copied before Close, and entry_ stays null, so a later Load starts again
    // from Open.
    why_ = "the X11 presenter module is unusable: " + library_.error();
    library_.Close();
    return false;
  }
  why_.clear();
  return true;
}

std::string PresenterModule::Run(const PresenterLink& link) const {
  std::string outcome;
  entry_(&link, &kHost, &outcome);
  return outcome;
}

}  // namespace vexa::platform::ui::detail
