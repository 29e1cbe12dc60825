#include "identify/candidate_order.h"

#include <algorithm>
#include <functional>

#include "algorithm/templates/summary_block.h"
#include "platform/threads.h"

namespace vexa::identify {

CCandidateOrder::CCandidateOrder(const std::int8_t* probeSummary, const std::int8_t* summaries, std::size_t count) {
  heap_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t d = algorithm::SummaryValuesDistance(probeSummary, summaries + i * algorithm::kSummaryValues);
    heap_[i] = (static_cast<std::uint64_t>(d) << 32) | static_cast<std::uint32_t>(i);
  }
  std::make_heap(heap_.begin(), heap_.end(), std::greater<>());
  ordered_.reserve(std::min<std::size_t>(count, 64));
}

bool CCandidateOrder::Next(std::uint32_t* position) {
  if (cursor_ == ordered_.size()) {
    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
    // The cast drops the distance and keeps the position in the low 32 bits.
    ordered_.push_back(static_cast<std::uint32_t>(heap_.back()));
    heap_.pop_back();
  }
  *position = ordered_[cursor_++];
  return true;
}

std::vector<std::uint32_t> SortedCandidates(const std::int8_t* probeSummary, const std::int8_t* summaries,
                                            std::size_t count, std::size_t workers) {
  constexpr std::uint32_t kDistances = algorithm::kSummaryValues * 255 + 1;
  std::vector<std::uint16_t> distance(count);
  // Chunks large enough that a thread's start costs less than its share.
  constexpr std::size_t kMinChunk = 16384;
  const std::size_t chunks = std::max<std::size_t>(1, std::min(workers, count / kMinChunk));
  auto measure = [&](std::size_t chunk) {
    const std::size_t from = count * chunk / chunks;
    const std::size_t to = count * (chunk + 1) / chunks;
    for (std::size_t i = from; i < to; ++i)
      distance[i] = static_cast<std::uint16_t>(
          algorithm::SummaryValuesDistance(probeSummary, summaries + i * algorithm::kSummaryValues));
  };
  {
    platform::WorkerThreads threads;
    const std::size_t started = threads.Start(chunks - 1, measure);
    measure(0);
    threads.Join();
    for (std::size_t chunk = started + 1; chunk < chunks; ++chunk) measure(chunk);  // threads that never started
  }
  std::vector<std::uint32_t> start(kDistances + 1, 0);
  for (const std::uint16_t d : distance) ++start[d + 1];
  for (std::uint32_t d = 1; d <= kDistances; ++d) start[d] += start[d - 1];
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[start[distance[i]]++] = static_cast<std::uint32_t>(i);
  return order;
}

}  // namespace vexa::identify
