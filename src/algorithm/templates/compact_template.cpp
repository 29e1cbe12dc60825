#include "algorithm/templates/compact_template.h"

#include <cstring>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/shell_sort.h"

namespace vexa::algorithm {

namespace {

struct KeyedCandidate {
  std::int32_t key;
  MinutiaCandidate m;
};

// Reads the source template's minutiae (the 62-minutia layout included); false when
// the template is unusable.
bool ParseBounded(const std::uint8_t* src, std::size_t srcSize, TemplateHeaderRecord& header,
                  MinutiaCandidate* list) noexcept {
  return ParseTemplate(&header, list, kCompactDecodedLimit, src, srcSize) == 0;
}

bool InCompactRange(const MinutiaCandidate& m) noexcept {
  return m.X >= -kCompactHalfWidth && m.X <= 255 - kCompactHalfWidth && m.Y >= -kCompactHalfHeight &&
         m.Y <= 511 - kCompactHalfHeight;
}

std::int32_t EncodeCompactTemplate(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t dstSize,
                                   std::uint32_t* length) noexcept {
  if (srcSize < kTemplateHeaderSize) return kConvertBadArgument;
  if (src[kOffsetCount] > kCompactDecodedLimit) return kConvertRefused;
  TemplateHeaderRecord header;
  MinutiaCandidate parsed[kCompactDecodedLimit];
  if (!ParseBounded(src, srcSize, header, parsed)) return kConvertBadArgument;

  const std::size_t n = header.Count;
  KeyedCandidate list[kCompactDecodedLimit];
  for (std::size_t i = 0; i < n; ++i) list[i] = {parsed[i].X * parsed[i].X + parsed[i].Y * parsed[i].Y, parsed[i]};
  std::size_t kept = n;
  if (n > kCompactMaxMinutiae) {
    ShellSort(list, n, [](const KeyedCandidate& a, const KeyedCandidate& b) { return a.key > b.key; });
    kept = kCompactMaxMinutiae;
    ShellSort(list, kept, [](const KeyedCandidate& a, const KeyedCandidate& b) { return a.m.X < b.m.X; });
  }
  for (std::size_t i = 0; i < kept; ++i)
    if (!InCompactRange(list[i].m)) return kConvertRefused;
  if (dstSize < 2 + 3 * kept) return kConvertBadArgument;

  dst[0] = static_cast<std::uint8_t>(kept);
  dst[1] = kCompactMarker;
  for (std::size_t i = 0; i < kept; ++i) {
    const MinutiaCandidate& m = list[i].m;
    const std::int32_t ys = m.Y + kCompactHalfHeight;
    const std::uint8_t carry = ys > 255 ? 1 : 0;
    dst[2 + 3 * i] = static_cast<std::uint8_t>((m.Direction << 1) | carry);
    dst[3 + 3 * i] = static_cast<std::uint8_t>(m.X + kCompactHalfWidth);
    dst[4 + 3 * i] = static_cast<std::uint8_t>(carry ? ys - 256 : ys);
  }
  if (length != nullptr) *length = static_cast<std::uint32_t>(2 + 3 * kept);
  return kConvertOk;
}

std::int32_t DecodeCompactTemplate(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t dstSize,
                                   std::uint32_t* length) noexcept {
  if (srcSize < 2) return kConvertBadArgument;
  const std::size_t n = src[0];
  if (n > kCompactMaxMinutiae) return kConvertRefused;
  if (srcSize < 2 + 3 * n) return kConvertBadArgument;

  MinutiaCandidate list[kCompactMaxMinutiae];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* t = src + 2 + 3 * i;
    list[i].Direction = static_cast<std::uint8_t>(t[0] >> 1);
    list[i].Type = 0;
    list[i].X = t[1] - kCompactHalfWidth;
    list[i].Y = t[2] - kCompactHalfHeight + ((t[0] & 1) ? 256 : 0);
  }
  TemplateHeaderRecord header;
  header.Count = static_cast<std::uint8_t>(n);
  header.HalfWidth = kCompactHalfWidth;
  header.HalfHeight = kCompactHalfHeight;
  header.Limit = kCompactDecodedLimit;
  if (dstSize < MinutiaeEnd(n, header.Limit)) return kConvertBadArgument;
  // The reference point and header word of a decoded template are 0; bytes 0..3 too.
  std::memset(dst, 0, 4);
  if (WriteTemplate(dst, dstSize, header, list, {}) != 0) return kConvertBadArgument;
  if (length != nullptr) *length = static_cast<std::uint32_t>(kTemplateHeaderSize + kMinutiaSize * n);
  return kConvertOk;
}

// x * factor truncated toward zero, or false when it leaves [-limit, limit].
bool Scale(std::int32_t v, double factor, std::int32_t limit, std::int32_t& out) noexcept {
  const double scaled = static_cast<double>(v) * factor;
  if (!(scaled > -static_cast<double>(limit) - 1.0 && scaled < static_cast<double>(limit) + 1.0)) return false;
  out = static_cast<std::int32_t>(scaled);
  return out >= -limit && out <= limit;
}

}  // namespace

std::int32_t ConvertCompactTemplate(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                                    std::size_t dstSize, std::uint32_t* length, std::int32_t mode) noexcept {
  if (src == nullptr || dst == nullptr) return kConvertBadArgument;
  if (mode == kCompactModeEncode) return EncodeCompactTemplate(src, srcSize, dst, dstSize, length);
  if (mode == kCompactModeDecode) return DecodeCompactTemplate(src, srcSize, dst, dstSize, length);
  return kConvertBadArgument;
}

std::int32_t ScaleTemplateResolution(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                                     std::size_t dstSize, std::int32_t from, std::int32_t to) noexcept {
  if (src == nullptr || dst == nullptr || srcSize < kTemplateHeaderSize || from == 0) return kConvertRefused;
  for (std::size_t i = 0; i <= kOffsetCount - 1; ++i)
    if (src[i] != 0) return kConvertRefused;
  if (src[kOffsetCount] > kCompactDecodedLimit) return kConvertRefused;
  TemplateHeaderRecord header;
  MinutiaCandidate list[kCompactDecodedLimit];
  if (!ParseBounded(src, srcSize, header, list)) return kConvertRefused;

  const double factor = static_cast<double>(to) / static_cast<double>(from);
  if (!Scale(header.HalfWidth, factor, 65535, header.HalfWidth) || header.HalfWidth < 0 ||
      !Scale(header.HalfHeight, factor, 65535, header.HalfHeight) || header.HalfHeight < 0)
    return kConvertRefused;
  for (std::size_t i = 0; i < header.Count; ++i)
    if (!Scale(list[i].X, factor, kMaxCoordinateMagnitude, list[i].X) ||
        !Scale(list[i].Y, factor, kMaxCoordinateMagnitude, list[i].Y))
      return kConvertRefused;
  if (dstSize < MinutiaeEnd(header.Count, header.Limit)) return kConvertRefused;

  // Bytes 0..12 are all zero in the source and stay so; the minutiae of a 62-minutia
  // layout that live there are written over them.
  header.HeaderWord = 0;
  std::memset(dst, 0, kOffsetCount);
  return WriteTemplate(dst, dstSize, header, list, {}) == 0 ? kConvertOk : kConvertRefused;
}

}  // namespace vexa::algorithm
