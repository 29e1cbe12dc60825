#include "platform/ui/queue.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/ui/presenter.h"
#include "platform/ui/window_state.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui {

using detail::SentCall;
using detail::State;
using detail::ThreadQueue;
using detail::WindowRecord;
using detail::WindowState;

namespace {

// While timers are armed a waiting queue looks at the clock this often, so that a clock
// stepped by hand is noticed without a wake-up call.
constexpr auto kTimerPoll = std::chrono::milliseconds(5);

std::intptr_t CallHandler(WindowId window, const Message& message) {
  std::shared_ptr<MessageHandler> handler;
  const bool paint = message.id == msg::kPaint || message.id == msg::kPaintOverChildren;
  {
    WindowState& state = State();
    std::lock_guard lock(state.mutex);
    WindowRecord* r = state.Find(window);
    if (r == nullptr) return 0;
    // A window being destroyed paints nothing: its handler may have let go of what it
    // draws (a presenter's paint can be served while the window's kDestroy runs).
    if (paint && r->dying) return 0;
    handler = r->handler;
  }
  if (!handler) return 0;
  const std::intptr_t result = handler->HandleMessage(message);
  // Whatever a handler does may change what it paints; a paint changes nothing.
  if (!paint) detail::NoteChange();
  return result;
}

// Serves one message sent to this thread, if any. Takes the lock held and returns it held.
bool ServeOneSent(std::unique_lock<std::mutex>& lock, ThreadQueue& queue) {
  if (queue.sent.empty()) return false;
  std::shared_ptr<SentCall> call = queue.sent.front();
  queue.sent.pop_front();
  lock.unlock();
  const std::intptr_t result = CallHandler(call->message.window, call->message);
  lock.lock();
  call->result = result;
  call->done = true;
  call->reply_to->changed.notify_all();
  return true;
}

// The queue's most overdue timer at now, or timers.end() when none is due; lock held.
auto DueTimer(ThreadQueue& queue, std::uint32_t now) {
  auto due = queue.timers.end();
  std::uint32_t most_overdue = 0;
  for (auto it = queue.timers.begin(); it != queue.timers.end(); ++it) {
    const std::uint32_t elapsed = now - it->second.armed_at;
    if (elapsed >= it->second.interval && (due == queue.timers.end() || elapsed - it->second.interval > most_overdue)) {
      due = it;
      most_overdue = elapsed - it->second.interval;
    }
  }
  return due;
}

// The next message of the queue, lock held; false when there is none yet.
bool TakeMessage(WindowState&, ThreadQueue& queue, Message& out) {
  if (!queue.posted.empty()) {
    out = queue.posted.front();
    queue.posted.pop_front();
    return true;
  }
  if (queue.quit) {
    queue.quit = false;
    out = {0, msg::kQuit, static_cast<std::uintptr_t>(queue.exit_code), 0};
    return true;
  }
  const std::uint32_t now = TickCount();
  const auto due = DueTimer(queue, now);
  if (due == queue.timers.end()) return false;
  due->second.armed_at = now;
  out = {due->first.first, msg::kTimer, due->first.second, 0};
  return true;
}

bool NextMessage(Message& out, bool wait) {
  WindowState& state = State();
  std::unique_lock lock(state.mutex);
  ThreadQueue& queue = detail::OwnQueue(lock);
  for (;;) {
    while (ServeOneSent(lock, queue)) {
    }
    if (TakeMessage(state, queue, out)) return true;
    if (!wait) return false;
    queue.waiting = true;
    if (queue.timers.empty()) {
      queue.changed.wait(lock);
    } else {
      queue.changed.wait_for(lock, kTimerPoll);
    }
    queue.waiting = false;
  }
}

ThreadQueue* QueueOfWindow(WindowState& state, WindowId window) {
  WindowRecord* r = state.Find(window);
  return r == nullptr ? nullptr : state.QueueOf(r->thread);
}

}  // namespace

bool PostMessage(WindowId window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  ThreadQueue* queue = QueueOfWindow(state, window);
  if (queue == nullptr) return false;
  queue->posted.push_back({window, id, wparam, lparam});
  queue->changed.notify_all();
  return true;
}

void PostQuitMessage(int exit_code) {
  WindowState& state = State();
  std::unique_lock lock(state.mutex);
  ThreadQueue& queue = detail::OwnQueue(lock);
  queue.quit = true;
  queue.exit_code = exit_code;
  queue.changed.notify_all();
}

std::intptr_t SendMessage(WindowId window, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam) {
  const Message message{window, id, wparam, lparam};
  WindowState& state = State();
  std::unique_lock lock(state.mutex);
  WindowRecord* r = state.Find(window);
  if (r == nullptr) return 0;
  if (r->thread == std::this_thread::get_id()) {
    lock.unlock();
    return CallHandler(window, message);
  }
  ThreadQueue* target = state.QueueOf(r->thread);
  if (target == nullptr) return 0;
  ThreadQueue& own = detail::OwnQueue(lock);
  auto call = std::make_shared<SentCall>();
  call->message = message;
  call->reply_to = &own;
  target->sent.push_back(call);
  target->changed.notify_all();
  while (!call->done) {
    if (!ServeOneSent(lock, own)) own.changed.wait(lock);
  }
  return call->result;
}

void ServeSentMessagesUntil(const std::function<bool()>& done) {
  WindowState& state = State();
  std::unique_lock lock(state.mutex);
  ThreadQueue& queue = detail::OwnQueue(lock);
  for (;;) {
    while (ServeOneSent(lock, queue)) {
    }
    if (done()) return;
    queue.changed.wait(lock);
  }
}

bool GetMessage(Message& out) {
  NextMessage(out, true);
  return out.id != msg::kQuit;
}

bool PeekMessage(Message& out) { return NextMessage(out, false); }

namespace {

// A press on a window's caption (kNcLButtonDown with kHitCaption, as skinned dialogs post
// for a press anywhere on them) drags its top-level window while the left button stays
// held; a press already released by then drags nothing.
void BeginCaptionDrag(WindowId window) {
  const WindowId top = GetTopLevel(window);
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  const WindowRecord* r = state.Find(top);
  if (r == nullptr || !state.left_down) return;
  state.drag_window = top;
  state.drag_anchor = state.mouse;
  state.drag_start = r->rect;
}

}  // namespace

std::intptr_t DispatchMessage(const Message& message) {
  if (message.window == 0) return 0;
  const std::intptr_t result = CallHandler(message.window, message);
  if (message.id == msg::kNcLButtonDown && message.wparam == kHitCaption) BeginCaptionDrag(message.window);
  return result;
}

bool IsWindowThreadIdle(WindowId window) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  ThreadQueue* queue = QueueOfWindow(state, window);
  return queue != nullptr && queue->waiting && queue->posted.empty() && queue->sent.empty() && !queue->quit &&
         DueTimer(*queue, TickCount()) == queue->timers.end();
}

void WakeAllQueues() {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  for (auto& [thread, queue] : state.queues) queue->changed.notify_all();
}

bool SetTimer(WindowId window, std::uintptr_t id, std::uint32_t interval_ms) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  ThreadQueue* queue = QueueOfWindow(state, window);
  if (queue == nullptr) return false;
  queue->timers[{window, id}] = {interval_ms, TickCount()};
  queue->changed.notify_all();
  return true;
}

bool KillTimer(WindowId window, std::uintptr_t id) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  ThreadQueue* queue = QueueOfWindow(state, window);
  return queue != nullptr && queue->timers.erase({window, id}) > 0;
}

bool RegisterHotKey(WindowId window, int id, std::uint32_t modifiers, std::uint32_t key) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.Find(window) == nullptr) return false;
  for (const detail::HotKey& k : state.hot_keys) {
    if ((k.modifiers == modifiers && k.key == key) || (k.window == window && k.id == id)) return false;
  }
  state.hot_keys.push_back({window, id, modifiers, key});
  return true;
}

bool UnregisterHotKey(WindowId window, int id) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  return std::erase_if(state.hot_keys, [&](const detail::HotKey& k) { return k.window == window && k.id == id; }) > 0;
}

void InputKey(std::uint32_t key, std::uint32_t modifiers, bool down) {
  WindowId target = 0;
  Message message;
  {
    WindowState& state = State();
    std::lock_guard lock(state.mutex);
    if (down) {
      for (const detail::HotKey& k : state.hot_keys) {
        if (k.modifiers == modifiers && k.key == key) {
          target = k.window;
          message = {k.window, msg::kHotKey, static_cast<std::uintptr_t>(k.id),
                     static_cast<std::intptr_t>((key << 16) | modifiers)};
          break;
        }
      }
    }
    if (target == 0) {
      target = state.Find(state.focus) != nullptr ? state.focus : 0;
      const bool alt = (modifiers & kModAlt) != 0;
      const std::uint32_t id = down ? (alt ? msg::kSysKeyDown : msg::kKeyDown) : (alt ? msg::kSysKeyUp : msg::kKeyUp);
      message = {target, id, key, static_cast<std::intptr_t>(modifiers)};
    }
  }
  if (target != 0) PostMessage(target, message.id, message.wparam, message.lparam);
}

void InputMouse(std::uint32_t id, Point screen) {
  // The left button's state rides along in every mouse message, as a real mouse's does.
  bool left_down = false;
  WindowId dragged = 0;
  Rect dragged_to;
  {
    WindowState& state = State();
    std::lock_guard lock(state.mutex);
    if (id == msg::kLButtonDown || id == msg::kLButtonDblClk) state.left_down = true;
    if (id == msg::kLButtonUp) state.left_down = false;
    left_down = state.left_down;
    state.mouse = screen;
    // A caption drag takes the mouse until the button is released.
    if (state.drag_window != 0) {
      dragged = state.drag_window;
      dragged_to = state.drag_start.Offset(screen.x - state.drag_anchor.x, screen.y - state.drag_anchor.y);
      if (!left_down) state.drag_window = 0;
    }
  }
  if (dragged != 0) {
    MoveWindow(dragged, dragged_to);
    return;
  }
  WindowId target = GetCapture();
  const bool captured = target != 0;
  if (!captured) {
    target = WindowFromPoint(screen);
    if (target == 0 || !IsWindowEnabled(target)) return;
  }
  const Point client = ScreenToClient(target, screen);
  // A window under a free mouse is asked for its cursor before each move.
  if (!captured && id == msg::kMouseMove) PostMessage(target, msg::kSetCursor, target);
  PostMessage(target, id, left_down ? kMouseLeftButton : 0, PackPoint(client.x, client.y));
}

namespace {

// Offers a message to its window and then each ancestor; true when one used it up.
bool PreTranslate(const Message& message) {
  for (WindowId w = message.window; w != 0; w = GetParent(w)) {
    std::shared_ptr<MessageHandler> handler = GetHandler(w);
    if (handler && handler->PreTranslateMessage(message)) return true;
  }
  return false;
}

bool InsideDialog(WindowId window, WindowId dialog) {
  for (WindowId w = window; w != 0; w = GetParent(w)) {
    if (w == dialog) return true;
  }
  return false;
}

// Esc and Enter pressed inside the dialog become its Cancel and OK commands; closing the
// dialog's own window (kClose, as a window manager's close asks) is Cancel too.
bool DialogKey(const Message& message, WindowId dialog) {
  if (message.id == msg::kClose && message.window == dialog) {
    SendMessage(dialog, msg::kCommand, PackCommand(kIdCancel, kNotifyClicked), GetChildById(dialog, kIdCancel));
    return true;
  }
  if (message.id != msg::kKeyDown || !InsideDialog(message.window, dialog)) return false;
  if (message.wparam == kKeyEscape) {
    SendMessage(dialog, msg::kCommand, PackCommand(kIdCancel, kNotifyClicked), GetChildById(dialog, kIdCancel));
    return true;
  }
  if (message.wparam == kKeyReturn) {
    SendMessage(dialog, msg::kCommand, PackCommand(kIdOk, kNotifyClicked), GetChildById(dialog, kIdOk));
    return true;
  }
  return false;
}

// Reads and clears the end of a modal loop; nullopt while it runs.
std::optional<std::intptr_t> ModalOutcome(WindowId dialog) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  WindowRecord* r = state.Find(dialog);
  if (r == nullptr || r->dying) return -1;
  if (!r->modal_ended) return std::nullopt;
  r->modal = false;
  r->modal_ended = false;
  return r->modal_result;
}

}  // namespace

std::intptr_t RunModalLoop(WindowId dialog) {
  {
    WindowState& state = State();
    std::lock_guard lock(state.mutex);
    WindowRecord* r = state.Find(dialog);
    if (r == nullptr || r->modal) return -1;
    r->modal = true;  // an end asked for before the loop (in OnInitDialog) stands
  }
  const WindowId owner = GetOwner(dialog);
  const bool owner_was_enabled = owner != 0 && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, false);
  std::intptr_t result = -1;
  for (;;) {
    if (std::optional<std::intptr_t> outcome = ModalOutcome(dialog)) {
      result = *outcome;
      break;
    }
    Message message;
    if (!GetMessage(message)) {
      PostQuitMessage(static_cast<int>(message.wparam));
      break;
    }
    if (PreTranslate(message) || DialogKey(message, dialog)) continue;
    DispatchMessage(message);
  }
  if (owner_was_enabled) EnableWindow(owner, true);
  return result;
}

bool EndModal(WindowId dialog, std::intptr_t result) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  WindowRecord* r = state.Find(dialog);
  if (r == nullptr) return false;
  r->modal_ended = true;
  r->modal_result = result;
  // A message wakes the loop should it be waiting.
  if (detail::ThreadQueue* queue = state.QueueOf(r->thread)) {
    queue->posted.push_back({dialog, msg::kNull, 0, 0});
    queue->changed.notify_all();
  }
  return true;
}

bool IsInModalLoop(WindowId dialog) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  WindowRecord* r = state.Find(dialog);
  return r != nullptr && r->modal && !r->modal_ended;
}

}  // namespace vexa::platform::ui
