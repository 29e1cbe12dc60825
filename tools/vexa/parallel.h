// Runs independent work items on every core.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa::tool {

inline unsigned WorkerCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// Calls work(i) for i in [0, count) on up to WorkerCount() threads; the first exception
// thrown by an item is rethrown after all threads have stopped.
template <typename Work>
void ParallelFor(size_t count, Work&& work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        work(i);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next = count;
      }
    }
  };
  std::vector<std::thread> threads;
  const size_t n = std::min<size_t>(WorkerCount(), count);
  for (size_t t = 1; t < n; ++t) threads.emplace_back(worker);
  worker();
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vexa::tool
