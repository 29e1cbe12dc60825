// The window table: checked window ids, the parent and owner tree, rectangles,
// visibility, enabling, z-order with a topmost band, focus, mouse capture and regions.
//
// Every function takes the mutex of the one process-wide table and may be called from any
// thread; handlers are always called with it released. A function given an id that names
// no live window does nothing and returns false, 0 or an empty value.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/message.h"
#include "platform/ui/surface.h"

namespace vexa::platform::ui {

struct WindowParams {
  std::string class_name{};
  std::string text{};
  Rect rect{};          // relative to the parent's client area; screen for a top-level window
  WindowId parent = 0;  // a child window lives inside its parent
  WindowId owner = 0;   // a top-level window may be owned: it stays above and dies with its owner
  int control_id = 0;   // a child's id among its siblings
  bool visible = false;
  bool topmost = false;  // top-level only
  // Top-level only: the window stands for this window of the application on the display
  // (see application_window.h); it takes no input and the presenter shows nothing of its
  // own for it.
  std::uintptr_t display_window = 0;
  std::shared_ptr<MessageHandler> handler{};
};

// Creates a window owned by the calling thread and sends it kCreate. Returns 0 when the
// parent or owner is not a live window or the table is full.
WindowId CreateWindow(WindowParams params);
// Destroys the window, the windows it owns and its descendants; each gets kDestroy first.
bool DestroyWindow(WindowId window);
bool IsWindow(WindowId window);

WindowId GetParent(WindowId window);
WindowId GetOwner(WindowId window);
// The window itself when it is top-level, else its top-level ancestor.
WindowId GetTopLevel(WindowId window);
// Children, topmost first.
std::vector<WindowId> GetChildren(WindowId window);
WindowId GetChildById(WindowId parent, int control_id);
int GetControlId(WindowId window);
std::string GetClassName(WindowId window);
std::thread::id GetWindowThread(WindowId window);
std::shared_ptr<MessageHandler> GetHandler(WindowId window);

bool SetWindowText(WindowId window, std::string text);
std::string GetWindowText(WindowId window);

// Rectangle relative to the parent (screen for top-level windows).
bool MoveWindow(WindowId window, const Rect& rect);
Rect GetWindowRect(WindowId window);
Rect GetScreenRect(WindowId window);
Point ScreenToClient(WindowId window, Point screen);

bool ShowWindow(WindowId window, bool show);
// Visible itself and every ancestor visible.
bool IsWindowVisible(WindowId window);
bool EnableWindow(WindowId window, bool enable);
// Enabled itself and every ancestor enabled.
bool IsWindowEnabled(WindowId window);

// Top-level windows, front first: the topmost band above the others. Raising a window
// raises the windows it owns with it, above it.
std::vector<WindowId> GetTopLevelWindows();
bool BringWindowToTop(WindowId window);
bool SetTopmost(WindowId window, bool topmost);
bool IsTopmost(WindowId window);

// Focus goes only to a live, visible, enabled window; returns the previous focus (0 when
// refused or none). The windows losing and gaining it get kKillFocus and kSetFocus.
WindowId SetFocus(WindowId window);
WindowId GetFocus();
// The active top-level window: the top-level ancestor of the focus.
WindowId GetActiveWindow();

WindowId SetCapture(WindowId window);
bool ReleaseCapture();
WindowId GetCapture();

// The mouse cursor's shape, process-wide; a window answering kSetCursor sets it.
enum class Cursor { kArrow, kHand };
void SetCursor(Cursor cursor);
Cursor GetCursor();

// A region limits where the window can be seen and hit; no region is the whole rectangle.
bool SetWindowRegion(WindowId window, std::optional<Region> region);
std::optional<Region> GetWindowRegion(WindowId window);

// The deepest visible window under a screen point, honouring z-order and regions.
WindowId WindowFromPoint(Point screen);

// The display's window a window stands for (WindowParams::display_window), else 0.
std::uintptr_t GetDisplayWindow(WindowId window);

// A picture painted into a window from outside its handler, as a frame is drawn into a
// window's device context: it covers the window's client area, stretched, over what the
// window paints itself, until it is replaced or cleared (null). Any thread may set it.
bool SetWindowPicture(WindowId window, std::shared_ptr<const Surface> picture);
std::shared_ptr<const Surface> GetWindowPicture(WindowId window);

// The screen that top-level windows are placed on, in screen coordinates: the display's
// once the presenter has opened one, else the headless screen (kHeadlessScreen).
inline constexpr Rect kHeadlessScreen{0, 0, 1280, 1024};
Rect GetScreenArea();
void SetScreenArea(const Rect& area);

// Where a top-level window of this size opens: centred on the owner (its top-level
// window), or on the screen without one, then moved wholly onto the screen where it fits
// (a window larger than the screen keeps to its top-left corner).
Rect PlaceCentred(const Rect& size, WindowId owner);

// Every live top-level window whose class name matches, front first.
std::vector<WindowId> FindWindows(const std::string& class_name);

}  // namespace vexa::platform::ui
