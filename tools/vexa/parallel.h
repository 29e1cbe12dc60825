// Runs independent work items on every core (VEXA_THREADS caps them, as in the library).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace vexa::tool {

inline unsigned WorkerCount() { return static_cast<unsigned>(platform::WorkerThreadCount()); }

// Calls work(i, worker) for i in [0, count) on `workers` threads (worker 0..workers-1 is
// the calling thread's number, for per-thread state); the first exception thrown by an
// item is rethrown after all threads have stopped.
template <typename Work>
void ParallelForWorkers(size_t count, size_t workers, Work&& work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto worker = [&](size_t self) {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        work(i, self);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> threads;
  for (size_t t = 1; t < workers; ++t) threads.emplace_back(worker, t);
  worker(0);
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// Calls work(i) for i in [0, count) on every core.
template <typename Work>
void ParallelFor(size_t count, Work&& work) {
  ParallelForWorkers(count, std::min<size_t>(WorkerCount(), count), [&](size_t i, size_t) { work(i); });
}

}  // namespace vexa::tool
