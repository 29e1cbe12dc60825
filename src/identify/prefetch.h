// Asks the processor to start loading a block of memory that a search is about to read,
// one request per cache line, so a candidate's bytes arrive while the one before is tested.
#pragma once

#include <cstddef>

namespace vexa::identify {

inline constexpr std::size_t kCacheLine = 64;

inline void PrefetchBytes(const void* data, std::size_t size) noexcept {
  const auto* p = static_cast<const char*>(data);
  for (std::size_t at = 0; at < size; at += kCacheLine) __builtin_prefetch(p + at);
}

}  // namespace vexa::identify
