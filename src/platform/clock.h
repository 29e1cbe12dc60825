// The tick counter and sleeping, through a clock that tests can replace.
//
// TickCount() is monotonic milliseconds as a u32 that wraps after about 49.7 days, so
// elapsed times are computed as unsigned differences (now - start), which stay right
// across the wrap. Sleep() goes through the same clock, so that a flow which sleeps
// between polls can be driven by a test with no real waiting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vexa::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, modulo 2^32.
  virtual std::uint32_t NowMs() = 0;
  // Returns after at least ms milliseconds of this clock's time have passed.
  virtual void Sleep(std::uint32_t ms) = 0;
};

// Real time: the system's monotonic clock.
class SystemClock final : public Clock {
 public:
  std::uint32_t NowMs() override;
  void Sleep(std::uint32_t ms) override;
};

// Time that moves only when told to.
//
// kWaitForAdvance (the default): a thread calling Sleep blocks until another thread
// has advanced the clock to its wake-up time. A test runs the flow on one thread and
// steps time from its own: WaitForSleepers(1), then Advance(ms).
// kAdvanceOnSleep: Sleep moves the clock forward by ms and returns at once, for a flow
// running on the test's own thread.
class ManualClock final : public Clock {
 public:
  enum class SleepMode { kWaitForAdvance, kAdvanceOnSleep };

  explicit ManualClock(std::uint32_t start_ms = 0, SleepMode mode = SleepMode::kWaitForAdvance);

  std::uint32_t NowMs() override;
  void Sleep(std::uint32_t ms) override;

  // Moves time forward and wakes every sleeper whose wake-up time has come.
  void Advance(std::uint32_t ms);

  // Threads now inside Sleep.
  std::size_t sleepers();

  // Blocks until at least count threads are inside Sleep.
  void WaitForSleepers(std::size_t count);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t now_;  // not wrapped, so wake-up times compare simply
  std::size_t sleepers_ = 0;
  const SleepMode mode_;
};

// The process's current clock: the system clock unless a test has put another in place.
Clock& CurrentClock() noexcept;

// Tick counter and sleep of the current clock.
std::uint32_t TickCount();
void Sleep(std::uint32_t ms);

// Makes a clock the current clock for the life of the object, then puts back the one
// before. Overrides nest; the clock must outlive the override and every sleeper on it.
class ScopedClockOverride {
 public:
  explicit ScopedClockOverride(Clock& clock) noexcept;
  ~ScopedClockOverride();
  ScopedClockOverride(const ScopedClockOverride&) = delete;
  ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

 private:
  Clock* previous_;
};

}  // namespace vexa::platform
