// What the presenter's controller and a display back end say to each other. The X11 back
// end is a module of its own (vexa_presenter_x11.so, loaded from the library folder), so
// that the library needs no X client library; the module reaches the window system only
// through the PresenterHost it is handed. Internal to this folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/message.h"
#include "platform/ui/surface.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui::detail {

struct PresenterLink {
  // Readable when the windows changed or the presenter is asked to stop.
  int wake_fd = -1;
  const std::atomic<bool>* stop = nullptr;
  // Set once the display is open and can show windows.
  std::atomic<bool>* connected = nullptr;
  // Takes the pending wake-up, so that the next change wakes the back end again.
  void (*clear_wake)() = nullptr;
  // Questions about windows of the display, asked from other threads: the back end takes
  // each waiting one (false when none waits) and answers it, on its own thread.
  bool (*take_query)(struct DisplayQuery* query) = nullptr;
  void (*answer_query)(const struct DisplayQuery& query) = nullptr;
};

// One question about a window of the display, by the display's own window id.
struct DisplayQuery {
  enum class Kind { kInspect, kRelease };
  std::uint64_t ticket = 0;
  Kind kind = Kind::kInspect;
  std::uintptr_t window = 0;
  // kInspect: the answer (found, rect, mapped). kRelease: where the window is left and
  // whether mapped; the back end stops following it.
  bool found = false;
  Rect rect{};
  bool mapped = false;
};

// The window-system calls a back end makes, served by the library that loads it. Module
// and library come from one build; the version tells a module of another build apart.
// A call the back end starts making is added here and in presenter_x11_module.cpp.
struct PresenterHost {
  std::uint32_t version = 0;
  std::uint32_t size = 0;  // sizeof(PresenterHost)
  std::uint64_t (*change_count)() = nullptr;
  void (*note_change)() = nullptr;
  std::vector<WindowId> (*top_level_windows)() = nullptr;
  Rect (*window_rect)(WindowId) = nullptr;
  bool (*is_visible)(WindowId) = nullptr;
  bool (*is_topmost)(WindowId) = nullptr;
  WindowId (*owner)(WindowId) = nullptr;
  std::string (*class_name)(WindowId) = nullptr;
  std::string (*window_text)(WindowId) = nullptr;
  std::optional<Region> (*window_region)(WindowId) = nullptr;
  Cursor (*cursor)() = nullptr;
  Surface (*snapshot)(WindowId) = nullptr;
  Color (*surface_pixel)(const Surface&, int x, int y) = nullptr;
  bool (*post_message)(WindowId, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) = nullptr;
  void (*input_mouse)(std::uint32_t id, Point screen) = nullptr;
  void (*input_key)(std::uint32_t key, std::uint32_t modifiers, bool down) = nullptr;
  void (*set_screen_area)(const Rect&) = nullptr;
  std::uintptr_t (*display_window)(WindowId) = nullptr;
  std::shared_ptr<const Surface> (*window_picture)(WindowId) = nullptr;
};
inline constexpr std::uint32_t kPresenterHostVersion = 3;

// The module's file name and its one entry point:
//   void VexaPresenter_Run(const PresenterLink*, const PresenterHost*, std::string* outcome)
// which shows the windows until link->stop is set and leaves in *outcome what
// RunPresenterBackend returned.
inline constexpr const char* kPresenterModuleName = "vexa_presenter_x11.so";
inline constexpr const char* kPresenterModuleEntry = "VexaPresenter_Run";
using PresenterModuleEntry = void(const PresenterLink*, const PresenterHost*, std::string*);

// Inside the module: shows the windows until link.stop is set. Returns empty after a stop,
// else why the windows cannot be shown (no display, no true-colour visual, the connection
// lost).
std::string RunPresenterBackend(const PresenterLink& link);
bool PresenterBackendBuiltIn();

}  // namespace vexa::platform::ui::detail
