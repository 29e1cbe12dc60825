// Driving dialogs from a test thread: find a dialog by its template id, click controls,
// press keys, answer message boxes, read control state and what was drawn.
//
// Everything goes through the same input path a user's mouse and keys take (hit testing,
// focus, hot keys), so a click on a hidden or disabled control does nothing, as it would.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

namespace vexa::platform::ui {

// Waits, up to timeout_ms of real time as a safety net, until a dialog of the template id
// (or a message box for kMessageBoxTemplate) exists and runs its modal loop; 0 if none.
inline constexpr int kMessageBoxTemplate = -1;
WindowId WaitForDialog(int template_id, std::uint32_t timeout_ms = 10000);
// The front dialog of the template id now, or 0.
WindowId FindDialog(int template_id);

// Clicks the centre of a control of the dialog through the mouse input path. False when
// the dialog has no such control.
bool ClickControl(WindowId dialog, int control_id);
// Presses the left button at from (screen coordinates), moves the mouse to to and releases
// it there. The move waits for the press to give some window the mouse capture, as a
// hand is slower than the window's thread; the wait ends at once when it has, and gives up
// after 20 s, which only a sanitizer build beside a full parallel run comes near.
void DragMouse(Point from, Point to);
// Waits, up to timeout_ms of real time as a safety net, until the window's thread has
// served all it had to serve (IsWindowThreadIdle): the input and messages given to it
// before the call, and what their handlers posted in turn on that thread. Work handed to
// other threads is not waited for. False when the time ran out or the window died.
bool WaitUntilServed(WindowId window, std::uint32_t timeout_ms = 10000);
// Presses and releases a key with modifiers (Alt+C is PressKey('C', kModAlt)).
void PressKey(std::uint32_t key, std::uint32_t modifiers = 0);
// Waits for a message box and clicks the button of the answer (kIdOk, kIdYes...). False
// when no message box came or it has no such button.
bool AnswerMessageBox(int answer, std::uint32_t timeout_ms = 10000);
// The text of the front message box, empty when there is none.
std::string MessageBoxText();

struct ControlState {
  bool exists = false;
  bool visible = false;
  bool enabled = false;
  std::string text;
  int pos = 0;  // progress bars and sliders
  int low = 0;
  int high = 0;
};
ControlState ReadControl(WindowId dialog, int control_id);

// Snapshots a window (see Snapshot) into a PNG file (in vexa_platform_ui_png).
bool SnapshotToPng(WindowId window, const std::string& path);

}  // namespace vexa::platform::ui
