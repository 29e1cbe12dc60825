/*
 * Turns a font's numbers and its atlas into a little-endian byte string and back. Parse decodes
 * through Reader and Serialize encodes through Put, and both put the data through GlyphFontFault,
 * so the same rules hold in either direction. Find and Kerning are binary searches that rely on
 * the strictly ascending order GlyphFontFault demands. The field order in Parse and Serialize must
 * stay the same, or one could no longer read what the other wrote.
 */
#include "platform/glyph_font.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <tuple>

namespace vexa::platform {
namespace {

using namespace glyph_font_format;

// Bounds that keep every sum of a font's numbers far inside int.
constexpr int kMaxMetric = 4096;
// 64 * 4096 = 262144, the limit on either side of zero for both advances and kerning adjustments.
constexpr std::int32_t kMaxAdvance = 64 * kMaxMetric;
constexpr char32_t kMaxCodepoint = 0x10FFFF;

// Reads fields one after another and remembers failure: after one read past the end, later reads
// give zero or an empty span and ok() stays false. Parse can therefore read a run of fields and
// test ok() once after it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    // Comparing with what remains, instead of adding count to position_, cannot overflow, and
    // position_ never passes the end.
    if (!ok_ || count > remaining()) {
      ok_ = false;
      return {};
    }
    const std::span<const std::uint8_t> out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

 private:
  // The lowest byte comes first: 34 12 (hex) gives 0x34 | 0x12 << 8 = 0x1234. A failed read leaves
  // raw empty and the value 0.
  std::uint64_t Take(std::size_t width) {
    const std::span<const std::uint8_t> raw = Bytes(width);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) value |= std::uint64_t{raw[i]} << (8 * i);
    return value;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

// The inverse of Take: writes the low width bytes of v, lowest first, and drops higher bits.
void Put(std::vector<std::uint8_t>& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool InMetric(int v) { return v >= -kMaxMetric && v <= kMaxMetric; }

}  // namespace

// Returns the text of the first rule broken, or null when the data keeps them all.
const char* GlyphFontFault(const GlyphFontData& d) {
  if (d.pixel_size == 0 || d.pixel_size > kMaxPixelSize) return "pixel size out of range";
  if (d.ascent < 0 || d.descent < 0 || d.ascent > kMaxMetric || d.descent > kMaxMetric) return "bad ascent or descent";
  if (d.line_height == 0 || d.line_height > kMaxMetric) return "bad line height";
  if (d.atlas_width > kMaxAtlasSide || d.atlas_height > kMaxAtlasSide) return "atlas too large";
  // A font without bitmaps passes with a zero side, but its atlas must then be empty.
  if (d.atlas.size() != std::size_t{d.atlas_width} * d.atlas_height) return "atlas size does not match its sides";
  for (std::size_t i = 0; i < d.glyphs.size(); ++i) {
    const GlyphMetrics& g = d.glyphs[i];
    if (g.codepoint > kMaxCodepoint) return "codepoint out of range";
    // Equal neighbours are refused too, so a codepoint has at most one glyph.
    if (i > 0 && g.codepoint <= d.glyphs[i - 1].codepoint) return "glyphs not in ascending codepoint order";
    if (g.advance < -kMaxAdvance || g.advance > kMaxAdvance || !InMetric(g.left) || !InMetric(g.top))
      return "glyph metrics out of range";
    // Summed as size_t, since 65535 + 1 in 16 bits would wrap to 0 and pass. A bitmap may touch
    // the edge: x 10 with width 6 fits an atlas 16 wide.
    if (std::size_t{g.atlas_x} + g.width > d.atlas_width || std::size_t{g.atlas_y} + g.height > d.atlas_height)
      return "glyph bitmap outside the atlas";
  }
  for (std::size_t i = 0; i < d.kerning.size(); ++i) {
    const KerningPair& k = d.kerning[i];
    if (k.adjust < -kMaxAdvance || k.adjust > kMaxAdvance) return "kerning out of range";
    // Ordered by left, then right: (65, 87) comes before (66, 10). Kerning compares in the same
    // order.
    if (i > 0 && std::tie(k.left, k.right) <= std::tie(d.kerning[i - 1].left, d.kerning[i - 1].right))
      return "kerning pairs not in ascending order";
  }
  return nullptr;
}

// Layout: u16 pixel size, i16 ascent, i16 descent, u16 line height, u16 atlas width,
// u16 atlas height, u32 glyph count, u32 kerning count; the glyphs (u32 codepoint,
// i32 advance, i16 left, i16 top, u16 width, u16 height, u16 atlas x, u16 atlas y); the
// kerning pairs (u32 left, u32 right, i32 adjust); the atlas, which ends the bytes.
std::optional<GlyphFont> GlyphFont::Parse(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  GlyphFontData d;
  d.pixel_size = in.U16();
  d.ascent = in.I16();
  d.descent = in.I16();
  d.line_height = in.U16();
  d.atlas_width = in.U16();
  d.atlas_height = in.U16();
  const std::uint32_t glyph_count = in.U32();
  const std::uint32_t kerning_count = in.U32();
  // Counts that lie are refused before anything is reserved for them.
  if (!in.ok() || glyph_count > in.remaining() / kGlyphSize) return std::nullopt;
  d.glyphs.resize(glyph_count);
  for (GlyphMetrics& g : d.glyphs) {
    g.codepoint = in.U32();
    g.advance = in.I32();
    g.left = in.I16();
    g.top = in.I16();
    g.width = in.U16();
    g.height = in.U16();
    g.atlas_x = in.U16();
    g.atlas_y = in.U16();
  }
  // Tested only now, because the glyphs have used up their share of the bytes. Dividing what
  // remains avoids a product that could overflow.
  if (!in.ok() || kerning_count > in.remaining() / kKerningSize) return std::nullopt;
  d.kerning.resize(kerning_count);
  for (KerningPair& k : d.kerning) {
    k.left = in.U32();
    k.right = in.U32();
    k.adjust = in.I32();
  }
  const std::size_t atlas_size = std::size_t{d.atlas_width} * d.atlas_height;
  // Must match exactly: surplus bytes after the atlas are refused just as missing ones are.
  if (!in.ok() || in.remaining() != atlas_size) return std::nullopt;
  const std::span<const std::uint8_t> atlas = in.Bytes(atlas_size);
  d.atlas.assign(atlas.begin(), atlas.end());
  // Up to here only the lengths are known to fit; the values and their order are checked now.
  if (GlyphFontFault(d) != nullptr) return std::nullopt;
  return GlyphFont(std::move(d));
}

std::vector<std::uint8_t> GlyphFont::Serialize(const GlyphFontData& d) {
  // Bad data throws here, whereas Parse answers nullopt.
  if (const char* fault = GlyphFontFault(d)) throw std::invalid_argument(std::string("glyph font: ") + fault);
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + d.glyphs.size() * kGlyphSize + d.kerning.size() * kKerningSize + d.atlas.size());
  Put(out, d.pixel_size, 2);
  // Negative values go out as two's complement: -2 becomes 0xFFFE, which I16 reads back as -2.
  Put(out, static_cast<std::uint16_t>(d.ascent), 2);
  Put(out, static_cast<std::uint16_t>(d.descent), 2);
  Put(out, d.line_height, 2);
  Put(out, d.atlas_width, 2);
  Put(out, d.atlas_height, 2);
  // Fits four bytes: strictly ascending codepoints up to 0x10FFFF allow at most 0x110000 glyphs.
  Put(out, d.glyphs.size(), 4);
  Put(out, d.kerning.size(), 4);
  for (const GlyphMetrics& g : d.glyphs) {
    Put(out, g.codepoint, 4);
    Put(out, static_cast<std::uint32_t>(g.advance), 4);
    Put(out, static_cast<std::uint16_t>(g.left), 2);
    Put(out, static_cast<std::uint16_t>(g.top), 2);
    Put(out, g.width, 2);
    Put(out, g.height, 2);
    Put(out, g.atlas_x, 2);
    Put(out, g.atlas_y, 2);
  }
  for (const KerningPair& k : d.kerning) {
    Put(out, k.left, 4);
    Put(out, k.right, 4);
    Put(out, static_cast<std::uint32_t>(k.adjust), 4);
  }
  out.insert(out.end(), d.atlas.begin(), d.atlas.end());
  return out;
}

const GlyphMetrics* GlyphFont::Find(char32_t codepoint) const {
  const auto it = std::lower_bound(data_.glyphs.begin(), data_.glyphs.end(), codepoint,
                                   [](const GlyphMetrics& g, char32_t c) { return g.codepoint < c; });
  // The search stops at the first codepoint not below the one wanted, so equality must be tested:
  // with glyphs 65 and 67, looking for 66 lands on 67 and gives null. The pointer returned refers
  // into data_ and is good only while that storage lives.
  return it != data_.glyphs.end() && it->codepoint == codepoint ? &*it : nullptr;
}

std::int32_t GlyphFont::Kerning(char32_t left, char32_t right) const {
  const auto it = std::lower_bound(data_.kerning.begin(), data_.kerning.end(), std::pair{left, right},
                                   [](const KerningPair& k, const std::pair<char32_t, char32_t>& key) {
                                     return std::tie(k.left, k.right) < std::tie(key.first, key.second);
                                   });
  // A pair that is not listed has no adjustment, so callers get 0 and need no separate test.
  return it != data_.kerning.end() && it->left == left && it->right == right ? it->adjust : 0;
}

}  // namespace vexa::platform
