// The 200-byte compact template form carried by device-family template type 9, and
// the rescaling of a template's coordinates between scanning resolutions.
//
// CompactTemplate (3n + 2 meaningful bytes):
//   0       minutia count n, 0..66
//   1       the value 200
//   2 + 3i  direction << 1 | carry (carry: y + 146 > 255)
//   3 + 3i  x + 124
//   4 + 3i  y + 146, less 256 with the carry
// The form has fixed half extents 124 and 146 and no type bit, so it holds x in
// -124..131 and y in -146..365; templates with minutiae outside are refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

inline constexpr std::int32_t kCompactModeEncode = 200;  // template -> compact form
inline constexpr std::int32_t kCompactModeDecode = 400;  // compact form -> template
inline constexpr std::size_t kCompactTemplateSize = 200;
inline constexpr std::size_t kCompactMaxMinutiae = 66;
inline constexpr std::uint8_t kCompactMarker = 200;
inline constexpr std::int32_t kCompactHalfWidth = 124;
inline constexpr std::int32_t kCompactHalfHeight = 146;
// Templates decoded from the compact form carry this limit byte; the compact and
// scaling conversions accept at most this many minutiae.
inline constexpr std::uint8_t kCompactDecodedLimit = 92;

// Results of both conversions.
inline constexpr std::int32_t kConvertOk = 0;
inline constexpr std::int32_t kConvertBadArgument = -1;  // null pointer, unknown mode, short buffer
inline constexpr std::int32_t kConvertRefused = 1;       // too many minutiae, coordinates out of range

// Mode 200: src is a template of srcSize bytes, dst (dstSize bytes) receives the compact
// form and *length 3n + 2. Mode 400: src is a compact form of srcSize bytes, dst receives
// a template and *length 4n + 32. `length` may be null. Nothing is written on failure.
std::int32_t ConvertCompactTemplate(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                                    std::size_t dstSize, std::uint32_t* length, std::int32_t mode) noexcept;

// Rescales a template from resolution `from` to `to` (coordinates and half extents
// multiplied by to / from in double precision, truncated toward zero). Refused (1,
// nothing written) when bytes 0..12 are not all zero (the template carries a
// reference point or header word), the count is above 92, `from` is 0, or a scaled
// value cannot be encoded. The caller keeps the template's length and hands a zeroed
// dst of at least that length.
std::int32_t ScaleTemplateResolution(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                                     std::size_t dstSize, std::int32_t from, std::int32_t to) noexcept;

}  // namespace vexa::algorithm
