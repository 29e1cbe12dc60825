#include "ui/skin_helpers.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/resources.h"
#include "ui/skin_library.h"

namespace vexa::ui {
namespace {

constexpr std::uint32_t kRgnHeaderSize = 32;
constexpr std::uint32_t kRgnRectangles = 1;
constexpr std::size_t kRgnRectSize = 16;
// The window system's regions hold coordinates within +-2^27, as the system's own do;
// anything beyond makes the whole region malformed.
constexpr std::int32_t kMaxRegionCoordinate = 1 << 27;

// Builds the value from single bytes, lowest first, so neither alignment nor the host's byte order
// matters: 20 00 00 00 reads as 32.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
std::int32_t ReadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadU32(p)); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int ParseSkinInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  // At most one sign is taken. " -12px" skips the blank, reads 12, stops at the p and gives -12,
  // while "+-5" finds no digit after the sign and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;  // saturates at one past the int range, so it never overflows
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int GetSkinInt(std::uint32_t string_id, int default_value) {
  std::optional<std::string> text = platform::CurrentResources().FindString(string_id);
  return text ? ParseSkinInt(*text) : default_value;
}

std::optional<platform::ui::Region> RegionFromRgnData(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kRgnHeaderSize) return std::nullopt;
  const std::uint32_t header_size = ReadU32(bytes.data());
  const std::uint32_t type = ReadU32(bytes.data() + 4);
  const std::uint32_t count = ReadU32(bytes.data() + 8);
  const std::uint32_t rect_bytes = ReadU32(bytes.data() + 12);
  if (header_size != kRgnHeaderSize || type != kRgnRectangles) return std::nullopt;
  // The product is taken in 64 bits because 32 could wrap: a count of 0x10000001 times 16 would
  // shrink to 16 and match a header that claims one rectangle.
  if (std::uint64_t{count} * kRgnRectSize != rect_bytes) return std::nullopt;
  // The length test at the top keeps this subtraction from wrapping. Passing here also bounds
  // count by the real data before memory is reserved for it.
  if (rect_bytes > bytes.size() - kRgnHeaderSize) return std::nullopt;

  std::vector<platform::ui::Rect> rects;
  rects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes.data() + kRgnHeaderSize + std::size_t{i} * kRgnRectSize;
    const platform::ui::Rect r{ReadI32(at), ReadI32(at + 4), ReadI32(at + 8), ReadI32(at + 12)};
    for (std::int32_t v : {r.left, r.top, r.right, r.bottom})
      if (v < -kMaxRegionCoordinate || v > kMaxRegionCoordinate) return std::nullopt;
    // A count of 0, or only empty rectangles, still gives a region, built from no rectangles,
    // rather than nullopt.
    if (!r.empty()) rects.push_back(r);  // an empty rectangle adds no point
  }
  return platform::ui::Region(std::move(rects));
}

std::optional<platform::ui::Region> LoadSkinRegion(std::uint32_t id) {
  return RegionFromRgnData(platform::CurrentResources().FindRegion(id));
}

platform::ModuleStateScope UseSkinResources() { return platform::ModuleStateScope(CurrentSkin()); }

}  // namespace vexa::ui
