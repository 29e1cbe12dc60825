// Walks of the candidate order on several threads that end as the walk on one thread
// does. The candidates are tested in blocks of kSearchBlock positions of the order,
// taken in order; a test is a pure function of the candidate, so which thread makes it
// changes nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/threads.h"

namespace vexa::identify {

inline constexpr std::size_t kSearchBlock = 32;

// Whether the candidate at `index` of the order passes, tested on thread `worker`
// (0 is the caller's; each thread has its own matcher). Called from any thread.
using CandidateTest = std::function<bool(std::size_t worker, std::size_t index)>;

// The first index below `count` whose candidate passes, as a walk from 0 finds it;
// `count` when none does. `workers` threads, the caller among them, take the blocks in
// order; a block past a passing index already found is not started, and one in which
// a candidate passes stops there.
std::size_t FirstPassing(std::size_t count, std::size_t workers, const CandidateTest& test);

// Tests made ahead of a walk that decides on the caller's thread, one index at a time
// and in order, which candidates are tested (a caller's callback sees each first).
// Worker threads test the candidates from the walk's position on, at most `window`
// beyond it; the walk takes their answers, or tests a candidate itself that no worker
// has started.
class CLookahead {
 public:
  CLookahead(std::size_t count, std::size_t workers, std::size_t window, CandidateTest test);
  ~CLookahead() { Halt(); }
  CLookahead(const CLookahead&) = delete;
  CLookahead& operator=(const CLookahead&) = delete;

  // The walk is at `index` (ascending, on the caller's thread): the workers test
  // nothing before it and at most the window beyond it.
  void Reach(std::size_t index) noexcept;
  // Whether the candidate at `index`, the one the walk has reached, passes.
  bool Passes(std::size_t index);
  // Stops the workers and waits for them to end (from the caller's thread, or from any
  // thread while the caller is not in Passes). Passes then tests on the caller's thread.
  void Halt() noexcept;

 private:
  enum State : std::uint8_t { kUntested, kTesting, kFails, kPasses };
  void Work(std::size_t worker);
  bool Test(std::size_t worker, std::size_t index);

  const std::size_t count_;
  const std::size_t window_;
  const CandidateTest test_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> states_;
  std::atomic<std::size_t> next_block_{0};
  std::atomic<std::size_t> walk_{0};  // the walk's position (kHalted once halted)
  std::atomic<bool> halted_{false};
  platform::WorkerThreads threads_;
};

}  // namespace vexa::identify
