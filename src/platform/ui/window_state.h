// The process-wide state under the window functions: the handle table and the queues.
// Internal to this folder; everything here is guarded by WindowState::mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/message.h"
#include "platform/ui/surface.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui::detail {

struct WindowRecord {
  std::uint16_t generation = 0;
  bool alive = false;
  bool dying = false;  // destruction has begun; kept alive for its kDestroy
  WindowId parent = 0;
  WindowId owner = 0;
  std::vector<WindowId> children;  // front first
  Rect rect;
  bool visible = false;
  bool enabled = true;
  bool topmost = false;
  int control_id = 0;
  std::string class_name;
  std::string text;
  std::optional<Region> region;
  std::uintptr_t display_window = 0;  // a window of the application on the display it stands for
  std::shared_ptr<const Surface> picture;
  std::thread::id thread;
  std::shared_ptr<MessageHandler> handler;
  // Modal loop state.
  bool modal = false;
  bool modal_ended = false;
  std::intptr_t modal_result = 0;
};

// A message sent across threads, answered by the window's thread.
struct SentCall {
  Message message;
  std::intptr_t result = 0;
  bool done = false;
  struct ThreadQueue* reply_to = nullptr;
};

struct Timer {
  std::uint32_t interval = 0;
  std::uint32_t armed_at = 0;
};

struct ThreadQueue {
  std::deque<Message> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  std::map<std::pair<WindowId, std::uintptr_t>, Timer> timers;
  bool quit = false;
  int exit_code = 0;
  bool waiting = false;  // the thread waits in GetMessage for something to serve
  std::condition_variable changed;
};

struct HotKey {
  WindowId window;
  int id;
  std::uint32_t modifiers;
  std::uint32_t key;
};

struct WindowState {
  std::mutex mutex;
  std::vector<WindowRecord> slots;
  std::vector<WindowId> top_levels;  // front first
  WindowId focus = 0;
  WindowId capture = 0;
  std::unordered_map<std::thread::id, std::shared_ptr<ThreadQueue>> queues;
  std::vector<HotKey> hot_keys;
  // The mouse: where it was last, whether the left button is held, and the top-level
  // window a caption drag moves (0: none) with where the drag began.
  Point mouse;
  bool left_down = false;
  WindowId drag_window = 0;
  Point drag_anchor;
  Rect drag_start;
  Rect screen = kHeadlessScreen;

  // The live record of an id, or null (caller holds the mutex).
  WindowRecord* Find(WindowId id);
  // The queue of a thread, or null.
  ThreadQueue* QueueOf(std::thread::id thread);
};

WindowState& State();
// The calling thread's queue, created on first use (caller holds the mutex).
ThreadQueue& OwnQueue(std::unique_lock<std::mutex>& lock);

inline std::uint16_t SlotOf(WindowId id) { return static_cast<std::uint16_t>(id & 0xFFFF); }
inline std::uint16_t GenerationOf(WindowId id) { return static_cast<std::uint16_t>((id >> 16) & 0x7FFF); }
inline constexpr std::uint16_t kMaxGeneration = 0x7FFF;

// Drops the timers, hot keys, focus and capture of a window and answers the calls waiting
// on it (caller holds the mutex).
void ForgetWindow(WindowState& state, WindowId id);

}  // namespace vexa::platform::ui::detail
