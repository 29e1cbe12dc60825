// Keeps frame callbacks from running once a flow has let go of its reader.
//
// A driver may call a frame callback on its own thread, and may still be inside one, or
// start a late one, when the capture call that asked for frames has returned. Every
// callback passes the gate; Close() shuts it and waits until the callbacks inside have
// left, so after Close() no callback touches the flow's state or calls the caller.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vexa::ui {

class CallbackGate {
 public:
  // A callback's pass: false when the gate is closed (the callback must return at once).
  class Pass {
   public:
    explicit Pass(CallbackGate& gate) : gate_(gate), entered_(gate.Enter()) {}
    ~Pass() {
      if (entered_) gate_.Leave();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    explicit operator bool() const { return entered_; }

   private:
    CallbackGate& gate_;
    bool entered_;
  };

  void Open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }

  // Shuts the gate and waits for the callbacks inside. Must not be called from a callback.
  void Close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    left_.wait(lock, [&] { return inside_ == 0; });
  }

 private:
  bool Enter() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++inside_;
    return true;
  }
  void Leave() {
    std::lock_guard lock(mutex_);
    if (--inside_ == 0) left_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable left_;
  int inside_ = 0;
  bool closed_ = true;
};

}  // namespace vexa::ui
