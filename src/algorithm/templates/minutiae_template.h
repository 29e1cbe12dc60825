// The algorithm's own minutiae template: the byte record that extraction writes, the
// matcher reads and every template form converts from and to.
//
// Layout (little-endian, offsets in bytes):
//    0  4  reserved (0 in extracted templates)
//    4  2  reference point x, i16, input pixels from the left edge
//    6  2  reference point y, i16, input pixels from the top edge
//    8  4  header word
//   12  1  reserved
//   13  1  minutia count n
//   14  2  half image width  (input width / 2)
//   16  2  half image height (input height / 2)
//   18  1  ridge value byte
//   19  1  minutiae limit (62, 80 or 128)
//   20  1  flags (TemplateFlags)
//   21 11  reserved, 0
//   32 4n  minutiae (4 bytes each), in descending x
//   32+4n  48-byte summary block when flags has kFlagSummaryBlock
//
// In the 62-minutia layout (limit byte 62, 256-byte buffers) minutiae 56..58 live at
// offsets 0, 4, 8 and minutiae 59..61 at 20, 24, 28, over the header fields there.
//
// Every function here takes the length of the buffer it reads or writes and never
// touches a byte outside it; a count that the buffer or the layout cannot hold makes
// the template unusable. Working storage is per call: any number of calls may run at
// once on different buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

// Buffer sizes and their minutiae limits.
inline constexpr std::size_t kTemplateSize = 400;          // limit 80 (also every other size)
inline constexpr std::size_t kLargeTemplateSize = 600;     // limit 128
inline constexpr std::size_t kLayout62TemplateSize = 256;  // limit 62, the 62-minutia layout
inline constexpr std::uint8_t kLimitStandard = 80;
inline constexpr std::uint8_t kLimitLarge = 128;
inline constexpr std::uint8_t kLimitLayout62 = 62;

// The most minutiae any template form of this library carries.
inline constexpr std::size_t kMaxTemplateMinutiae = 128;
// The extraction working list holds at most this many candidates.
inline constexpr std::size_t kMaxMinutiaCandidates = 250;

inline constexpr std::size_t kTemplateHeaderSize = 32;
inline constexpr std::size_t kMinutiaSize = 4;
inline constexpr std::size_t kSummaryBlockSize = 48;
// Minutiae 0..55 of the 62-minutia layout lie behind the header like the standard ones.
inline constexpr std::size_t kLayout62PlainMinutiae = 56;

// Header offsets.
inline constexpr std::size_t kOffsetReserved = 0;
inline constexpr std::size_t kOffsetReferenceX = 4;
inline constexpr std::size_t kOffsetReferenceY = 6;
inline constexpr std::size_t kOffsetHeaderWord = 8;
inline constexpr std::size_t kOffsetCount = 13;
inline constexpr std::size_t kOffsetHalfWidth = 14;
inline constexpr std::size_t kOffsetHalfHeight = 16;
inline constexpr std::size_t kOffsetRidgeValue = 18;
inline constexpr std::size_t kOffsetLimit = 19;
inline constexpr std::size_t kOffsetFlags = 20;

// TemplateFlags (byte 20).
inline constexpr std::uint8_t kFlagDeviceConversion = 0x01;  // made by a device-family conversion
inline constexpr std::uint8_t kFlagStandardRecord = 0x02;    // read from an ISO / ANSI record
inline constexpr std::uint8_t kFlagSummaryBlock = 0x04;      // a summary block follows the minutiae
inline constexpr std::uint8_t kFlagTrailingBlock = 0x10;     // an input-only trailing block follows
inline constexpr std::uint8_t kFlagsUninitialised = 0xCD;    // taken as 0 by NormalizeTemplate

// Fourth byte of an encoded minutia.
inline constexpr std::uint8_t kMinutiaXNegative = 0x80;
inline constexpr std::uint8_t kMinutiaYNegative = 0x40;
inline constexpr std::uint8_t kMinutiaXHigh = 0x20;  // |x| > 255
inline constexpr std::uint8_t kMinutiaYHigh = 0x10;  // |y| > 255
// Coordinates are 9-bit magnitudes with a sign.
inline constexpr std::int32_t kMaxCoordinateMagnitude = 511;

// The in-memory header through which templates are written and parsed.
struct TemplateHeaderRecord {
  std::uint32_t HeaderWord = 0;  // bytes 8..11
  std::uint8_t Count = 0;        // byte 13
  std::int32_t HalfWidth = 0;    // bytes 14..15
  std::int32_t HalfHeight = 0;   // bytes 16..17
  std::uint8_t RidgeValue = 0;   // byte 18
  std::uint8_t Limit = 0;        // byte 19
};

// One minutia as the algorithm works with it. x and y are input pixels relative to the
// image centre (x to the right, y downwards); direction is in 1/128 turns, 0 along +x
// and 32 along +y.
struct MinutiaCandidate {
  std::uint8_t Direction = 0;  // 0..127
  std::uint8_t Type = 0;       // 1 ridge ending, 0 bifurcation
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint8_t LowBits = 0;  // byte 3 & 31 as parsed
  std::uint8_t Flag = 0;     // during extraction: removed; after parsing: byte 3 had 0x20
};

// The reference point of an extraction, in input pixels from the top-left corner.
struct ReferencePoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// The minutiae limit a template buffer size selects (62, 80 or 128).
std::uint8_t MinutiaeLimitForSize(std::size_t templateSize) noexcept;

// Byte offset of minutia i in a template whose limit byte is `limit` (the 62-minutia
// layout moves minutiae 56..61 into the header).
std::size_t MinutiaOffset(std::size_t index, std::uint8_t limit) noexcept;

// Bytes a template of `count` minutiae occupies up to its last minutia in the layout
// of `limit` (header included, no summary block).
std::size_t MinutiaeEnd(std::size_t count, std::uint8_t limit) noexcept;

// The 4-byte encoding of one minutia. Returns false, writing nothing, when |x| or |y|
// exceeds 511 (the 9-bit magnitude cannot hold it) or the direction exceeds 127.
bool EncodeMinutia(const MinutiaCandidate& m, std::uint8_t out[4]) noexcept;
// Decodes a 4-byte minutia; every byte value is accepted (255 gives direction 127, type 1).
MinutiaCandidate DecodeMinutia(const std::uint8_t in[4]) noexcept;

// Little-endian field helpers over template bytes.
std::uint16_t ReadU16(const std::uint8_t* p) noexcept;
std::uint32_t ReadU32(const std::uint8_t* p) noexcept;
void WriteU16(std::uint8_t* p, std::uint16_t v) noexcept;
void WriteU32(std::uint8_t* p, std::uint32_t v) noexcept;

// Writes the header fields, the reference point and header.Count minutiae of `list`
// into `templ` (a buffer of `size` bytes). Bytes 0..3, 12 and 20..31 are not touched
// (apart from minutiae of the 62-minutia layout). Returns 0, or -1 writing nothing
// when an argument is null, the buffer cannot hold the minutiae, the 62-minutia layout
// gets more than 62, a coordinate cannot be encoded or the reference point does not fit
// an i16.
int WriteTemplate(std::uint8_t* templ, std::size_t size, const TemplateHeaderRecord& header,
                  const MinutiaCandidate* list, ReferencePoint reference) noexcept;

// Reads the header (header word from bytes 8..11) and the minutiae into `list`, which
// has room for `capacity` entries. Returns 0, or -1 when an argument is null, the
// buffer is shorter than the header, the count exceeds the buffer, the list, the
// 62-minutia layout's 62 or kMaxTemplateMinutiae.
int ParseTemplate(TemplateHeaderRecord* header, MinutiaCandidate* list, std::size_t capacity, const std::uint8_t* templ,
                  std::size_t size) noexcept;

// The reference point stored in bytes 4..7 (meaningful in the standard layouts only).
ReferencePoint ReadReferencePoint(const std::uint8_t* templ) noexcept;

// The two exchange sorts of the template record (also used by extraction): ascending
// key (signed; equal keys stay), moving `keys` with the records; descending x.
void SortCandidatesByKey(MinutiaCandidate* list, std::int32_t* keys, std::size_t n) noexcept;
void SortCandidatesByX(MinutiaCandidate* list, std::size_t n) noexcept;

// Reduces a template to the 80 minutiae nearest the image centre, in descending x, in
// place; a template of 80 or fewer only gets limit byte 80. A template in the
// 62-minutia layout is rewritten in the standard layout (its header words there were
// minutiae, so they become 0). Each template keeps its own reference point, header word
// and ridge value. Returns 0; 1 when parsing yields no minutiae (never for a count above
// 80); -1 when the template is unusable (null, short, a count the buffer cannot hold).
int ReduceTemplate(std::uint8_t* templ, std::size_t size) noexcept;

// Finishes a template that did not come from extraction: flags 0xCD become 0, the
// template is reduced and its summary block recomputed (flags 0x04). Templates that
// ReduceTemplate refuses are left as they are.
void NormalizeTemplate(std::uint8_t* templ, std::size_t size) noexcept;

// The closing validity check of an extraction: 0, or -1 at the first failed test
// (short buffer, no minutiae, count beyond the buffer, half extents outside 64..1024,
// the 62-minutia layout, unknown flags, a summary block beyond the buffer, a minutia
// beyond twice the half extents).
int CheckMinutiaeTemplate(std::size_t bufferSize, const std::uint8_t* templ) noexcept;

}  // namespace vexa::algorithm
