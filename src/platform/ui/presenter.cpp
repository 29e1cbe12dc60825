#include "platform/ui/presenter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/ui/presenter_backend.h"
#include "platform/ui/presenter_module.h"
#include "platform/ui/windows.h"

namespace vexa::platform::ui {
namespace {

std::atomic<std::uint64_t> g_changes{0};
// Set while a wake-up is written and not yet taken, so a burst of changes writes once.
// It starts set: nobody listens until a presenter takes it.
std::atomic<bool> g_wake_pending{true};
// One event descriptor for the process, made by the first presenter and never closed, so
// a thread noting a change never writes to a descriptor that was closed and reused.
std::atomic<int> g_wake_fd{-1};
std::mutex g_told_mutex;
std::set<std::string> g_told;  // the reasons already written

void Wake() {
  const int fd = g_wake_fd.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(fd, &one, sizeof one);
}

void ClearWake() {
  g_wake_pending = false;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = read(g_wake_fd.load(), &count, sizeof count);
}

// Says why windows are not shown. A reason that each new top-level window would meet
// again (the settings, the build) is said once in the life of the process.
void TellHeadless(const std::string& why, bool once = true) {
  if (once) {
    std::lock_guard lock(g_told_mutex);
    if (!g_told.insert(why).second) return;
  }
  std::fprintf(stderr, "vexa: windows are not shown (%s); running headless\n", why.c_str());
}

// One run of the presenter thread.
struct Run {
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> connected{false};
  std::string display;  // the DISPLAY it was started for
  std::string failure;  // why it ended by itself; read after the join
  std::thread thread;
};

bool TakeQuery(detail::DisplayQuery* query);
void AnswerQuery(const detail::DisplayQuery& query);

// Stops the presenter when the library is unloaded. Made by the first start, after the
// window table and after the presenter module is loaded, so it goes before the table and
// before the module's own statics (the thread it stops uses both).
struct StopAtUnload {
  ~StopAtUnload();
};

class Controller {
 public:
  // Never destroyed: windows may still be destroyed while other statics go at unload.
  static Controller& Get() {
    static Controller* controller = new Controller;
    return *controller;
  }

  void Start() {
    const char* mode = std::getenv("VEXA_DISPLAY");
    if (mode == nullptr || *mode == '\0' || std::string(mode) == "headless") return;
    std::lock_guard lock(mutex_);
    if (run_ && !run_->finished) return;
    if (run_) {
      // It ended by itself: a display that never opened is not tried again, one whose
      // connection was lost is.
      run_->thread.join();
      NoteFailure(*run_);
      run_.reset();
    }
    if (std::string(mode) != "x11") {
      TellHeadless("VEXA_DISPLAY=" + std::string(mode) + " is neither x11 nor headless");
      return;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      TellHeadless("DISPLAY is not set");
      return;
    }
    // A display that failed is not tried again: opening it may take long each time.
    if (failed_display_ == display) return;
    if (!PresenterBuiltIn()) {
      TellHeadless("this build has no X11 support");
      return;
    }
    if (!module_.Load()) {
      TellHeadless(module_.why());
      return;
    }
    static StopAtUnload stop_at_unload;
    if (g_wake_fd.load() < 0) {
      const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (fd < 0) {
        TellHeadless("no event descriptor for the presenter");
        return;
      }
      g_wake_fd = fd;
    }
    run_ = std::make_unique<Run>();
    run_->display = display;
    Run* run = run_.get();
    const detail::PresenterModule* module = &module_;
    run->thread = std::thread([run, module] {
      const detail::PresenterLink link{g_wake_fd.load(), &run->stop, &run->connected,
                                       &ClearWake,       &TakeQuery, &AnswerQuery};
      run->failure = module->Run(link);
      // A lost connection is news each time; a display that does not open is not tried again.
      if (!run->failure.empty()) TellHeadless(run->failure, !run->connected);
      run->finished = true;
    });
  }

  // Stops the presenter when no top-level window is left (or always, at unload).
  void Stop(bool only_without_windows) {
    std::unique_ptr<Run> run;
    {
      std::lock_guard lock(mutex_);
      if (!run_ || (only_without_windows && !GetTopLevelWindows().empty())) return;
      run = std::move(run_);
      run->stop = true;
    }
    // Joined without the lock: a presenter painting a window that was just created waits
    // for that window's thread, which may be starting the next presenter meanwhile.
    Wake();
    run->thread.join();
    // The stopped run may have taken a wake-up meant for the next one.
    Wake();
    std::lock_guard lock(mutex_);
    NoteFailure(*run);
  }

  void NoteFailure(const Run& run) {
    if (!run.failure.empty() && !run.connected) failed_display_ = run.display;
  }

  // Starts the presenter and waits until its display is open or it has ended.
  void Prepare() {
    Start();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (!run_ || run_->finished || run_->connected) return;
      }
      if (std::chrono::steady_clock::now() > give_up) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Asks the running presenter a question and waits for its answer (none after two seconds
  // or when no presenter has its display open).
  std::optional<detail::DisplayQuery> Ask(detail::DisplayQuery query) {
    std::unique_lock lock(mutex_);
    if (!run_ || run_->finished || !run_->connected) return std::nullopt;
    query.ticket = ++last_ticket_;
    queries_.push_back(query);
    waiting_.insert(query.ticket);
    lock.unlock();
    Wake();
    lock.lock();
    const std::uint64_t ticket = query.ticket;
    answered_.wait_for(lock, std::chrono::seconds(2), [&] { return answers_.contains(ticket); });
    waiting_.erase(ticket);
    std::erase_if(queries_, [&](const detail::DisplayQuery& q) { return q.ticket == ticket; });
    const auto it = answers_.find(ticket);
    if (it == answers_.end()) return std::nullopt;
    const detail::DisplayQuery answer = it->second;
    answers_.erase(it);
    return answer;
  }

  bool Take(detail::DisplayQuery* query) {
    std::lock_guard lock(mutex_);
    if (queries_.empty()) return false;
    *query = queries_.front();
    queries_.pop_front();
    return true;
  }

  void Answer(const detail::DisplayQuery& query) {
    std::lock_guard lock(mutex_);
    if (!waiting_.contains(query.ticket)) return;  // the asker gave up
    answers_[query.ticket] = query;
    answered_.notify_all();
  }

  bool Running() {
    std::lock_guard lock(mutex_);
    return run_ && !run_->finished;
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Run> run_;
  std::string failed_display_;
  // Questions for the back end, and its answers by ticket.
  std::deque<detail::DisplayQuery> queries_;
  std::set<std::uint64_t> waiting_;
  std::map<std::uint64_t, detail::DisplayQuery> answers_;
  std::uint64_t last_ticket_ = 0;
  std::condition_variable answered_;
  detail::PresenterModule module_;  // loaded by the first start that gets this far
};

StopAtUnload::~StopAtUnload() { Controller::Get().Stop(false); }

bool TakeQuery(detail::DisplayQuery* query) { return Controller::Get().Take(query); }
void AnswerQuery(const detail::DisplayQuery& query) { Controller::Get().Answer(query); }

}  // namespace

std::uint64_t ChangeCount() { return g_changes.load(); }
bool PresenterRunning() { return Controller::Get().Running(); }
void PrepareDisplay() { Controller::Get().Prepare(); }

namespace detail {

std::optional<DisplayWindowState> InspectDisplayWindow(std::uintptr_t display_window) {
  // A display's window ids never carry the library's bit (X11's are 29 bits).
  if (display_window == 0 || display_window > 0x1FFFFFFFu) return std::nullopt;
  Controller::Get().Prepare();
  DisplayQuery query;
  query.kind = DisplayQuery::Kind::kInspect;
  query.window = display_window;
  const std::optional<DisplayQuery> answer = Controller::Get().Ask(query);
  if (!answer || !answer->found) {
    // Started for this question alone, the presenter goes again when no window is left.
    Controller::Get().Stop(true);
    return std::nullopt;
  }
  return DisplayWindowState{answer->rect, answer->mapped};
}

void ReleaseDisplayWindow(std::uintptr_t display_window, const Rect& rect, bool visible) {
  DisplayQuery query;
  query.kind = DisplayQuery::Kind::kRelease;
  query.window = display_window;
  query.rect = rect;
  query.mapped = visible;
  Controller::Get().Ask(query);
}

}  // namespace detail
bool PresenterBuiltIn() {
#ifdef VEXA_HAVE_X11_PRESENTER
  return true;
#else
  return false;
#endif
}

namespace detail {

void NoteChange() {
  g_changes.fetch_add(1, std::memory_order_relaxed);
  if (!g_wake_pending.load(std::memory_order_relaxed) && !g_wake_pending.exchange(true)) Wake();
}

void OnTopLevelCreated() { Controller::Get().Start(); }
void OnTopLevelDestroyed() { Controller::Get().Stop(true); }

}  // namespace detail
}  // namespace vexa::platform::ui
