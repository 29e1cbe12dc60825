// The lock that lets several threads use one instance: operations that only read the
// instance's state (verifications, searches without a callback, FIR making) share it;
// operations that change it (settings, the databases, the reader) or that run a caller's
// callback hold it alone. Any use from several threads then gives the results of some
// order of the calls.
//
// A thread that holds the lock alone may enter it again in either mode (a callback that
// calls back into the instance runs inside the operation that called it). The operations
// that share the lock run no caller code, so no thread ever asks for it alone while it
// shares it. Writers go first: once one waits, new readers wait behind it, so a stream of
// verifications cannot keep a change out for ever.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vexa::api {

class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Holds the lock shared for its lifetime (or nothing more when this thread holds it
  // alone already).
  class Shared {
   public:
    explicit Shared(InstanceLock& lock);
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

   private:
    InstanceLock& lock_;
    bool nested_;
  };

  // Holds the lock alone for its lifetime.
  class Exclusive {
   public:
    explicit Exclusive(InstanceLock& lock);
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

   private:
    InstanceLock& lock_;
  };

 private:
  bool HeldAloneByThisThread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t readers_ = 0;
  std::uint32_t writers_waiting_ = 0;
  bool writing_ = false;
  // The thread that holds the lock alone, and how often it entered it (read and written
  // by that thread only, while it holds the lock).
  std::atomic<std::thread::id> owner_{};
  std::uint32_t depth_ = 0;
};

}  // namespace vexa::api
