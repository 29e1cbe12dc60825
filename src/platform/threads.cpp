/*
 * Works out how many threads parallel work may use and runs a batch of them. The count is the core
 * count lowered by an optional environment cap; a batch carries on with fewer threads when the
 * system refuses some, and joining empties it for reuse.
 */
#include "platform/threads.h"

#include <cstdlib>
#include <new>
#include <system_error>

namespace vexa::platform {

std::optional<std::size_t> ParseThreadCap(const char* value) noexcept {
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::size_t cap = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    cap = cap * 10 + static_cast<std::size_t>(*p - '0');
    if (cap > 1u << 20) cap = 1u << 20;  // far beyond any machine: keeps the sum from overflowing
  }
  // "0" and "000" pass the digit check and are turned away here.
  if (cap == 0) return std::nullopt;
  return cap;
}

std::size_t WorkerThreadCount() noexcept {
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t all = cores == 0 ? 1 : cores;
  const std::optional<std::size_t> cap = ParseThreadCap(std::getenv("VEXA_THREADS"));
  // With 8 cores, a cap of 4 gives 4 and a cap of 16 gives 8.
  return cap && *cap < all ? *cap : all;
}

std::size_t WorkerThreads::Start(std::size_t count, const std::function<void(std::size_t)>& work) {
  std::size_t started = 0;
  try {
    // Reserved before any thread exists, so growing the vector cannot fail halfway through the
    // batch.
    threads_.reserve(threads_.size() + count);
    for (std::size_t k = 1; k <= count; ++k) {
      threads_.emplace_back(work, k);
      ++started;
    }
  } catch (const std::system_error&) {
    // No more threads to be had: the work goes on with those that started.
  } catch (const std::bad_alloc&) {
  }
  return started;
}

void WorkerThreads::Join() noexcept {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace vexa::platform
