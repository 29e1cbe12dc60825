#include "identify/candidate_order.h"

#include <algorithm>
#include <functional>

#include "algorithm/templates/summary_block.h"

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
    ordered_.push_back(static_cast<std::uint32_t>(heap_.back()));
    heap_.pop_back();
  }
  *position = ordered_[cursor_++];
  return true;
}

}  // namespace vexa::identify
