#include "algorithm/templates/standard_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/shell_sort.h"

namespace vexa::algorithm {

namespace {

// Where the two record headers differ.
struct RecordFormat {
  RecordStandard standard;
  std::size_t headerSize;
  std::size_t widthOffset;  // height, x and y resolution and the view count follow
};
constexpr RecordFormat kIso{RecordStandard::Iso, kIsoHeaderSize, 14};
constexpr RecordFormat kAnsi{RecordStandard::Ansi, kAnsiHeaderSize, 16};

const RecordFormat& FormatOf(RecordStandard standard) noexcept {
  return standard == RecordStandard::Iso ? kIso : kAnsi;
}

constexpr std::uint8_t kFormatId[4] = {'F', 'M', 'R', 0};
constexpr std::uint8_t kVersion[4] = {' ', '2', '0', 0};
constexpr std::size_t kLengthOffset = 8;
constexpr std::uint16_t kResolution = 197;  // pixels per centimetre (500 dpi)
constexpr std::size_t kViewHeaderSize = 4;
constexpr std::size_t kRecordMinutiaSize = 6;
constexpr std::size_t kExtLengthSize = 2;
constexpr std::uint8_t kMaxFingerPosition = 15;
constexpr std::int32_t kMaxCountedFinger = 10;
constexpr std::int32_t kMaxRecordCoordinate = 16383;  // 14 bits
constexpr std::int32_t kAnsiAngleUnits = 180;

// Extended data of this library: sub-block tags and sizes.
constexpr std::uint8_t kSubBlockMarker = 0x03;
constexpr std::uint8_t kTagSummary = 0x24;
constexpr std::uint8_t kTagTemplate = 0x23;
constexpr std::size_t kSubBlockHeaderSize = 4;
constexpr std::size_t kAreaHeaderSize = 4;
constexpr std::size_t kTemplateSubBlockDeclared = 16;  // header bytes 4..12 and 21..27
constexpr std::size_t kTemplateSubBlockCarried = 18;   // plus the ridge value byte and the limit
constexpr std::uint16_t kExtLengthPlain = 26;
constexpr std::uint16_t kExtLengthWithSummary = 78;

constexpr std::uint8_t OwnerMark() noexcept { return static_cast<std::uint8_t>(kProductOwnerCode & 0xFF); }

std::uint16_t Be16(const std::uint8_t* p) noexcept { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) noexcept {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
void PutBe16(std::uint8_t* p, std::uint32_t v) noexcept {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) noexcept {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}

struct RecordHeader {
  std::size_t length = 0;  // the record length field, checked against the buffer
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t viewCount = 0;
};

// Checks format id, version and length field; the record then spans `length` bytes.
bool ReadHeader(const RecordFormat& f, const std::uint8_t* rec, std::size_t size, RecordHeader& h) noexcept {
  if (rec == nullptr || size < f.headerSize) return false;
  if (std::memcmp(rec, kFormatId, 3) != 0 || std::memcmp(rec + 4, kVersion, 4) != 0) return false;
  // An ANSI length of 0 announces the long form (a 4-byte length behind it), which
  // this library does not read.
  h.length = f.standard == RecordStandard::Iso ? Be32(rec + kLengthOffset) : Be16(rec + kLengthOffset);
  if (h.length < f.headerSize || h.length > size) return false;
  h.width = Be16(rec + f.widthOffset);
  h.height = Be16(rec + f.widthOffset + 2);
  h.viewCount = rec[f.widthOffset + 8];
  return true;
}

struct ViewInfo {
  std::size_t offset = 0;
  std::uint8_t finger = 0;
  std::size_t count = 0;
  const std::uint8_t* minutiae = nullptr;
  const std::uint8_t* ext = nullptr;  // behind the extended-data length field
  std::size_t extLength = 0;
  std::size_t end = 0;
};

enum class ViewStatus { Ok, Truncated, BadFinger };

ViewStatus ReadView(const std::uint8_t* rec, std::size_t length, std::size_t offset, ViewInfo& v) noexcept {
  if (offset > length || length - offset < kViewHeaderSize) return ViewStatus::Truncated;
  v.offset = offset;
  v.finger = rec[offset];
  v.count = rec[offset + 3];
  const std::size_t lengthField = offset + kViewHeaderSize + kRecordMinutiaSize * v.count;
  if (lengthField + kExtLengthSize > length) return ViewStatus::Truncated;
  v.extLength = Be16(rec + lengthField);
  v.end = lengthField + kExtLengthSize + v.extLength;
  if (v.end > length) return ViewStatus::Truncated;
  if (v.finger > kMaxFingerPosition) return ViewStatus::BadFinger;
  v.minutiae = rec + offset + kViewHeaderSize;
  v.ext = rec + lengthField + kExtLengthSize;
  return ViewStatus::Ok;
}

// Walks the views, counting them per finger position. With a target it stops at the
// view-th view of that finger position.
struct WalkResult {
  ViewStatus status = ViewStatus::Ok;
  std::int32_t perFinger[kMaxFingerPosition + 1] = {};
  bool found = false;
  ViewInfo view;
  std::size_t end = 0;  // where the walked views end
};

WalkResult WalkViews(const RecordFormat& f, const std::uint8_t* rec, const RecordHeader& h, std::int32_t finger = -2,
                     std::int32_t view = -2) noexcept {
  WalkResult w;
  std::size_t offset = f.headerSize;
  for (std::size_t i = 0; i < h.viewCount; ++i) {
    ViewInfo v;
    w.status = ReadView(rec, h.length, offset, v);
    if (w.status != ViewStatus::Ok) return w;
    const std::int32_t seen = ++w.perFinger[v.finger];
    if (v.finger == finger && seen == view + 1) {
      w.found = true;
      w.view = v;
      return w;
    }
    offset = v.end;
  }
  w.end = offset;
  return w;
}

// This library's extended data, or sub-blocks found directly in another's block.
struct ExtendedData {
  const std::uint8_t* summary = nullptr;
  const std::uint8_t* headerBytes = nullptr;  // 16 bytes for template bytes 4..12, 21..27
  bool hasRidgeValue = false;
  std::uint8_t ridgeValue = 0;
  bool ours = false;
  bool areaChecked = true;
};

bool IsOurArea(const std::uint8_t* ext, std::size_t length) noexcept {
  return length >= kAreaHeaderSize && ext[0] == OwnerMark() && Be16(ext + 2) > 2;
}

// Scans the summary and template sub-blocks from `pos`; `end` bounds every read.
void ScanSubBlocks(const std::uint8_t* ext, std::size_t pos, std::size_t end, ExtendedData& d, unsigned& sum,
                   std::size_t& next) noexcept {
  bool truncated = false;
  auto at = [&](std::uint8_t tag) {
    return pos + kSubBlockHeaderSize <= end && ext[pos] == kSubBlockMarker && ext[pos + 1] == tag;
  };
  if (at(kTagSummary)) {
    sum += kTagSummary;
    const std::size_t len = Be16(ext + pos + 2);
    if (pos + kSubBlockHeaderSize + len > end) {
      truncated = true;
    } else {
      if (len == kSummaryBlockSize) d.summary = ext + pos + kSubBlockHeaderSize;
      pos += kSubBlockHeaderSize + len;
    }
  }
  if (!truncated && at(kTagTemplate)) {
    sum += kTagTemplate;
    const std::size_t len = Be16(ext + pos + 2);
    if (pos + kSubBlockHeaderSize + len > end) {
      truncated = true;
    } else {
      if (len == kTemplateSubBlockDeclared) d.headerBytes = ext + pos + kSubBlockHeaderSize;
      pos += kSubBlockHeaderSize + len;
    }
  }
  if (truncated) d.areaChecked = false;
  next = pos;
}

ExtendedData ReadExtendedData(const ViewInfo& v) noexcept {
  ExtendedData d;
  if (v.extLength == 0) return d;
  unsigned sum = 0;
  std::size_t next = 0;
  if (IsOurArea(v.ext, v.extLength)) {
    d.ours = true;
    const std::size_t end = std::min<std::size_t>(v.extLength, Be16(v.ext + 2));
    ScanSubBlocks(v.ext, kAreaHeaderSize, end, d, sum, next);
    if (next < end) {
      d.hasRidgeValue = true;
      d.ridgeValue = v.ext[next];
    }
    if (v.ext[1] != static_cast<std::uint8_t>(((sum & 0xFF) >> 1) + 1)) d.areaChecked = false;
  } else {
    ScanSubBlocks(v.ext, 0, v.extLength, d, sum, next);
    d.areaChecked = true;  // another producer's area is ignored
  }
  return d;
}

bool HasSummarySubBlock(const ViewInfo& v) noexcept {
  const std::uint8_t* e = v.ext;
  const std::size_t n = v.extLength;
  if (n >= 2 && e[0] == kSubBlockMarker && e[1] == kTagSummary) return true;
  return IsOurArea(e, n) && n >= kAreaHeaderSize + 2 && e[4] == kSubBlockMarker && e[5] == kTagSummary;
}

std::uint8_t DirectionFromAngle(RecordStandard s, std::uint8_t angle) noexcept {
  if (s == RecordStandard::Iso) return static_cast<std::uint8_t>(((256 - angle) % 256) >> 1);
  return static_cast<std::uint8_t>(((kAnsiAngleUnits - angle) % kAnsiAngleUnits) * 128 / kAnsiAngleUnits);
}

std::uint8_t AngleFromDirection(RecordStandard s, std::uint8_t direction) noexcept {
  const int a = (128 - direction) % 128;
  if (s == RecordStandard::Iso) return static_cast<std::uint8_t>(2 * a);
  return static_cast<std::uint8_t>(a * kAnsiAngleUnits / 128);
}

std::int32_t ConvertView(RecordStandard s, const ViewInfo& v, std::int32_t hw, std::int32_t hh, std::uint8_t* out,
                         std::size_t outSize, std::uint8_t limit) noexcept {
  const std::size_t n = v.count;
  if (n == 0) return kRecordMalformed;

  MinutiaCandidate list[255];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* m = v.minutiae + kRecordMinutiaSize * i;
    const int type = m[0] >> 6;
    if (s == RecordStandard::Ansi && m[4] >= kAnsiAngleUnits) return kRecordMalformed;
    list[i].Type = (type == 1 || type == 3) ? 1 : 0;
    list[i].X = (((m[0] & 63) << 8) | m[1]) - hw;
    list[i].Y = (((m[2] & 63) << 8) | m[3]) - hh;
    list[i].Direction = DirectionFromAngle(s, m[4]);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (std::abs(list[i].X) >= hw || std::abs(list[i].Y) >= hh) return kRecordMinutiaOutside;

  std::size_t kept = n;
  if (n > limit) {
    std::int64_t sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      sx += list[i].X;
      sy += list[i].Y;
    }
    const std::int32_t cx = static_cast<std::int32_t>(sx / static_cast<std::int64_t>(n));
    const std::int32_t cy = static_cast<std::int32_t>(sy / static_cast<std::int64_t>(n));
    struct Keyed {
      std::int32_t key;
      MinutiaCandidate m;
    } keyed[255];
    for (std::size_t i = 0; i < n; ++i)
      keyed[i] = {(list[i].X - cx) * (list[i].X - cx) + (list[i].Y - cy) * (list[i].Y - cy), list[i]};
    ShellSort(keyed, n, [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    kept = limit;
    for (std::size_t i = 0; i < kept; ++i) list[i] = keyed[i].m;
  }
  for (std::size_t i = 0; i + 1 < kept; ++i)
    for (std::size_t j = i + 1; j < kept; ++j)
      if (list[i].X < list[j].X || (list[i].X == list[j].X && list[i].Y > list[j].Y)) std::swap(list[i], list[j]);

  std::uint8_t encoded[255][kMinutiaSize];
  for (std::size_t i = 0; i < kept; ++i)
    if (!EncodeMinutia(list[i], encoded[i])) return kRecordMalformed;  // beyond the template's 9 bits

  const ExtendedData ext = ReadExtendedData(v);
  // In the 62-minutia layout past 56 minutiae the header words hold minutiae and no
  // summary block fits.
  const bool headerSlots = limit == kLimitLayout62 && kept > kLayout62PlainMinutiae;
  const bool copySummary = ext.summary != nullptr && !headerSlots;
  const std::size_t need = MinutiaeEnd(kept, limit) + (copySummary ? kSummaryBlockSize : 0);
  if (out == nullptr || outSize < need) return kRecordMalformed;

  out[kOffsetCount] = static_cast<std::uint8_t>(kept);
  WriteU16(out + kOffsetHalfWidth, static_cast<std::uint16_t>(hw));
  WriteU16(out + kOffsetHalfHeight, static_cast<std::uint16_t>(hh));
  out[kOffsetLimit] = limit;
  for (std::size_t i = 0; i < kept; ++i) std::memcpy(out + MinutiaOffset(i, limit), encoded[i], kMinutiaSize);
  if (v.extLength == 0) return kRecordOk;

  if (copySummary) {
    std::memcpy(out + kTemplateHeaderSize + kMinutiaSize * kept, ext.summary, kSummaryBlockSize);
    out[kOffsetFlags] |= kFlagSummaryBlock;
  }
  if (ext.headerBytes != nullptr && !headerSlots) {
    std::memcpy(out + 4, ext.headerBytes, 9);
    std::memcpy(out + 21, ext.headerBytes + 9, 7);
    if (!ext.ours) out[kOffsetFlags] |= kFlagStandardRecord;
  }
  if (ext.ours) {
    if (ext.hasRidgeValue) out[kOffsetRidgeValue] = ext.ridgeValue;
    out[kOffsetLimit] = limit;
  }
  return ext.areaChecked ? kRecordOk : kRecordMalformed;
}

std::uint8_t LimitFor(std::int32_t templateSize) noexcept {
  return MinutiaeLimitForSize(templateSize < 0 ? 0 : static_cast<std::size_t>(templateSize));
}

// The template's count and whether it declares a summary block (its flags byte is a
// minutia in the 62-minutia layout past 59).
bool TemplateHasSummary(const std::uint8_t* t) noexcept {
  const bool flagsIsMinutia = t[kOffsetLimit] == kLimitLayout62 && t[kOffsetCount] > 59;
  return !flagsIsMinutia && (t[kOffsetFlags] & kFlagSummaryBlock);
}

}  // namespace

std::int32_t WriteStandardRecord(RecordStandard standard, std::uint8_t quality, std::uint8_t fingerPosition,
                                 std::uint8_t viewNumber, std::uint8_t impressionType, std::uint16_t height,
                                 std::uint16_t width, const std::uint8_t* templ, std::size_t templSize,
                                 const std::uint8_t* existing, std::size_t existingSize, std::uint8_t* out,
                                 std::size_t outSize, std::int32_t templateSize) noexcept {
  const RecordFormat& f = FormatOf(standard);
  if (templ == nullptr || out == nullptr || fingerPosition > kMaxFingerPosition) return kRecordMalformed;

  TemplateHeaderRecord th;
  MinutiaCandidate list[kMaxTemplateMinutiae];
  if (ParseTemplate(&th, list, kMaxTemplateMinutiae, templ, templSize) != 0) return kRecordMalformed;
  const bool withSummary = TemplateHasSummary(templ);
  const std::size_t summaryAt = kTemplateHeaderSize + kMinutiaSize * th.Count;
  if (withSummary && templSize < summaryAt + kSummaryBlockSize) return kRecordMalformed;

  if (width == 0 || height == 0) {
    if (2 * th.HalfWidth > 0xFFFF || 2 * th.HalfHeight > 0xFFFF) return kRecordMalformed;
    width = static_cast<std::uint16_t>(2 * th.HalfWidth);
    height = static_cast<std::uint16_t>(2 * th.HalfHeight);
  }

  std::size_t base = f.headerSize;
  RecordHeader existingHeader;
  if (existing != nullptr) {
    if (!ReadHeader(f, existing, existingSize, existingHeader)) return kRecordMalformed;
    if (existingHeader.viewCount < 1 || existingHeader.viewCount > 254) return kRecordMalformed;
    const WalkResult walk = WalkViews(f, existing, existingHeader);
    if (walk.status != ViewStatus::Ok || walk.end != existingHeader.length) return kRecordMalformed;
    base = existingHeader.length;
    // Minutiae of the new view are placed with the record's own image size, which
    // its readers use.
    width = existingHeader.width;
    height = existingHeader.height;
  } else if (standard == RecordStandard::Ansi && viewNumber != 0) {
    return kRecordMalformed;
  }

  const std::uint8_t limit = LimitFor(templateSize);
  const std::size_t n = std::min<std::size_t>(th.Count, limit);
  const std::uint16_t extLength = withSummary ? kExtLengthWithSummary : kExtLengthPlain;
  const std::size_t total = base + kViewHeaderSize + kRecordMinutiaSize * n + kExtLengthSize + extLength;
  if (standard == RecordStandard::Ansi && total > 0xFFFF) return kRecordMalformed;
  if (total > outSize) return kRecordMalformed;

  // Record coordinates are pixels from the top-left corner with half extents rounded up.
  const std::int32_t rhw = (width + 1) / 2;
  const std::int32_t rhh = (height + 1) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t X = list[i].X + rhw;
    const std::int32_t Y = list[i].Y + rhh;
    if (X < 0 || X > kMaxRecordCoordinate || Y < 0 || Y > kMaxRecordCoordinate) return kRecordMalformed;
  }

  // Everything is checked: write.
  if (existing != nullptr) {
    std::memmove(out, existing, base);
    out[f.widthOffset + 8] = static_cast<std::uint8_t>(existingHeader.viewCount + 1);
  } else {
    std::memset(out, 0, f.headerSize);
    std::memcpy(out, kFormatId, 4);
    std::memcpy(out + 4, kVersion, 4);
    if (standard == RecordStandard::Ansi) {
      PutBe16(out + 10, kProductOwnerCode);  // CBEFF product owner
      PutBe16(out + 12, 0);                  // CBEFF product type
    }
    PutBe16(out + f.widthOffset, width);
    PutBe16(out + f.widthOffset + 2, height);
    PutBe16(out + f.widthOffset + 4, kResolution);
    PutBe16(out + f.widthOffset + 6, kResolution);
    out[f.widthOffset + 8] = 1;
  }
  if (standard == RecordStandard::Iso)
    PutBe32(out + kLengthOffset, static_cast<std::uint32_t>(total));
  else
    PutBe16(out + kLengthOffset, static_cast<std::uint32_t>(total));

  std::uint8_t* v = out + base;
  v[0] = fingerPosition;
  v[1] = static_cast<std::uint8_t>(((viewNumber & 15) << 4) ^ (impressionType & 15));
  v[2] = quality;
  v[3] = static_cast<std::uint8_t>(n);
  std::uint8_t* m = v + kViewHeaderSize;
  for (std::size_t i = 0; i < n; ++i, m += kRecordMinutiaSize) {
    const std::uint32_t X = static_cast<std::uint32_t>(list[i].X + rhw);
    const std::uint32_t Y = static_cast<std::uint32_t>(list[i].Y + rhh);
    const std::uint8_t type = list[i].Type != 0 ? 1 : 2;  // ridge ending : bifurcation
    m[0] = static_cast<std::uint8_t>((type << 6) | (X >> 8));
    m[1] = static_cast<std::uint8_t>(X);
    m[2] = static_cast<std::uint8_t>(Y >> 8);
    m[3] = static_cast<std::uint8_t>(Y);
    m[4] = AngleFromDirection(standard, list[i].Direction);
    m[5] = 0;  // minutia quality: not recorded
  }

  // Extended data: length, area type (owner mark, (sum of tags >> 1) + 1), area length.
  PutBe16(m, extLength);
  std::uint8_t* e = m + kExtLengthSize;
  e[0] = OwnerMark();
  e[1] = static_cast<std::uint8_t>(((kTagTemplate + (withSummary ? kTagSummary : 0)) >> 1) + 1);
  PutBe16(e + 2, extLength);
  e += kAreaHeaderSize;
  if (withSummary) {
    e[0] = kSubBlockMarker;
    e[1] = kTagSummary;
    PutBe16(e + 2, kSummaryBlockSize);
    std::memcpy(e + kSubBlockHeaderSize, templ + summaryAt, kSummaryBlockSize);
    e += kSubBlockHeaderSize + kSummaryBlockSize;
  }
  // The template sub-block declares 16 bytes and carries 18: readers take the ridge
  // value byte behind the declared ones, and stored records have this form.
  e[0] = kSubBlockMarker;
  e[1] = kTagTemplate;
  PutBe16(e + 2, kTemplateSubBlockDeclared);
  std::memcpy(e + 4, templ + 4, 9);
  std::memcpy(e + 13, templ + 21, 7);
  e[4 + 16] = templ[kOffsetRidgeValue];
  e[4 + 17] = limit;
  static_assert(kSubBlockHeaderSize + kTemplateSubBlockCarried == 22);
  return kRecordOk;
}

std::int32_t ReadStandardRecord(RecordStandard standard, std::int32_t view, std::int32_t finger,
                                const std::uint8_t* record, std::size_t recordSize, std::uint8_t* out,
                                std::size_t outSize, std::int32_t templateSize) noexcept {
  const RecordFormat& f = FormatOf(standard);
  RecordHeader h;
  if (!ReadHeader(f, record, recordSize, h)) return kRecordMalformed;
  // The views must fill the record exactly: a view count or length that lies is malformed.
  const WalkResult all = WalkViews(f, record, h);
  if (all.status != ViewStatus::Ok || all.end != h.length) return kRecordMalformed;
  if (view == -1 && finger == -1) return h.viewCount;
  if (view != -1 && finger != -1) {
    if (out == nullptr || h.viewCount < 1 || h.viewCount <= view) return kRecordMalformed;
  }
  if (finger == -1) {
    std::int32_t distinct = 0;
    for (std::int32_t p = 0; p <= kMaxCountedFinger; ++p) distinct += all.perFinger[p] != 0 ? 1 : 0;
    return distinct;
  }
  if (view == -1) return (finger >= 0 && finger <= kMaxFingerPosition) ? all.perFinger[finger] : 0;

  const WalkResult w = WalkViews(f, record, h, finger, view);
  if (!w.found) return kRecordMalformed;
  const std::int32_t hw = (h.width + 1) / 2;
  const std::int32_t hh = (h.height + 1) / 2;
  return ConvertView(standard, w.view, hw, hh, out, outSize, LimitFor(templateSize));
}

std::int32_t StandardRecordSize(RecordStandard standard, const std::uint8_t* templ, std::size_t templSize,
                                const std::uint8_t* existing, std::size_t existingSize,
                                std::int32_t templateSize) noexcept {
  const RecordFormat& f = FormatOf(standard);
  if (templ == nullptr || templSize < kTemplateHeaderSize) return kRecordMalformed;
  std::size_t base = f.headerSize;
  if (existing != nullptr) {
    RecordHeader h;
    if (!ReadHeader(f, existing, existingSize, h)) return 0;
    const WalkResult walk = WalkViews(f, existing, h);
    if (walk.status != ViewStatus::Ok || walk.end != h.length) return 0;
    base = h.length;
  }
  const std::size_t n = std::min<std::size_t>(templ[kOffsetCount], LimitFor(templateSize));
  const std::size_t size = base + kViewHeaderSize + kExtLengthSize + kExtLengthPlain + kRecordMinutiaSize * n +
                           (TemplateHasSummary(templ) ? kExtLengthWithSummary - kExtLengthPlain : 0);
  return static_cast<std::int32_t>(size);
}

std::int32_t StandardViewTemplateSize(RecordStandard standard, std::int32_t view, std::int32_t finger,
                                      const std::uint8_t* record, std::size_t recordSize,
                                      std::int32_t templateSize) noexcept {
  const RecordFormat& f = FormatOf(standard);
  if (static_cast<std::uint32_t>(view) > kMaxFingerPosition ||
      static_cast<std::uint32_t>(finger) > static_cast<std::uint32_t>(kMaxCountedFinger))
    return 0;
  RecordHeader h;
  if (!ReadHeader(f, record, recordSize, h)) return 0;
  if (h.viewCount < 1 || h.viewCount <= view) return 0;
  const WalkResult all = WalkViews(f, record, h);
  if (all.status == ViewStatus::BadFinger) return kRecordMalformed;
  if (all.status != ViewStatus::Ok || all.end != h.length) return 0;
  const WalkResult w = WalkViews(f, record, h, finger, view);
  if (!w.found) return 0;
  const std::size_t n = std::min<std::size_t>(w.view.count, LimitFor(templateSize));
  const std::size_t size =
      kTemplateHeaderSize + kMinutiaSize * n + (HasSummarySubBlock(w.view) ? kSummaryBlockSize : 0);
  return static_cast<std::int32_t>(size);
}

// Adapters (template size 400).

namespace {
constexpr std::int32_t kAdapterTemplateSize = 400;
}

std::int32_t CountRecordViews(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize) noexcept {
  return ReadStandardRecord(standard, -1, -1, record, recordSize, nullptr, 0, kAdapterTemplateSize);
}
std::int32_t CountFingerViews(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize,
                              std::int32_t finger, std::int32_t view) noexcept {
  return ReadStandardRecord(standard, view, finger, record, recordSize, nullptr, 0, kAdapterTemplateSize);
}
std::int32_t CountRecordFingers(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize) noexcept {
  return ReadStandardRecord(standard, 0, -1, record, recordSize, nullptr, 0, kAdapterTemplateSize);
}
std::int32_t ViewTemplateSize(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize,
                              std::int32_t finger, std::int32_t view) noexcept {
  return StandardViewTemplateSize(standard, view, finger, record, recordSize, kAdapterTemplateSize);
}
std::int32_t RecordSizeOf(RecordStandard standard, const std::uint8_t* templ, std::size_t templSize) noexcept {
  return StandardRecordSize(standard, templ, templSize, nullptr, 0, kAdapterTemplateSize);
}
std::int32_t TemplateToRecord(RecordStandard standard, std::uint8_t quality, std::uint8_t fingerPosition,
                              std::uint8_t impressionType, std::uint16_t height, std::uint16_t width,
                              const std::uint8_t* templ, std::size_t templSize, std::uint8_t* out,
                              std::size_t outSize) noexcept {
  return WriteStandardRecord(standard, quality, fingerPosition, 0, impressionType, height, width, templ, templSize,
                             nullptr, 0, out, outSize, kAdapterTemplateSize);
}
std::int32_t RecordToTemplate(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize,
                              std::int32_t finger, std::int32_t view, std::uint8_t* out, std::size_t outSize) noexcept {
  return ReadStandardRecord(standard, view, finger, record, recordSize, out, outSize, kAdapterTemplateSize);
}

}  // namespace vexa::algorithm
