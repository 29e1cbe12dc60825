#include "algorithm/templates/template_utilities.h"

#include <algorithm>
#include <cstring>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/shell_sort.h"
#include "algorithm/templates/summary_block.h"

namespace vexa::algorithm {

namespace {

// Flags byte 20 is a minutia in the 62-minutia layout past 59 minutiae.
bool FlagsByteHoldsMinutia(const std::uint8_t* templ) noexcept {
  return templ[kOffsetLimit] == kLimitLayout62 && templ[kOffsetCount] > 59;
}

struct KeyedMinutia {
  std::int32_t key;
  std::int32_t order;
  std::uint8_t bytes[kMinutiaSize];
};

}  // namespace

std::uint32_t RemoveTrailingBlock(std::uint8_t* templ, std::size_t size, std::uint32_t* length) noexcept {
  if (templ == nullptr || length == nullptr || size < kTemplateHeaderSize) return kNoTrailingBlock;
  if (FlagsByteHoldsMinutia(templ) || !(templ[kOffsetFlags] & kFlagTrailingBlock)) return kNoTrailingBlock;
  const std::size_t kept = kTemplateHeaderSize + kMinutiaSize * templ[kOffsetCount];
  if (kept > size) return kTrailingBlockUnusable;
  templ[kOffsetFlags] = static_cast<std::uint8_t>(templ[kOffsetFlags] & ~kFlagTrailingBlock);
  *length = static_cast<std::uint32_t>(kept);
  return kTrailingBlockStripped;
}

std::uint32_t TruncateTemplate(std::uint8_t* dst, const std::uint8_t* src, std::size_t srcSize,
                               std::int32_t size) noexcept {
  if (size < static_cast<std::int32_t>(kTemplateHeaderSize) || size % 16 != 0 || dst == nullptr)
    return kTruncateSizeUnusable;
  if (src == nullptr || srcSize < kTemplateHeaderSize) return kTruncateSourceUnusable;
  const std::size_t count = src[kOffsetCount];
  // The plain layout is read here; a 62-minutia layout that uses its header slots is not.
  const bool headerSlots = src[kOffsetLimit] == kLimitLayout62 && count > kLayout62PlainMinutiae;
  if (count > kMaxTruncateMinutiae || headerSlots || kTemplateHeaderSize + kMinutiaSize * count > srcSize)
    return kTruncateSourceUnusable;

  const std::size_t out = static_cast<std::size_t>(size);
  const std::size_t room = (out - kTemplateHeaderSize) / kMinutiaSize;
  if (room >= count) {
    const std::size_t copied = std::min(out, srcSize);
    std::memmove(dst, src, copied);
    std::memset(dst + copied, 0, out - copied);
  } else {
    KeyedMinutia list[kMaxTruncateMinutiae];
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* m = src + kTemplateHeaderSize + kMinutiaSize * i;
      std::memcpy(list[i].bytes, m, kMinutiaSize);
      list[i].key = m[1] * m[1] + m[2] * m[2];
      list[i].order = (m[3] & kMinutiaXNegative) ? -m[1] : m[1];
    }
    // The key and the order use the low coordinate bytes only, as stored templates of
    // this form were made.
    ShellSort(list, count, [](const KeyedMinutia& a, const KeyedMinutia& b) { return a.key > b.key; });
    ShellSort(list, room, [](const KeyedMinutia& a, const KeyedMinutia& b) { return a.order < b.order; });
    std::uint8_t header[kTemplateHeaderSize];
    std::memcpy(header, src, kTemplateHeaderSize);
    std::memcpy(dst, header, kTemplateHeaderSize);
    dst[kOffsetCount] = static_cast<std::uint8_t>(room);
    for (std::size_t i = 0; i < room; ++i)
      std::memcpy(dst + kTemplateHeaderSize + kMinutiaSize * i, list[i].bytes, kMinutiaSize);
  }
  dst[kOffsetFlags] = static_cast<std::uint8_t>(dst[kOffsetFlags] & ~kFlagSummaryBlock);
  return kTruncated;
}

std::uint8_t TemplateRidgeValue(const std::uint8_t* templ, std::size_t size) noexcept {
  return (templ != nullptr && size > kOffsetRidgeValue) ? templ[kOffsetRidgeValue] : 0;
}

std::uint8_t GetTemplateRidgeValue(const std::uint8_t* templ, std::size_t size) noexcept {
  return TemplateRidgeValue(templ, size);
}

void FinalizeTemplate(std::uint8_t* templ, std::size_t size) noexcept { NormalizeTemplate(templ, size); }

std::uint32_t ResizeTemplate(std::uint8_t* dst, const std::uint8_t* src, std::size_t srcSize,
                             std::int32_t size) noexcept {
  return TruncateTemplate(dst, src, srcSize, size);
}

std::uint32_t StripTrailingBlock(std::uint8_t* templ, std::size_t size, std::uint32_t* length) noexcept {
  return RemoveTrailingBlock(templ, size, length);
}

std::uint32_t GetSummaryBlockDistance(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b,
                                      std::size_t bSize) noexcept {
  return SummaryBlockDistance(b, bSize, a, aSize);
}

}  // namespace vexa::algorithm
