// Conversion of one template between device-family template types. This version knows
// the library's own minutiae template (type 10) and the plain template (type 3); every
// other type answers 1 (unsupported).
#pragma once

#include <cstdint>
#include <vector>

namespace vexa::fir {

// The largest template a conversion accepts.
inline constexpr std::uint32_t kMaxRvxTemplateLength = 1056;

// Results of ConvertRvxTemplate.
inline constexpr std::uint32_t kRvxConverted = 0;
inline constexpr std::uint32_t kRvxUnsupportedType = 1;
inline constexpr std::uint32_t kRvxDecodingFailed = 3;
inline constexpr std::uint32_t kRvxBadArguments = 4;

// Converts `length` bytes of `source` of type `sourceType` into `targetType`, replacing
// *out. Types 3 and 10 both decode by copying; unless the target is 10, an input-only
// trailing block is stripped (a template without one is taken as 400 bytes). The
// template is then finalised (reduced to 80 minutiae, given its summary block). The
// type-3 result is the header and minutiae, with the summary block when the template
// carries one; the type-10 result keeps the given length. Returns 0, 1 for another type,
// 3 when the template's count does not fit its bytes, 4 for a null source or a length
// above 1056. `fingerPosition` is used by the standard-record types only.
std::uint32_t ConvertRvxTemplate(std::uint32_t sourceType, const std::uint8_t* source, std::uint32_t length,
                                 std::uint32_t targetType, std::vector<std::uint8_t>* out,
                                 std::uint8_t fingerPosition);

}  // namespace vexa::fir
