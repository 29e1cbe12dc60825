#include "instance/instance_lock.h"

namespace vexa::api {

InstanceLock::Shared::Shared(InstanceLock& lock) : lock_(lock), nested_(lock.HeldAloneByThisThread()) {
  if (nested_) return;
  std::unique_lock<std::mutex> hold(lock_.mutex_);
  lock_.changed_.wait(hold, [this] { return !lock_.writing_ && lock_.writers_waiting_ == 0; });
  ++lock_.readers_;
}

InstanceLock::Shared::~Shared() {
  if (nested_) return;
  std::lock_guard<std::mutex> hold(lock_.mutex_);
  if (--lock_.readers_ == 0) lock_.changed_.notify_all();
}

InstanceLock::Exclusive::Exclusive(InstanceLock& lock) : lock_(lock) {
  if (lock_.HeldAloneByThisThread()) {
    ++lock_.depth_;
    return;
  }
  std::unique_lock<std::mutex> hold(lock_.mutex_);
  ++lock_.writers_waiting_;
  lock_.changed_.wait(hold, [this] { return !lock_.writing_ && lock_.readers_ == 0; });
  --lock_.writers_waiting_;
  lock_.writing_ = true;
  lock_.owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  lock_.depth_ = 1;
}

InstanceLock::Exclusive::~Exclusive() {
  if (--lock_.depth_ != 0) return;
  lock_.owner_.store(std::thread::id{}, std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(lock_.mutex_);
  lock_.writing_ = false;
  lock_.changed_.notify_all();
}

}  // namespace vexa::api
