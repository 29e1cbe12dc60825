// How many threads the library's parallel work (identification, extraction) may use.
//
// All cores by default; the environment variable VEXA_THREADS, a positive decimal
// integer, caps that number (1 keeps the work on the calling thread). A value that is
// empty, zero, negative, not a number or followed by anything else is ignored. The
// variable is read at every call, so a process may change it between searches.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace vexa::platform {

// The cap a VEXA_THREADS value gives, or nullopt when the value is absent or invalid.
std::optional<std::size_t> ParseThreadCap(const char* value) noexcept;

// std::thread::hardware_concurrency() (at least 1), capped by VEXA_THREADS.
std::size_t WorkerThreadCount() noexcept;

// Threads that each run one function, joined when the object ends (or at Join).
class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads() { Join(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts `count` threads running work(1) to work(count), while the caller may be
  // work(0). A thread the system refuses is not started: returns how many were, and the
  // work must not depend on every one of them running.
  std::size_t Start(std::size_t count, const std::function<void(std::size_t)>& work);
  void Join() noexcept;

 private:
  std::vector<std::thread> threads_;
};

}  // namespace vexa::platform
