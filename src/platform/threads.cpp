#include "platform/threads.h"

#include <cstdlib>
#include <thread>

namespace vexa::platform {

std::optional<std::size_t> ParseThreadCap(const char* value) noexcept {
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::size_t cap = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    cap = cap * 10 + static_cast<std::size_t>(*p - '0');
    if (cap > 1u << 20) cap = 1u << 20;  // far beyond any machine: keeps the sum from overflowing
  }
  if (cap == 0) return std::nullopt;
  return cap;
}

std::size_t WorkerThreadCount() noexcept {
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t all = cores == 0 ? 1 : cores;
  const std::optional<std::size_t> cap = ParseThreadCap(std::getenv("VEXA_THREADS"));
  return cap && *cap < all ? *cap : all;
}

}  // namespace vexa::platform
