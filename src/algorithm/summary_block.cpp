#include "algorithm/summary_block.h"

namespace vexa::algorithm {

// TEMPORARY until the summary-block computation lands: no block is ever appended, so
// NormalizeTemplate leaves flags 0x04 clear. The tests that need a block skip, saying
// so, while this stands.
int AppendSummaryBlock(std::uint8_t* /*templ*/, std::size_t /*capacity*/) noexcept { return -1; }

}  // namespace vexa::algorithm
