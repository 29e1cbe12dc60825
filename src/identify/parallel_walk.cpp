/*
 * Tests candidates on several threads while keeping the result of a walk in order. FirstPassing
 * lets the threads take blocks and keeps the lowest passing index. CLookahead follows a walk on
 * the caller's thread: Reach publishes its position, workers claim candidates near it through one
 * atomic state each, and Passes takes or waits for the answer.
 */
#include "identify/parallel_walk.h"

#include <algorithm>
#include <limits>

namespace vexa::identify {

std::size_t FirstPassing(std::size_t count, std::size_t workers, const CandidateTest& test) {
  std::atomic<std::size_t> next_block{0};
  std::atomic<std::size_t> first{count};
  // Every index below the final `first` was tested: blocks are taken in order, none is
  // passed over while its start lies below `first`, and `first` only ever decreases.
  auto work = [&](std::size_t worker) {
    for (;;) {
      const std::size_t start = next_block.fetch_add(1, std::memory_order_relaxed) * kSearchBlock;
      // With first at 40, the block at 32 is still searched up to 39, and the block at 64 is not
      // started.
      if (start >= count || start > first.load(std::memory_order_relaxed)) return;
      const std::size_t end = std::min(count, start + kSearchBlock);
      for (std::size_t i = start; i < end && i < first.load(std::memory_order_relaxed); ++i) {
        if (!test(worker, i)) continue;
        std::size_t seen = first.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once i is stored or a lower index is
        // found there.
        while (i < seen && !first.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
        break;
      }
    }
  };
  {
    platform::WorkerThreads threads;
    threads.Start(workers > 1 ? workers - 1 : 0, work);
    work(0);
  }
  return first.load();
}

namespace {
constexpr std::size_t kHalted = std::numeric_limits<std::size_t>::max();
}

CLookahead::CLookahead(std::size_t count, std::size_t workers, std::size_t window, CandidateTest test)
    : count_(count),
      window_(window),
      test_(std::move(test)),
      states_(std::make_unique<std::atomic<std::uint8_t>[]>(count)) {
  threads_.Start(workers > 1 ? workers - 1 : 0, [this](std::size_t worker) { Work(worker); });
}

bool CLookahead::Test(std::size_t worker, std::size_t index) {
  std::uint8_t untested = kUntested;
  // Only one thread can move a candidate out of kUntested, so each is tested at most once. False
  // means another thread has claimed it, not that it fails.
  if (!states_[index].compare_exchange_strong(untested, kTesting, std::memory_order_acq_rel)) return false;
  const bool passes = test_(worker, index);
  states_[index].store(passes ? kPasses : kFails, std::memory_order_release);
  states_[index].notify_all();
  return true;
}

void CLookahead::Work(std::size_t worker) {
  for (;;) {
    const std::size_t start = next_block_.fetch_add(1, std::memory_order_relaxed) * kSearchBlock;
    if (start >= count_) return;
    // Not more than the window ahead of the walk.
    std::size_t walk = walk_.load(std::memory_order_acquire);
    // With a window of 64 and the walk at 0, the block at 64 starts and the one at 96 waits until
    // the walk reaches 32. Testing start > walk first keeps the unsigned difference from wrapping.
    while (walk != kHalted && start > walk && start - walk > window_) {
      walk_.wait(walk, std::memory_order_acquire);
      walk = walk_.load(std::memory_order_acquire);
    }
    if (walk == kHalted) return;
    const std::size_t end = std::min(count_, start + kSearchBlock);
    for (std::size_t i = std::max(start, walk); i < end; ++i) {
      if (halted_.load(std::memory_order_relaxed)) return;
      Test(worker, i);
    }
  }
}

void CLookahead::Reach(std::size_t index) noexcept {
  // A Reach after Halt must not overwrite kHalted with a position.
  if (walk_.load(std::memory_order_relaxed) == kHalted) return;
  walk_.store(index, std::memory_order_release);
  // Waiting workers wake once a block, not at every candidate.
  if (index % kSearchBlock == 0) walk_.notify_all();
}

bool CLookahead::Passes(std::size_t index) {
  if (!Test(0, index)) {
    // A worker has it: wait for its answer.
    std::uint8_t state = states_[index].load(std::memory_order_acquire);
    while (state == kTesting) {
      states_[index].wait(kTesting, std::memory_order_acquire);
      state = states_[index].load(std::memory_order_acquire);
    }
  }
  return states_[index].load(std::memory_order_acquire) == kPasses;
}

void CLookahead::Halt() noexcept {
  halted_.store(true, std::memory_order_relaxed);
  walk_.store(kHalted, std::memory_order_release);
  // Workers asleep in Work must wake to see kHalted, or Join would wait for ever. After the join
  // no candidate is left in kTesting, so a later Passes does not wait.
  walk_.notify_all();
  threads_.Join();
}

}  // namespace vexa::identify
