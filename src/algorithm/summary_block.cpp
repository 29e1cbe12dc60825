#include "algorithm/summary_block.h"

#include "algorithm/minutiae_template.h"

namespace vexa::algorithm {

// TEMPORARY until the summary-block computation lands: no block is ever appended, so
// NormalizeTemplate leaves flags 0x04 clear. The tests that need a block skip, saying
// so, while this stands.
int AppendSummaryBlock(std::uint8_t* /*templ*/, std::size_t /*capacity*/) noexcept { return -1; }

}  // namespace vexa::algorithm

namespace vexa::algorithm {

bool DecodeSummaryBlock(const std::uint8_t* templ, std::size_t size, std::int8_t out[kSummaryValues]) noexcept {
  for (std::size_t k = 0; k < kSummaryValues; ++k) out[k] = 0;
  if (templ == nullptr || size < kTemplateHeaderSize) return false;
  if ((templ[kOffsetFlags] & kFlagSummaryBlock) == 0) return false;
  const std::size_t offset = kTemplateHeaderSize + kMinutiaSize * templ[kOffsetCount];
  if (offset + kSummaryBlockSize > size) return false;
  for (std::size_t k = 0; k < kSummaryValues; ++k) {
    const std::uint8_t b = templ[offset + k];
    const std::int32_t magnitude = b & 0x7F;
    out[k] = static_cast<std::int8_t>((b & 0x80) ? -magnitude : magnitude);
  }
  return true;
}

std::uint32_t SummaryValuesDistance(const std::int8_t* a, const std::int8_t* b) noexcept {
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < kSummaryValues; ++k) {
    const std::int32_t d = static_cast<std::int32_t>(a[k]) - static_cast<std::int32_t>(b[k]);
    sum += static_cast<std::uint32_t>(d < 0 ? -d : d);
  }
  return sum;
}

std::uint32_t SummaryBlockDistance(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                   std::size_t bSize) noexcept {
  std::int8_t va[kSummaryValues];
  std::int8_t vb[kSummaryValues];
  DecodeSummaryBlock(a, aSize, va);
  DecodeSummaryBlock(b, bSize, vb);
  return SummaryValuesDistance(va, vb);
}

}  // namespace vexa::algorithm
