/*
 * Shows that the last error is kept per thread: a new thread starts at 0, and its 42 leaves this
 * thread's 7 alone.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/last_error.h"

namespace vexa::platform {
namespace {

TEST(LastError, IsPerThread) {
  SetLastError(7);
  std::uint32_t seen_by_other = 99;
  std::thread([&] {
    seen_by_other = GetLastError();
    SetLastError(42);
  }).join();
  EXPECT_EQ(seen_by_other, 0u);
  EXPECT_EQ(GetLastError(), 7u);
  EXPECT_EQ(SetLastErrorAndReturn(3), 3u);
  EXPECT_EQ(GetLastError(), 3u);
}

}  // namespace
}  // namespace vexa::platform
