#include "fir/rvx_template.h"

#include <algorithm>
#include <cstring>

#include "algorithm/minutiae_template.h"
#include "algorithm/template_utilities.h"
#include "vexa/conversion.h"

namespace vexa::fir {
namespace {

bool IsOwnForm(std::uint32_t type) noexcept { return type == VEXA_RVX_PLAIN || type == VEXA_RVX_NATIVE; }

// Header and minutiae, with the summary block when the flags declare one.
std::size_t ContentLength(const std::uint8_t* t) noexcept {
  std::size_t n = algorithm::kTemplateHeaderSize + algorithm::kMinutiaSize * t[algorithm::kOffsetCount];
  if (t[algorithm::kOffsetFlags] & algorithm::kFlagSummaryBlock) n += algorithm::kSummaryBlockSize;
  return n;
}

}  // namespace

std::uint32_t ConvertRvxTemplate(std::uint32_t sourceType, const std::uint8_t* source, std::uint32_t length,
                                 std::uint32_t targetType, std::vector<std::uint8_t>* out,
                                 std::uint8_t /*fingerPosition*/) {
  if (source == nullptr || out == nullptr || length > kMaxRvxTemplateLength) return kRvxBadArguments;
  out->clear();
  if (!IsOwnForm(sourceType) || !IsOwnForm(targetType)) return kRvxUnsupportedType;

  std::vector<std::uint8_t> work(kMaxRvxTemplateLength, 0);
  std::memcpy(work.data(), source, length);
  std::size_t kept = length;
  if (targetType != VEXA_RVX_NATIVE) {
    std::uint32_t stripped = 0;
    const std::uint32_t strip = algorithm::StripTrailingBlock(work.data(), work.size(), &stripped);
    if (strip == algorithm::kTrailingBlockUnusable) return kRvxDecodingFailed;
    kept = strip == algorithm::kTrailingBlockStripped ? stripped : algorithm::kTemplateSize;
  }
  if (ContentLength(work.data()) > work.size()) return kRvxDecodingFailed;
  algorithm::FinalizeTemplate(work.data(), work.size());
  // A plain template keeps its summary block: it is no part of the trailing block.
  if (targetType == VEXA_RVX_PLAIN && kept < algorithm::kTemplateSize)
    kept = std::max(kept, ContentLength(work.data()));
  out->assign(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(std::min(kept, work.size())));
  return kRvxConverted;
}

}  // namespace vexa::fir
