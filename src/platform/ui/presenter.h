// Showing the windows on a real display.
//
// The window system is headless unless VEXA_DISPLAY=x11 asks for a presenter: then, when
// a top-level window is created and none runs, the X11 presenter module is loaded from
// the library folder (once; it stays loaded) and a presenter thread opens the X display
// named by DISPLAY and shows each visible top-level window in an X window of its own,
// repainted from the window's own painting (as Snapshot does) whenever the window system
// changes. X mouse and keys are fed into InputMouse and InputKey. The presenter is
// stopped and joined when the last top-level window is destroyed, and at unload. Without
// X (a build without Xlib, no presenter module in the library folder, no DISPLAY, a
// display that cannot be opened) the windows stay headless and the reason is written
// once on stderr. The library itself links no X library: only the module does.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/geometry.h"

namespace vexa::platform::ui {

// Grows whenever something a window shows may have changed: a window created, destroyed,
// moved, shown, hidden, restacked, reshaped, retitled or enabled, the focus or the cursor
// set, or a message handled (handlers change what they paint). The presenter repaints
// when it moves, and only then.
std::uint64_t ChangeCount();
// Whether a presenter thread runs now (it may still be opening its display).
bool PresenterRunning();
// Whether this build makes the X11 presenter module (vexa_presenter_x11.so), so that it
// can show windows on X at all.
bool PresenterBuiltIn();
// Called before a top-level window is placed: when windows are to be shown on a display,
// starts the presenter if none runs and waits (two seconds at most) until it has opened
// the display, and so set the screen area, or has failed. Headless it returns at once.
void PrepareDisplay();
// The name of the X window property holding the window id of the window it shows
// (a 32-bit CARDINAL), so that tools and tests can find the X window of a window.
inline constexpr const char* kPresenterWindowProperty = "_VEXA_WINDOW_ID";

namespace detail {

// A window of the display as the presenter finds it: its client area on the screen and
// whether it is mapped.
struct DisplayWindowState {
  Rect rect;
  bool mapped = false;
};
// Asks the presenter (started as for PrepareDisplay) about a window of its display by the
// display's own id; none when no presenter shows windows or the id names no window there.
std::optional<DisplayWindowState> InspectDisplayWindow(std::uintptr_t display_window);
// Has the presenter leave a display's window at rect's place, mapped or not, and stop
// following it; waits (two seconds at most) until it has.
void ReleaseDisplayWindow(std::uintptr_t display_window, const Rect& rect, bool visible);

// Called by the window system: after anything a window shows may have changed, after a
// top-level window was created, and after a top-level window was destroyed.
void NoteChange();
void OnTopLevelCreated();
void OnTopLevelDestroyed();

}  // namespace detail
}  // namespace vexa::platform::ui
