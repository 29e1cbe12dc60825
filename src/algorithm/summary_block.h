// The 48-byte template summary block stored behind the minutiae (flags 0x04): a coarse
// fingerprint of the whole template, compared by distance to order candidates cheaply.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

// Computes the summary block of `templ` (a buffer of `capacity` bytes) and stores it
// behind the minutiae at 32 + 4 x count, setting flags 0x04. Returns 0 when the block
// was written; -1, leaving the template unchanged, when it has no minutiae, is
// unusable, or the buffer has no room for the block.
int AppendSummaryBlock(std::uint8_t* templ, std::size_t capacity) noexcept;

}  // namespace vexa::algorithm
