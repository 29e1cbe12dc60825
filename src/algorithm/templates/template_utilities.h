// Small operations on a finished MinutiaeTemplate for the FIR codec, the FIR engine,
// the enrolment flow and the IndexSearch database, with the plain adapters through
// which the rest of the library reaches them (the image-quality adapters are in
// quality/quality_estimator.h). All work on caller buffers, whose
// lengths they take, and keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

// Results of RemoveTrailingBlock.
inline constexpr std::uint32_t kTrailingBlockStripped = 0;
inline constexpr std::uint32_t kNoTrailingBlock = 1;
inline constexpr std::uint32_t kTrailingBlockUnusable = 2;  // count beyond the buffer

// Results of TruncateTemplate.
inline constexpr std::uint32_t kTruncated = 0;
inline constexpr std::uint32_t kTruncateSizeUnusable = 1;    // not a multiple of 16, or below 32
inline constexpr std::uint32_t kTruncateSourceUnusable = 2;  // more than 92 minutiae, or more than
                                                             // the source buffer holds
inline constexpr std::size_t kMaxTruncateMinutiae = 92;

// Strips an input-only trailing block: when flags has 0x10, clears it and sets *length
// to 4 x count + 32 (the header and minutiae; flags 0x04 is left as it was). Returns
// kTrailingBlockStripped, kNoTrailingBlock (nothing changes) or kTrailingBlockUnusable
// (the count does not fit the `size`-byte buffer; nothing changes).
std::uint32_t RemoveTrailingBlock(std::uint8_t* templ, std::size_t size, std::uint32_t* length) noexcept;

// Fits the template `src` (a buffer of `srcSize` bytes) into `size` bytes of `dst`:
// when its minutiae fit, the first `size` bytes are copied (what the source does not
// hold reads as 0); otherwise the header and the (size - 32) / 4 minutiae with the
// smallest low-byte distance b1² + b2², in descending signed low-byte x. dst declares
// no summary block afterwards. dst must hold `size` bytes.
std::uint32_t TruncateTemplate(std::uint8_t* dst, const std::uint8_t* src, std::size_t srcSize,
                               std::int32_t size) noexcept;

// Header byte 18 (0 for a null or short buffer).
std::uint8_t TemplateRidgeValue(const std::uint8_t* templ, std::size_t size) noexcept;

// The no-op entry of the LP extraction, verification and conversion paths.
template <typename... Args>
int LPStub(Args&&...) noexcept {
  return 0;
}

// Adapters, forwarding unchanged.
std::uint8_t GetTemplateRidgeValue(const std::uint8_t* templ, std::size_t size) noexcept;
void FinalizeTemplate(std::uint8_t* templ, std::size_t size) noexcept;
std::uint32_t ResizeTemplate(std::uint8_t* dst, const std::uint8_t* src, std::size_t srcSize,
                             std::int32_t size) noexcept;
std::uint32_t StripTrailingBlock(std::uint8_t* templ, std::size_t size, std::uint32_t* length) noexcept;
// The summary-block distance of two templates (SummaryBlockDistance, b against a).
std::uint32_t GetSummaryBlockDistance(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                      std::size_t bSize) noexcept;

}  // namespace vexa::algorithm
