/*
 * Checks how the text of VEXA_THREADS becomes an optional cap, and how that cap and the core count
 * together give the number of workers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/threads.h"
#include "support/scoped_env.h"

namespace vexa::platform {
namespace {
using test::ScopedEnv;

TEST(Threads, OnlyAPositiveDecimalIntegerCaps) {
  struct Case {
    const char* value;
    std::optional<std::size_t> cap;
  };
  // Null stands for an unset variable. Leading zeros stay decimal, and a number too large for
  // std::size_t gives the ceiling of 2^20 instead of being rejected.
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"-2", std::nullopt},
      {"+2", std::nullopt},
      {" 2", std::nullopt},
      {"2 ", std::nullopt},
      {"2x", std::nullopt},
      {"x", std::nullopt},
      {"1.5", std::nullopt},
      {"1", 1},
      {"007", 7},
      {"64", 64},
      {"99999999999999999999999", std::size_t{1} << 20},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseThreadCap(c.value), c.cap) << (c.value ? c.value : "(unset)");
}

TEST(Threads, AllCoresUnlessTheVariableCapsThem) {
  // hardware_concurrency may return 0 when the count is unknown; one worker is then expected.
  const std::size_t cores = std::thread::hardware_concurrency() == 0 ? 1 : std::thread::hardware_concurrency();
  {
    // Each block restores the variable before the next one sets it.
    ScopedEnv unset("VEXA_THREADS", std::nullopt);
    EXPECT_EQ(WorkerThreadCount(), cores);
  }
  {
    ScopedEnv one("VEXA_THREADS", "1");
    EXPECT_EQ(WorkerThreadCount(), 1u);
  }
  {
    ScopedEnv more("VEXA_THREADS", "100000");  // a cap above the cores gives the cores
    EXPECT_EQ(WorkerThreadCount(), cores);
  }
  // Unparsable text counts as no cap, not as zero or one.
  ScopedEnv bad("VEXA_THREADS", "two");
  EXPECT_EQ(WorkerThreadCount(), cores);
}

}  // namespace
}  // namespace vexa::platform
