// The 48-byte template summary block stored behind the minutiae (flags 0x04): a coarse
// fingerprint of the whole template, compared by distance to order candidates cheaply.
//
// The block is computed from the minutiae alone: the minutiae near their centroid are
// laid on a grid of 10-pixel cells to find a pattern point of the ridge flow, a point
// between the centroid and that pattern point becomes the reference, every minutia
// pair within range adds to a 512-bin histogram of distance and relative angles
// (weighted by nearness to the reference), and the normalised histogram is projected
// onto the 48 rows of a fixed matrix. Each byte of the block is sign-magnitude: bit 7
// the sign, bits 0..6 the magnitude.
//
// All working storage is per call: any number of computations may run at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::size_t kSummaryBins = 512;
inline constexpr std::size_t kSummaryRows = 48;

// Computes the summary block of `templ` (a buffer of `capacity` bytes) and stores it
// behind the minutiae at 32 + 4 x count, setting flags 0x04. Returns 0 when the block
// was written; -1, leaving the template unchanged, when it has no minutiae, is
// unusable, or the buffer has no room for the block.
int AppendSummaryBlock(std::uint8_t* templ, std::size_t capacity) noexcept;

// The block of `templ` (a buffer of `size` bytes) into `out`. Returns 0, or -1 when
// the template has no minutiae or its count does not fit the buffer or 128.
int ComputeSummaryBlock(const std::uint8_t* templ, std::size_t size, std::uint8_t out[kSummaryRows]) noexcept;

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

// The fixed projection matrix, row k giving byte k of the block (see summary_block.cpp
// for the rule that generates it).
using SummaryProjectionMatrix = std::array<std::array<std::int8_t, kSummaryBins>, kSummaryRows>;
const SummaryProjectionMatrix& SummaryProjection() noexcept;

// Stages of the computation, exposed for tests.
struct SummaryMinutia {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint8_t Direction = 0;  // 0..127
};

// Pattern point of the ridge flow (centre-relative input pixels) from the minutiae
// around the centroid; (0, 0) when the grid would exceed 80 x 80 cells.
struct SummaryPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};
SummaryPoint FindSummaryPatternPoint(const SummaryMinutia* list, std::size_t n, std::int32_t halfWidth,
                                     std::int32_t halfHeight, std::int32_t meanX, std::int32_t meanY) noexcept;

// The pair histogram around the reference point (bins already multiplied by 32).
void BuildPairHistogram(const SummaryMinutia* list, std::size_t n, std::int32_t halfWidth, std::int32_t halfHeight,
                        std::int32_t refX, std::int32_t refY, std::int32_t bins[kSummaryBins]) noexcept;

// Normalises the bins to zero mean and unit deviation (scale 1024), shifted so that
// none is negative; -1, writing nothing, when the variance is 0.
int NormaliseHistogram(std::int32_t out[kSummaryBins], const std::int32_t in[kSummaryBins]) noexcept;

// floor(sqrt(v)).
std::uint32_t IntegerSqrt(std::uint32_t v) noexcept;

// Projects the bins onto the matrix rows as sign-magnitude bytes.
void ProjectSummaryVector(const std::int32_t bins[kSummaryBins], std::uint8_t out[kSummaryRows]) noexcept;

}  // namespace vexa::algorithm
