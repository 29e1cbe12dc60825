#include "platform/ui/windows.h"

#include <algorithm>
#include <atomic>

#include "platform/ui/presenter.h"
#include "platform/ui/queue.h"
#include "platform/ui/window_state.h"

namespace vexa::platform::ui {
namespace detail {

WindowState& State() {
  static WindowState state;
  return state;
}

WindowRecord* WindowState::Find(WindowId id) {
  if ((id & kLibraryWindowBit) == 0) return nullptr;
  const std::uint16_t slot = SlotOf(id);
  if (slot == 0 || slot > slots.size()) return nullptr;
  WindowRecord& record = slots[slot - 1];
  if (!record.alive || record.generation != GenerationOf(id)) return nullptr;
  return &record;
}

ThreadQueue* WindowState::QueueOf(std::thread::id thread) {
  auto it = queues.find(thread);
  return it == queues.end() ? nullptr : it->second.get();
}

namespace {

// Removes the thread's queue when the thread ends and answers the calls still waiting on
// it, so a sender never waits for a thread that is gone.
struct QueueHolder {
  bool registered = false;
  ~QueueHolder() {
    if (!registered) return;
    WindowState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.queues.find(std::this_thread::get_id());
    if (it == state.queues.end()) return;
    for (auto& call : it->second->sent) {
      // Set before the notify, so a sender that wakes and checks it finds its call finished.
      call->done = true;
      call->reply_to->changed.notify_all();
    }
    state.queues.erase(it);
  }
};

thread_local QueueHolder t_queue_holder;

}  // namespace

// The unused lock parameter makes the caller show that it holds the mutex. The queue is made on a
// thread's first call and sits behind a shared_ptr, so the reference stays good when the map
// grows.
ThreadQueue& OwnQueue(std::unique_lock<std::mutex>&) {
  WindowState& state = State();
  auto& slot = state.queues[std::this_thread::get_id()];
  if (!slot) {
    slot = std::make_shared<ThreadQueue>();
    t_queue_holder.registered = true;
  }
  return *slot;
}

// Needs the mutex held. The tree and z-order lists are left to DestroyWindow. Calls still waiting
// on the window are marked done, so their senders do not wait for a handler that is gone.
void ForgetWindow(WindowState& state, WindowId id) {
  if (state.focus == id) state.focus = 0;
  if (state.capture == id) state.capture = 0;
  if (state.drag_window == id) state.drag_window = 0;
  std::erase_if(state.hot_keys, [&](const HotKey& k) { return k.window == id; });
  for (auto& [thread, queue] : state.queues) {
    std::erase_if(queue->timers, [&](const auto& entry) { return entry.first.first == id; });
    for (auto it = queue->sent.begin(); it != queue->sent.end();) {
      if ((*it)->message.window == id) {
        (*it)->done = true;
        (*it)->reply_to->changed.notify_all();
        it = queue->sent.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace detail

using detail::State;
using detail::WindowRecord;
using detail::WindowState;

namespace {

// The slot number fills the low 16 bits of an id and starts at 1, so 65535 is the highest that
// fits.
constexpr std::size_t kMaxWindows = 0xFFFF;

WindowId IdOf(const WindowState& state, const WindowRecord& record) {
  const auto slot = static_cast<std::uint32_t>(&record - state.slots.data()) + 1;
  return kLibraryWindowBit | (static_cast<std::uint32_t>(record.generation) << 16) | slot;
}

// The list a window sits in for z-order: its parent's children or the top-level list.
std::vector<WindowId>& SiblingList(WindowState& state, WindowRecord& record) {
  // Falls back to the top-level list when the parent no longer resolves. DestroyWindow meets this,
  // as it wipes a parent before its children; erasing the child there finds nothing and changes
  // nothing.
  if (record.parent != 0) {
    if (WindowRecord* parent = state.Find(record.parent)) return parent->children;
  }
  return state.top_levels;
}

bool IsTopmostId(WindowState& state, WindowId id) {
  const WindowRecord* r = state.Find(id);
  return r != nullptr && r->topmost;
}

// Puts a top-level window at the front of its band.
void PlaceTopLevel(WindowState& state, WindowId id) {
  // Taken out first so the id is never listed twice. With A and B topmost, placing D in [A, B, C,
  // D] gives [A, B, D, C], while placing B gives [B, A, C, D].
  std::erase(state.top_levels, id);
  const bool topmost = IsTopmostId(state, id);
  auto at = state.top_levels.begin();
  if (!topmost) {
    at = std::find_if(state.top_levels.begin(), state.top_levels.end(),
                      [&](WindowId w) { return !IsTopmostId(state, w); });
  }
  state.top_levels.insert(at, id);
}

// Raises a top-level window, then the windows it owns above it.
void RaiseWithOwned(WindowState& state, WindowId id) {
  // The owned windows are gathered before they are moved, because each raise reorders top_levels.
  // Going from back to front keeps their order: if W owns P and Q and all share a band, [X, P, Q,
  // W] becomes [W, X, P, Q], then [Q, W, X, P], then [P, Q, W, X].
  PlaceTopLevel(state, id);
  std::vector<WindowId> owned;
  for (WindowId w : state.top_levels) {
    const WindowRecord* r = state.Find(w);
    if (r != nullptr && r->owner == id) owned.push_back(w);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) RaiseWithOwned(state, *it);
}

bool VisibleChain(WindowState& state, WindowId id) {
  for (WindowRecord* r = state.Find(id); r != nullptr; r = state.Find(r->parent)) {
    if (!r->visible) return false;
    if (r->parent == 0) return true;
  }
  return false;
}

bool EnabledChain(WindowState& state, WindowId id) {
  for (WindowRecord* r = state.Find(id); r != nullptr; r = state.Find(r->parent)) {
    if (!r->enabled) return false;
    if (r->parent == 0) return true;
  }
  return false;
}

Point ScreenOrigin(WindowState& state, WindowId id) {
  Point origin;
  for (WindowRecord* r = state.Find(id); r != nullptr; r = state.Find(r->parent)) {
    origin.x += r->rect.left;
    origin.y += r->rect.top;
  }
  return origin;
}

// Hit test inside a window at a point relative to its parent's origin.
WindowId HitWindow(WindowState& state, WindowId id, Point p) {
  WindowRecord* r = state.Find(id);
  // A window of the application is the application's to hit: the library takes no input
  // for it.
  if (r == nullptr || !r->visible || r->display_window != 0 || !r->rect.Contains(p)) return 0;
  const Point local{p.x - r->rect.left, p.y - r->rect.top};
  if (r->region && !r->region->Contains(local)) return 0;
  for (WindowId child : r->children) {
    if (WindowId hit = HitWindow(state, child, local)) return hit;
  }
  return id;
}

// Runs f on the live record of id under the mutex, or returns fallback.
template <typename T, typename F>
T WithRecord(WindowId id, T fallback, F&& f) {
  // f runs with a non-recursive mutex held, so it must not call functions that lock it again. T is
  // taken from fallback, which is why callers pass WindowId{0} and not a bare 0.
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  WindowRecord* r = state.Find(id);
  if (r == nullptr) return fallback;
  return f(state, *r);
}

// Collects a window's destruction order: owned windows first, then the window, then its
// descendants (each parent before its children).
void CollectDoomed(WindowState& state, WindowId id, std::vector<WindowId>& out) {
  // For W owning P, with child C and grandchild G, the order is P, W, C, G. A window already
  // listed is not walked again.
  if (std::find(out.begin(), out.end(), id) != out.end()) return;
  for (WindowId w : std::vector<WindowId>(state.top_levels)) {
    const WindowRecord* r = state.Find(w);
    if (r != nullptr && r->owner == id) CollectDoomed(state, w, out);
  }
  out.push_back(id);
  if (WindowRecord* r = state.Find(id)) {
    for (WindowId child : r->children) CollectDoomed(state, child, out);
  }
}

}  // namespace

WindowId CreateWindow(WindowParams params) {
  WindowState& state = State();
  WindowId id = 0;
  std::shared_ptr<MessageHandler> handler;
  {
    std::unique_lock lock(state.mutex);
    if (params.parent != 0 && state.Find(params.parent) == nullptr) return 0;
    if (params.owner != 0 && state.Find(params.owner) == nullptr) return 0;
    // An owner is always a top-level window.
    WindowId owner = params.owner;
    while (owner != 0 && state.Find(owner)->parent != 0) owner = state.Find(owner)->parent;
    auto free_slot =
        std::find_if(state.slots.begin(), state.slots.end(), [](const WindowRecord& r) { return !r.alive; });
    if (free_slot == state.slots.end()) {
      if (state.slots.size() >= kMaxWindows) return 0;
      state.slots.emplace_back();
      free_slot = state.slots.end() - 1;
    }
    WindowRecord& r = *free_slot;
    const std::uint16_t generation =
        static_cast<std::uint16_t>(r.generation >= detail::kMaxGeneration ? 1 : r.generation + 1);
    r = WindowRecord{};
    r.generation = generation;
    r.alive = true;
    r.parent = params.parent;
    r.owner = params.parent == 0 ? owner : 0;
    r.rect = params.rect;
    r.visible = params.visible;
    r.topmost = params.parent == 0 && params.topmost;
    r.control_id = params.control_id;
    r.class_name = std::move(params.class_name);
    r.text = std::move(params.text);
    r.display_window = params.parent == 0 ? params.display_window : 0;
    r.thread = std::this_thread::get_id();
    r.handler = params.handler;
    handler = params.handler;
    id = IdOf(state, r);
    detail::OwnQueue(lock);
    if (params.parent != 0) {
      state.Find(params.parent)->children.insert(state.Find(params.parent)->children.begin(), id);
    } else {
      PlaceTopLevel(state, id);
    }
  }
  if (handler) handler->HandleMessage({id, msg::kCreate, 0, 0});
  detail::NoteChange();
  if (params.parent == 0) detail::OnTopLevelCreated();
  return id;
}

// Marks the doomed windows, sends kDestroy with the mutex released, then removes them under it.
// They still resolve while their handlers run, so a handler can read its own text or parent. A
// second call for a dying window, say from its own handler, returns false.
bool DestroyWindow(WindowId window) {
  WindowState& state = State();
  std::vector<WindowId> doomed;
  {
    std::lock_guard lock(state.mutex);
    WindowRecord* r = state.Find(window);
    if (r == nullptr || r->dying) return false;
    CollectDoomed(state, window, doomed);
    // Windows that another call is already destroying are left to that call, which sends their
    // kDestroy.
    std::erase_if(doomed, [&](WindowId w) { return state.Find(w)->dying; });
    for (WindowId w : doomed) state.Find(w)->dying = true;
  }
  for (WindowId w : doomed) SendMessage(w, msg::kDestroy);
  bool top_level_gone = false;
  {
    std::lock_guard lock(state.mutex);
    for (WindowId w : doomed) {
      WindowRecord* r = state.Find(w);
      if (r == nullptr) continue;
      if (r->parent == 0) top_level_gone = true;
      // This and the wake-up below read the record's parent, modal flag and thread, so they must
      // come before the reset.
      std::erase(SiblingList(state, *r), w);
      detail::ForgetWindow(state, w);
      // A modal loop of the window wakes to see it gone.
      if (detail::ThreadQueue* queue = r->modal ? state.QueueOf(r->thread) : nullptr) {
        queue->posted.push_back({0, msg::kNull, 0, 0});
        queue->changed.notify_all();
      }
      // Kept through the reset so CreateWindow counts on from it; starting over could let an old
      // id match a new window.
      const std::uint16_t generation = r->generation;
      *r = WindowRecord{};
      r->generation = generation;
    }
  }
  detail::NoteChange();
  if (top_level_gone) detail::OnTopLevelDestroyed();
  return true;
}

bool IsWindow(WindowId window) {
  return WithRecord(window, false, [](WindowState&, WindowRecord&) { return true; });
}

WindowId GetParent(WindowId window) {
  return WithRecord(window, WindowId{0}, [](WindowState&, WindowRecord& r) { return r.parent; });
}

WindowId GetOwner(WindowId window) {
  return WithRecord(window, WindowId{0}, [](WindowState&, WindowRecord& r) { return r.owner; });
}

WindowId GetTopLevel(WindowId window) {
  return WithRecord(window, WindowId{0}, [&](WindowState& state, WindowRecord& r) {
    WindowId id = window;
    for (WindowRecord* p = &r; p->parent != 0 && state.Find(p->parent) != nullptr; p = state.Find(p->parent))
      id = p->parent;
    return id;
  });
}

std::vector<WindowId> GetChildren(WindowId window) {
  return WithRecord(window, std::vector<WindowId>{}, [](WindowState&, WindowRecord& r) { return r.children; });
}

WindowId GetChildById(WindowId parent, int control_id) {
  return WithRecord(parent, WindowId{0}, [&](WindowState& state, WindowRecord& r) {
    for (WindowId child : r.children) {
      // Only direct children are searched, and the frontmost wins if two share an id. The
      // unchecked Find relies on DestroyWindow taking a window out of its parent's list before
      // wiping it.
      if (state.Find(child)->control_id == control_id) return child;
    }
    return WindowId{0};
  });
}

int GetControlId(WindowId window) {
  return WithRecord(window, 0, [](WindowState&, WindowRecord& r) { return r.control_id; });
}

std::string GetClassName(WindowId window) {
  return WithRecord(window, std::string{}, [](WindowState&, WindowRecord& r) { return r.class_name; });
}

std::thread::id GetWindowThread(WindowId window) {
  return WithRecord(window, std::thread::id{}, [](WindowState&, WindowRecord& r) { return r.thread; });
}

std::shared_ptr<MessageHandler> GetHandler(WindowId window) {
  // The returned shared_ptr keeps the handler alive even if the window is destroyed before the
  // caller uses it.
  return WithRecord(window, std::shared_ptr<MessageHandler>{}, [](WindowState&, WindowRecord& r) { return r.handler; });
}

bool SetWindowText(WindowId window, std::string text) {
  return WithRecord(window, false, [&](WindowState&, WindowRecord& r) {
    r.text = std::move(text);
    // Runs with the mutex held here, so NoteChange must not lock it.
    detail::NoteChange();
    return true;
  });
}

std::string GetWindowText(WindowId window) {
  return WithRecord(window, std::string{}, [](WindowState&, WindowRecord& r) { return r.text; });
}

bool MoveWindow(WindowId window, const Rect& rect) {
  return WithRecord(window, false, [&](WindowState&, WindowRecord& r) {
    r.rect = rect;
    detail::NoteChange();
    return true;
  });
}

Rect GetWindowRect(WindowId window) {
  return WithRecord(window, Rect{}, [](WindowState&, WindowRecord& r) { return r.rect; });
}

Rect GetScreenRect(WindowId window) {
  return WithRecord(window, Rect{}, [&](WindowState& state, WindowRecord& r) {
    const Point origin = ScreenOrigin(state, window);
    return Rect::FromSize(origin.x, origin.y, r.rect.width(), r.rect.height());
  });
}

Point ScreenToClient(WindowId window, Point screen) {
  // A dead window gives the point back unchanged. With the window's origin at (110, 70), screen
  // (115, 90) becomes (5, 20).
  return WithRecord(window, screen, [&](WindowState& state, WindowRecord&) {
    const Point origin = ScreenOrigin(state, window);
    return Point{screen.x - origin.x, screen.y - origin.y};
  });
}

namespace {

// Tells a window its own state changed: at once on its own thread, posted from another so
// a worker that shows or enables a control never waits for the window's thread.
void NotifyStateChange(WindowId window, std::uint32_t id, bool on) {
  // Call this without the mutex, which GetWindowThread takes. A dead window yields an empty thread
  // id that equals no running thread, so it takes the posting branch.
  if (GetWindowThread(window) == std::this_thread::get_id()) {
    SendMessage(window, id, on ? 1 : 0);
  } else {
    PostMessage(window, id, on ? 1 : 0);
  }
}

}  // namespace

bool ShowWindow(WindowId window, bool show) {
  bool changed = false;
  const bool ok = WithRecord(window, false, [&](WindowState&, WindowRecord& r) {
    changed = r.visible != show;
    return true;
  });
  // The window hears of the change before it takes effect.
  if (changed) NotifyStateChange(window, msg::kShowWindow, show);
  return ok && WithRecord(window, false, [&](WindowState& state, WindowRecord& r) {
           r.visible = show;
           detail::NoteChange();
           if (!show && state.focus != 0 && !VisibleChain(state, state.focus)) state.focus = 0;
           return true;
         });
}

bool IsWindowVisible(WindowId window) {
  return WithRecord(window, false, [&](WindowState& state, WindowRecord&) { return VisibleChain(state, window); });
}

bool EnableWindow(WindowId window, bool enable) {
  bool changed = false;
  const bool ok = WithRecord(window, false, [&](WindowState& state, WindowRecord& r) {
    // Unlike ShowWindow, the flag changes first and the message follows, so the handler already
    // sees the new state.
    changed = r.enabled != enable;
    r.enabled = enable;
    detail::NoteChange();
    if (!enable && state.focus != 0 && !EnabledChain(state, state.focus)) state.focus = 0;
    if (!enable && state.capture != 0 && !EnabledChain(state, state.capture)) state.capture = 0;
    return true;
  });
  if (ok && changed) NotifyStateChange(window, msg::kEnable, enable);
  return ok;
}

bool IsWindowEnabled(WindowId window) {
  return WithRecord(window, false, [&](WindowState& state, WindowRecord&) { return EnabledChain(state, window); });
}

std::vector<WindowId> GetTopLevelWindows() {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  return state.top_levels;
}

bool BringWindowToTop(WindowId window) {
  return WithRecord(window, false, [&](WindowState& state, WindowRecord& r) {
    if (r.parent != 0) {
      auto& siblings = SiblingList(state, r);
      std::erase(siblings, window);
      siblings.insert(siblings.begin(), window);
    } else {
      RaiseWithOwned(state, window);
    }
    detail::NoteChange();
    return true;
  });
}

bool SetTopmost(WindowId window, bool topmost) {
  return WithRecord(window, false, [&](WindowState& state, WindowRecord& r) {
    if (r.parent != 0) return false;
    // Set before the raise, as PlaceTopLevel picks the band from it. Clearing it moves the window
    // to the front of the ordinary band.
    r.topmost = topmost;
    RaiseWithOwned(state, window);
    detail::NoteChange();
    return true;
  });
}

bool IsTopmost(WindowId window) {
  return WithRecord(window, false, [](WindowState&, WindowRecord& r) { return r.topmost; });
}

WindowId SetFocus(WindowId window) {
  WindowState& state = State();
  WindowId previous = 0;
  {
    std::lock_guard lock(state.mutex);
    // A result of 0 means either refused or no earlier focus. Id 0 finds no window, so SetFocus(0)
    // cannot clear the focus.
    if (state.Find(window) == nullptr || !VisibleChain(state, window) || !EnabledChain(state, window)) return 0;
    previous = state.focus;
    if (previous == window) return previous;
    state.focus = window;
  }
  detail::NoteChange();
  // Posted, not sent, so the handlers run after the focus has moved. Each message carries the
  // other window's id.
  if (previous != 0) PostMessage(previous, msg::kKillFocus, window);
  PostMessage(window, msg::kSetFocus, previous);
  return previous;
}

WindowId GetFocus() {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  return state.Find(state.focus) != nullptr ? state.focus : 0;
}

WindowId GetActiveWindow() { return GetTopLevel(GetFocus()); }

namespace {
std::atomic<Cursor> g_cursor{Cursor::kArrow};
}  // namespace

void SetCursor(Cursor cursor) {
  // exchange returns the old shape, so setting the same cursor again notes no change.
  if (g_cursor.exchange(cursor) != cursor) detail::NoteChange();
}
Cursor GetCursor() { return g_cursor; }

WindowId SetCapture(WindowId window) {
  return WithRecord(window, WindowId{0}, [&](WindowState& state, WindowRecord&) {
    const WindowId previous = state.capture;
    state.capture = window;
    return previous;
  });
}

bool ReleaseCapture() {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  state.capture = 0;
  return true;
}

WindowId GetCapture() {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  return state.Find(state.capture) != nullptr ? state.capture : 0;
}

bool SetWindowRegion(WindowId window, std::optional<Region> region) {
  return WithRecord(window, false, [&](WindowState&, WindowRecord& r) {
    r.region = std::move(region);
    detail::NoteChange();
    return true;
  });
}

std::optional<Region> GetWindowRegion(WindowId window) {
  return WithRecord(window, std::optional<Region>{}, [](WindowState&, WindowRecord& r) { return r.region; });
}

WindowId WindowFromPoint(Point screen) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  for (WindowId top : state.top_levels) {
    if (WindowId hit = HitWindow(state, top, screen)) return hit;
  }
  return 0;
}

std::uintptr_t GetDisplayWindow(WindowId window) {
  return WithRecord(window, std::uintptr_t{0}, [](WindowState&, WindowRecord& r) { return r.display_window; });
}

bool SetWindowPicture(WindowId window, std::shared_ptr<const Surface> picture) {
  return WithRecord(window, false, [&](WindowState&, WindowRecord& r) {
    r.picture = std::move(picture);
    detail::NoteChange();
    return true;
  });
}

std::shared_ptr<const Surface> GetWindowPicture(WindowId window) {
  return WithRecord(window, std::shared_ptr<const Surface>{}, [](WindowState&, WindowRecord& r) { return r.picture; });
}

Rect GetScreenArea() {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  return state.screen;
}

void SetScreenArea(const Rect& area) {
  if (area.empty()) return;
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  state.screen = area;
}

Rect PlaceCentred(const Rect& size, WindowId owner) {
  const Rect screen = GetScreenArea();
  const Rect around = owner != 0 && IsWindow(owner) ? GetScreenRect(GetTopLevel(owner)) : screen;
  const int width = size.width(), height = size.height();
  int left = around.left + (around.width() - width) / 2;
  int top = around.top + (around.height() - height) / 2;
  left = std::max(screen.left, std::min(left, screen.right - width));
  top = std::max(screen.top, std::min(top, screen.bottom - height));
  return Rect::FromSize(left, top, width, height);
}

std::vector<WindowId> FindWindows(const std::string& class_name) {
  WindowState& state = State();
  std::lock_guard lock(state.mutex);
  std::vector<WindowId> found;
  for (WindowId top : state.top_levels) {
    const WindowRecord* r = state.Find(top);
    // Windows being destroyed are still listed until their handlers have run, so they are skipped
    // here.
    if (r != nullptr && !r->dying && r->class_name == class_name) found.push_back(top);
  }
  return found;
}

}  // namespace vexa::platform::ui
