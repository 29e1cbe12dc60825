/*
 * Sends TickCount and Sleep to whichever clock an atomic pointer names: the system clock at first,
 * another while a ScopedClockOverride lives. ManualClock guards its time and sleeper count with
 * one mutex and announces changes to both on one condition variable, which therefore serves
 * sleepers and WaitForSleepers alike.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vexa::platform {
namespace {

SystemClock g_system_clock;
std::atomic<Clock*> g_current_clock{&g_system_clock};

}  // namespace

std::uint32_t SystemClock::NowMs() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
  // The narrowing keeps the low 32 bits, which gives the wrap: 4294967301 ms reads as 5.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void SystemClock::Sleep(std::uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

ManualClock::ManualClock(std::uint32_t start_ms, SleepMode mode) : now_(start_ms), mode_(mode) {}

std::uint32_t ManualClock::NowMs() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(now_);
}

void ManualClock::Sleep(std::uint32_t ms) {
  std::unique_lock lock(mutex_);
  if (mode_ == SleepMode::kAdvanceOnSleep) {
    now_ += ms;
    changed_.notify_all();
    return;
  }
  // The wake-up time is fixed on entry. From 100, Sleep(50) waits for 150: Advance(30) leaves it
  // blocked at 130, Advance(20) releases it.
  const std::uint64_t wake_at = now_ + ms;
  ++sleepers_;
  // Tells WaitForSleepers of the new count; notify_one could wake another sleeper instead.
  changed_.notify_all();
  changed_.wait(lock, [&] { return now_ >= wake_at; });
  --sleepers_;
  changed_.notify_all();
}

void ManualClock::Advance(std::uint32_t ms) {
  std::lock_guard lock(mutex_);
  now_ += ms;
  changed_.notify_all();
}

std::size_t ManualClock::sleepers() {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

void ManualClock::WaitForSleepers(std::size_t count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return sleepers_ >= count; });
}

Clock& CurrentClock() noexcept { return *g_current_clock.load(std::memory_order_acquire); }

std::uint32_t TickCount() { return CurrentClock().NowMs(); }

void Sleep(std::uint32_t ms) { CurrentClock().Sleep(ms); }

// The exchange remembers the clock it displaces, so nested overrides must end in reverse order of
// their creation.
ScopedClockOverride::ScopedClockOverride(Clock& clock) noexcept
    : previous_(g_current_clock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClockOverride::~ScopedClockOverride() { g_current_clock.store(previous_, std::memory_order_release); }

}  // namespace vexa::platform
