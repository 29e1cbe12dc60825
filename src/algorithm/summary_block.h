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

// A summary block decoded from its sign-magnitude bytes: 48 values -127..127.
inline constexpr std::size_t kSummaryValues = 48;

// Decodes the block stored at 32 + 4 x count of `templ` (a buffer of `size` bytes) into
// `out`. A template that declares no block (flags 0x04 clear), or whose block would lie
// beyond its buffer, decodes as 48 zeros and gives false.
bool DecodeSummaryBlock(const std::uint8_t* templ, std::size_t size, std::int8_t out[kSummaryValues]) noexcept;

// The sum over the 48 positions of |a - b|, 0..12192, on decoded blocks.
std::uint32_t SummaryValuesDistance(const std::int8_t* a, const std::int8_t* b) noexcept;

// The distance between the summary blocks of two templates, each decoded as above.
std::uint32_t SummaryBlockDistance(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                   std::size_t bSize) noexcept;

}  // namespace vexa::algorithm
