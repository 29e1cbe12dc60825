#include "platform/ui/test_driver.h"

#include <chrono>
#include <thread>

namespace vexa::platform::ui {

WindowId FindDialog(int template_id) {
  if (template_id == kMessageBoxTemplate) {
    for (WindowId w : FindWindows(kMessageBoxClass)) {
      if (IsInModalLoop(w)) return w;
    }
    return 0;
  }
  for (WindowId w : FindWindows(kDialogClass)) {
    // A dialog's control id holds its template id. Its modal loop is not checked here, so
    // WaitForDialog checks it.
    if (GetControlId(w) == template_id) return w;
  }
  return 0;
}

WindowId WaitForDialog(int template_id, std::uint32_t timeout_ms) {
  // The real-time limit only keeps a broken flow from hanging the test run; the loop
  // returns as soon as the dialog's modal loop runs.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const WindowId w = FindDialog(template_id);
    if (w != 0 && IsInModalLoop(w)) return w;
    // Tested after the search, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= give_up) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool ClickControl(WindowId dialog, int control_id) {
  const WindowId control = GetChildById(dialog, control_id);
  if (control == 0) return false;
  const Rect r = GetScreenRect(control);
  const Point centre{r.left + r.width() / 2, r.top + r.height() / 2};
  InputMouse(msg::kLButtonDown, centre);
  InputMouse(msg::kLButtonUp, centre);
  // True means the control exists, not that the click had an effect.
  return true;
}

bool WaitUntilServed(WindowId window, std::uint32_t timeout_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!IsWindowThreadIdle(window)) {
    if (!IsWindow(window) || std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void DragMouse(Point from, Point to) {
  InputMouse(msg::kLButtonDown, from);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (GetCapture() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  InputMouse(msg::kMouseMove, to);
  InputMouse(msg::kLButtonUp, to);
}

void PressKey(std::uint32_t key, std::uint32_t modifiers) {
  InputKey(key, modifiers, true);
  InputKey(key, modifiers, false);
}

bool AnswerMessageBox(int answer, std::uint32_t timeout_ms) {
  const WindowId box = WaitForDialog(kMessageBoxTemplate, timeout_ms);
  return box != 0 && ClickControl(box, answer);
}

std::string MessageBoxText() {
  const WindowId box = FindDialog(kMessageBoxTemplate);
  // The text is that of the child with id -1, not the box's own.
  return box == 0 ? std::string{} : GetWindowText(GetChildById(box, -1));
}

ControlState ReadControl(WindowId dialog, int control_id) {
  const WindowId control = GetChildById(dialog, control_id);
  ControlState state;
  if (control == 0) return state;
  state.exists = true;
  state.visible = IsWindowVisible(control);
  state.enabled = IsWindowEnabled(control);
  state.text = GetWindowText(control);
  // Holding the shared pointer keeps the handler alive while range points into it.
  const std::shared_ptr<MessageHandler> handler = GetHandler(control);
  if (const auto* range = dynamic_cast<const RangeControl*>(handler.get())) {
    state.pos = range->pos();
    state.low = range->low();
    state.high = range->high();
  }
  return state;
}

}  // namespace vexa::platform::ui
