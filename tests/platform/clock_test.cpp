/*
 * Checks the millisecond tick clocks, mostly through ManualClock, whose time the tests move by
 * Advance or, in one mode, by sleeping. The threaded cases first wait until the sleepers have
 * registered and then advance, so no real delay decides the outcome. The override case swaps the
 * clock behind the free functions TickCount and Sleep and expects the earlier clock back when each
 * scope ends.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace vexa::platform {
namespace {

TEST(Clock, TicksWrapAndElapsedTimeSurvivesTheWrap) {
  ManualClock clock(0xFFFFFFF0u);
  const std::uint32_t start = clock.NowMs();
  // Unsigned 32-bit arithmetic wraps: 0xFFFFFFF0 + 0x20 gives 0x10, and 0x10 - 0xFFFFFFF0 gives
  // 0x20 again, so subtracting ticks stays right across one wrap.
  clock.Advance(0x20);
  EXPECT_EQ(clock.NowMs(), 0x10u);
  EXPECT_EQ(clock.NowMs() - start, 0x20u);
}

TEST(Clock, ASleeperWakesOnlyWhenTimeReachesItsWakeUp) {
  ManualClock clock(0xFFFFFFFAu);  // the wake-up lies past the wrap
  std::uint32_t woke_at = 0;
  std::thread sleeper([&] {
    clock.Sleep(10);
    woke_at = clock.NowMs();
  });
  // Without this wait the advance could come before the thread sleeps, and its ten milliseconds
  // would be counted from a later start.
  clock.WaitForSleepers(1);
  clock.Advance(9);
  EXPECT_EQ(clock.sleepers(), 1u);  // one millisecond short: still asleep
  clock.Advance(1);
  sleeper.join();
  EXPECT_EQ(clock.sleepers(), 0u);
  EXPECT_EQ(woke_at, 4u);
}

TEST(Clock, OneAdvanceWakesEverySleeperThatIsDue) {
  ManualClock clock;
  std::thread short_sleep([&] { clock.Sleep(5); });
  std::thread long_sleep([&] { clock.Sleep(50); });
  clock.WaitForSleepers(2);
  clock.Advance(10);
  short_sleep.join();
  EXPECT_EQ(clock.sleepers(), 1u);
  clock.Advance(40);
  long_sleep.join();
}

TEST(Clock, AdvanceOnSleepMovesTimeWithoutAnotherThread) {
  ManualClock clock(100, ManualClock::SleepMode::kAdvanceOnSleep);
  for (int i = 0; i < 3; ++i) clock.Sleep(10);
  EXPECT_EQ(clock.NowMs(), 130u);
  clock.Sleep(0);
  EXPECT_EQ(clock.NowMs(), 130u);
}

TEST(Clock, OverridesReplaceTheCurrentClockAndNest) {
  Clock* const system = &CurrentClock();
  ManualClock outer(1000, ManualClock::SleepMode::kAdvanceOnSleep);
  {
    ScopedClockOverride use_outer(outer);
    EXPECT_EQ(TickCount(), 1000u);
    Sleep(25);  // goes through the current clock
    EXPECT_EQ(outer.NowMs(), 1025u);
    {
      ManualClock inner(7);
      ScopedClockOverride use_inner(inner);
      EXPECT_EQ(TickCount(), 7u);
      std::uint32_t seen_by_thread = 0;
      std::thread([&] { seen_by_thread = TickCount(); }).join();  // process-wide, not per thread
      EXPECT_EQ(seen_by_thread, 7u);
    }
    EXPECT_EQ(TickCount(), 1025u);
  }
  EXPECT_EQ(&CurrentClock(), system);
}

TEST(Clock, SystemClockIsMonotonic) {
  SystemClock clock;
  std::uint32_t previous = clock.NowMs();
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t now = clock.NowMs();
    // A forward step stays below half the range even over a wrap, while a step back by one would
    // give 0xFFFFFFFF.
    EXPECT_LT(now - previous, 0x80000000u) << "went backwards";
    previous = now;
  }
  clock.Sleep(0);
}

}  // namespace
}  // namespace vexa::platform
