// The real-time safety net of a test that waits for a state: a wait that never ends
// fails the test instead of hanging it. Sanitizer builds run many times slower, and
// slower still beside a full parallel test run, so their net is wider.
#pragma once

#include <chrono>

namespace vexa::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
inline constexpr int kSanitizerSlowdown = 4;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

// The moment a wait of `seconds` (as an uninstrumented build needs) gives up.
inline std::chrono::steady_clock::time_point WaitDeadline(int seconds) {
  return std::chrono::steady_clock::now() + std::chrono::seconds(seconds * kSanitizerSlowdown);
}

}  // namespace vexa::test
