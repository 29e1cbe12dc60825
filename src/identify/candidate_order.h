// The order in which identification offers stored templates to the matcher: ascending
// summary-block distance to the probe, equal distances by insertion position. The order
// is produced lazily from a heap, so a search that ends at its first candidates does
// not pay for sorting every record, and it can be walked again from the start (the
// second identification pass) without recomputing anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::identify {

class CCandidateOrder {
 public:
  // `summaries` holds `count` decoded blocks of 48 values back to back, in position order.
  CCandidateOrder(const std::int8_t* probeSummary, const std::int8_t* summaries, std::size_t count);

  // The next position of the current walk; false when every position was given.
  bool Next(std::uint32_t* position);
  // Starts a new walk from the closest candidate.
  void Rewind() noexcept { cursor_ = 0; }

 private:
  std::vector<std::uint64_t> heap_;     // (distance << 32 | position), a min-heap
  std::vector<std::uint32_t> ordered_;  // positions taken from the heap so far, in order
  std::size_t cursor_ = 0;
};

// The whole order at once, as CCandidateOrder walks it: the `count` positions by
// ascending distance, equal distances by position. The distances are measured on up
// to `workers` threads (the caller among them); a distance is below 2^14 (48 values of
// at most 255 apart), so the positions are sorted by counting.
std::vector<std::uint32_t> SortedCandidates(const std::int8_t* probeSummary, const std::int8_t* summaries,
                                            std::size_t count, std::size_t workers);

}  // namespace vexa::identify
