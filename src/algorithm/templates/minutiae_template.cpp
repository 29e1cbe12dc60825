#include "algorithm/templates/minutiae_template.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "algorithm/templates/summary_block.h"

namespace vexa::algorithm {

namespace {

// Offsets of minutiae 56..61 in the 62-minutia layout.
constexpr std::size_t kLayout62HeaderSlots[6] = {0, 4, 8, 20, 24, 28};

std::int32_t Magnitude(std::int32_t v) noexcept { return v < 0 ? -v : v; }

bool FitsI16(std::int32_t v) noexcept { return v >= -32768 && v <= 32767; }

}  // namespace

std::uint16_t ReadU16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t ReadU32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteU16(std::uint8_t* p, std::uint16_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void WriteU32(std::uint8_t* p, std::uint32_t v) noexcept {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint8_t MinutiaeLimitForSize(std::size_t templateSize) noexcept {
  if (templateSize == kLayout62TemplateSize) return kLimitLayout62;
  if (templateSize == kLargeTemplateSize) return kLimitLarge;
  return kLimitStandard;
}

std::size_t MinutiaOffset(std::size_t index, std::uint8_t limit) noexcept {
  if (limit == kLimitLayout62 && index >= kLayout62PlainMinutiae)
    return kLayout62HeaderSlots[std::min<std::size_t>(index - kLayout62PlainMinutiae, 5)];
  return kTemplateHeaderSize + kMinutiaSize * index;
}

std::size_t MinutiaeEnd(std::size_t count, std::uint8_t limit) noexcept {
  if (limit == kLimitLayout62) count = std::min(count, kLayout62PlainMinutiae);
  return kTemplateHeaderSize + kMinutiaSize * count;
}

bool EncodeMinutia(const MinutiaCandidate& m, std::uint8_t out[4]) noexcept {
  const std::int32_t ax = Magnitude(m.X);
  const std::int32_t ay = Magnitude(m.Y);
  if (ax > kMaxCoordinateMagnitude || ay > kMaxCoordinateMagnitude || m.Direction > 127) return false;
  out[0] = static_cast<std::uint8_t>((m.Direction << 1) | (m.Type != 0 ? 1 : 0));
  out[1] = static_cast<std::uint8_t>(ax & 255);
  out[2] = static_cast<std::uint8_t>(ay & 255);
  // The ninth bit comes from the magnitude alone: a stale flag on a small coordinate
  // would read back 256 too far.
  std::uint8_t b3 = 0;
  if (m.X < 0) b3 |= kMinutiaXNegative;
  if (m.Y < 0) b3 |= kMinutiaYNegative;
  if (ax > 255) b3 |= kMinutiaXHigh;
  if (ay > 255) b3 |= kMinutiaYHigh;
  out[3] = b3;
  return true;
}

MinutiaCandidate DecodeMinutia(const std::uint8_t in[4]) noexcept {
  MinutiaCandidate m;
  m.Direction = static_cast<std::uint8_t>(in[0] >> 1);
  m.Type = static_cast<std::uint8_t>(in[0] & 1);
  m.X = in[1] + ((in[3] & kMinutiaXHigh) ? 256 : 0);
  if (in[3] & kMinutiaXNegative) m.X = -m.X;
  m.Y = in[2] + ((in[3] & kMinutiaYHigh) ? 256 : 0);
  if (in[3] & kMinutiaYNegative) m.Y = -m.Y;
  m.LowBits = static_cast<std::uint8_t>(in[3] & 31);
  m.Flag = (in[3] & kMinutiaXHigh) ? 1 : 0;
  return m;
}

int WriteTemplate(std::uint8_t* templ, std::size_t size, const TemplateHeaderRecord& header,
                  const MinutiaCandidate* list, ReferencePoint reference) noexcept {
  const std::size_t n = header.Count;
  if (templ == nullptr || (n > 0 && list == nullptr)) return -1;
  if (header.Limit == kLimitLayout62 && n > kLimitLayout62) return -1;
  if (size < MinutiaeEnd(n, header.Limit)) return -1;
  if (!FitsI16(reference.X) || !FitsI16(reference.Y)) return -1;

  // Encode everything first so that a refusal leaves the buffer untouched.
  std::uint8_t encoded[kMaxMinutiaCandidates][kMinutiaSize];
  const std::size_t room = (size - kTemplateHeaderSize) / kMinutiaSize;
  if (n > std::size(encoded) || (header.Limit != kLimitLayout62 && n > room)) return -1;
  for (std::size_t i = 0; i < n; ++i)
    if (!EncodeMinutia(list[i], encoded[i])) return -1;

  WriteU16(templ + kOffsetReferenceX, static_cast<std::uint16_t>(reference.X));
  WriteU16(templ + kOffsetReferenceY, static_cast<std::uint16_t>(reference.Y));
  WriteU32(templ + kOffsetHeaderWord, header.HeaderWord);
  templ[kOffsetCount] = header.Count;
  WriteU16(templ + kOffsetHalfWidth, static_cast<std::uint16_t>(header.HalfWidth));
  WriteU16(templ + kOffsetHalfHeight, static_cast<std::uint16_t>(header.HalfHeight));
  templ[kOffsetRidgeValue] = header.RidgeValue;
  templ[kOffsetLimit] = header.Limit;
  for (std::size_t i = 0; i < n; ++i) std::memcpy(templ + MinutiaOffset(i, header.Limit), encoded[i], kMinutiaSize);
  return 0;
}

int ParseTemplate(TemplateHeaderRecord* header, MinutiaCandidate* list, std::size_t capacity, const std::uint8_t* templ,
                  std::size_t size) noexcept {
  if (header == nullptr || templ == nullptr || size < kTemplateHeaderSize) return -1;
  const std::size_t n = templ[kOffsetCount];
  const std::uint8_t limit = templ[kOffsetLimit];
  if (n > capacity || n > kMaxTemplateMinutiae || (n > 0 && list == nullptr)) return -1;
  if (limit == kLimitLayout62 && n > kLimitLayout62) return -1;
  if (size < MinutiaeEnd(n, limit)) return -1;

  header->HeaderWord = ReadU32(templ + kOffsetHeaderWord);
  header->Count = static_cast<std::uint8_t>(n);
  header->HalfWidth = ReadU16(templ + kOffsetHalfWidth);
  header->HalfHeight = ReadU16(templ + kOffsetHalfHeight);
  header->RidgeValue = templ[kOffsetRidgeValue];
  header->Limit = limit;
  for (std::size_t i = 0; i < n; ++i) list[i] = DecodeMinutia(templ + MinutiaOffset(i, limit));
  return 0;
}

ReferencePoint ReadReferencePoint(const std::uint8_t* templ) noexcept {
  return {static_cast<std::int16_t>(ReadU16(templ + kOffsetReferenceX)),
          static_cast<std::int16_t>(ReadU16(templ + kOffsetReferenceY))};
}

void SortCandidatesByKey(MinutiaCandidate* list, std::int32_t* keys, std::size_t n) noexcept {
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (keys[j] < keys[i]) {
        std::swap(keys[i], keys[j]);
        std::swap(list[i], list[j]);
      }
}

void SortCandidatesByX(MinutiaCandidate* list, std::size_t n) noexcept {
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (list[j].X > list[i].X) std::swap(list[i], list[j]);
}

int ReduceTemplate(std::uint8_t* templ, std::size_t size) noexcept {
  if (templ == nullptr || size < kTemplateHeaderSize) return -1;
  const std::size_t n = templ[kOffsetCount];
  const std::uint8_t limit = templ[kOffsetLimit];
  if (limit == kLimitLayout62 && n > kLimitLayout62) return -1;
  if (size < MinutiaeEnd(n, limit)) return -1;

  const bool layout62 = limit == kLimitLayout62 && n > kLayout62PlainMinutiae;
  if (n <= kLimitStandard && !layout62) {
    templ[kOffsetLimit] = kLimitStandard;
    return 0;
  }

  TemplateHeaderRecord header;
  MinutiaCandidate list[kMaxTemplateMinutiae];
  if (ParseTemplate(&header, list, std::size(list), templ, size) != 0) return -1;
  if (header.Count == 0) return 1;

  ReferencePoint reference = ReadReferencePoint(templ);
  if (layout62) {
    // The header words there held minutiae 56..61: the plain layout needs room for all
    // of them and starts from clean header words.
    if (size < MinutiaeEnd(n, kLimitStandard)) return -1;
    reference = {};
    header.HeaderWord = 0;
    std::memset(templ + kOffsetReserved, 0, 4);
    std::memset(templ + kOffsetFlags, 0, kTemplateHeaderSize - kOffsetFlags);
  }

  std::size_t kept = n;
  if (n > kLimitStandard) {
    std::int32_t keys[kMaxTemplateMinutiae];
    for (std::size_t i = 0; i < n; ++i) keys[i] = list[i].X * list[i].X + list[i].Y * list[i].Y;
    SortCandidatesByKey(list, keys, n);
    kept = kLimitStandard;
    SortCandidatesByX(list, kept);
  }
  header.Count = static_cast<std::uint8_t>(kept);
  header.Limit = kLimitStandard;
  return WriteTemplate(templ, size, header, list, reference);
}

void NormalizeTemplate(std::uint8_t* templ, std::size_t size) noexcept {
  if (templ == nullptr || size < kTemplateHeaderSize) return;
  // In the 62-minutia layout past 59 minutiae the flags byte holds a minutia.
  const bool flagsIsMinutia = templ[kOffsetLimit] == kLimitLayout62 && templ[kOffsetCount] > 59;
  if (!flagsIsMinutia && templ[kOffsetFlags] == kFlagsUninitialised) templ[kOffsetFlags] = 0;
  if (ReduceTemplate(templ, size) == 0) AppendSummaryBlock(templ, size);
}

int CheckMinutiaeTemplate(std::size_t bufferSize, const std::uint8_t* t) noexcept {
  if (t == nullptr || bufferSize < 36) return -1;
  const std::size_t n = t[kOffsetCount];
  if (n == 0 || bufferSize < kMinutiaSize * n + kTemplateHeaderSize) return -1;
  const std::int32_t hw = ReadU16(t + kOffsetHalfWidth);
  const std::int32_t hh = ReadU16(t + kOffsetHalfHeight);
  if (hw < 64 || hw > 1024 || hh < 64 || hh > 1024) return -1;
  if (t[kOffsetLimit] == kLimitLayout62) return -1;
  const std::uint8_t flags = t[kOffsetFlags];
  if (flags > 7) return -1;
  if ((flags & kFlagSummaryBlock) && bufferSize < kMinutiaSize * n + kTemplateHeaderSize + kSummaryBlockSize) return -1;
  for (std::size_t i = 0; i < n; ++i) {
    const MinutiaCandidate m = DecodeMinutia(t + kTemplateHeaderSize + kMinutiaSize * i);
    if (Magnitude(m.X) > 2 * hw || Magnitude(m.Y) > 2 * hh) return -1;
  }
  return 0;
}

}  // namespace vexa::algorithm
