#include "platform/ui/font.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace vexa::platform::ui {
namespace {

// The bitmap font's cell: 5 x 7 pixels of glyph in 6 x 8.
constexpr int kCellWidth = 6;
constexpr int kCellHeight = 8;
constexpr int kGlyphHeight = 7;

// A 26.6 fixed-point position to whole pixels, halves up. Positions are kept in 64 bits
// so that text placed anywhere an int reaches cannot overflow.
int RoundPixels(std::int64_t fixed) {
  return static_cast<int>(std::clamp<std::int64_t>((fixed + 32) >> 6, INT_MIN / 2, INT_MAX / 2));
}

// The codepoints of a UTF-16 line; an unpaired surrogate stays as it is (no font has it).
template <typename Visit>
void ForEachCodepoint(std::u16string_view line, Visit visit) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    char32_t c = line[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
      ++i;
    }
    visit(c);
  }
}

std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  for (;;) {
    const std::size_t end = text.find(u'\n');
    lines.push_back(text.substr(0, end));
    if (end == std::u16string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// What the bitmap font draws for a codepoint: itself when ASCII, else a character it
// lacks (drawn as a box).
char BitmapChar(char32_t c) { return c < 0x80 ? static_cast<char>(c) : '\x01'; }

std::uint8_t Mix(Color d, Color s, int shift, int coverage) {
  const int from = static_cast<int>((d >> shift) & 0xFF), to = static_cast<int>((s >> shift) & 0xFF);
  return static_cast<std::uint8_t>(from + ((to - from) * coverage + (to >= from ? 127 : -127)) / 255);
}

// The missing-glyph box of a glyph font: half an em wide, as high as a capital.
struct MissingBox {
  int advance, width, height;
};
MissingBox MissingBoxOf(const GlyphFont& font) {
  const int em = font.data().pixel_size;
  return {em * 38, std::max(em / 2 - 1, 1), std::max(em * 3 / 4, 1)};
}

const GlyphMetrics* GlyphOrStandIn(const GlyphFont& font, char32_t c) {
  if (const GlyphMetrics* g = font.Find(c)) return g;
  return font.Find(kReplacementCharacter);
}

}  // namespace

Font::Font(const GlyphFont* glyphs, int fallback_scale) : glyphs_(glyphs), scale_(std::max(fallback_scale, 1)) {}

int Font::box_height() const { return glyphs_ ? glyphs_->ascent() + glyphs_->descent() : kCellHeight * scale_; }
int Font::line_height() const { return glyphs_ ? glyphs_->line_height() : kCellHeight * scale_; }
int Font::ascent() const { return glyphs_ ? glyphs_->ascent() : kGlyphHeight * scale_; }

int Font::LineWidth(std::u16string_view line) const {
  if (!glyphs_) {
    int count = 0;
    ForEachCodepoint(line, [&](char32_t) { ++count; });
    return count * kCellWidth * scale_;
  }
  std::int64_t pen = 0;
  char32_t previous = 0;
  ForEachCodepoint(line, [&](char32_t c) {
    if (previous != 0) pen += glyphs_->Kerning(previous, c);
    const GlyphMetrics* g = GlyphOrStandIn(*glyphs_, c);
    pen += g ? g->advance : MissingBoxOf(*glyphs_).advance;
    previous = c;
  });
  return RoundPixels(pen);
}

Rect Font::Extent(std::string_view text) const {
  const std::u16string wide = Utf8ToUtf16(text);
  const std::vector<std::u16string_view> lines = Lines(wide);
  int widest = 0;
  for (std::u16string_view line : lines) widest = std::max(widest, LineWidth(line));
  return {0, 0, widest, static_cast<int>(lines.size() - 1) * line_height() + box_height()};
}

void Font::DrawLine(DeviceContext& dc, int x, int y, std::u16string_view line, Color c) const {
  if (!glyphs_) {
    std::string narrow;
    ForEachCodepoint(line, [&](char32_t cp) { narrow += BitmapChar(cp); });
    dc.DrawText(x, y, narrow, c, scale_);
    return;
  }
  const GlyphFont& font = *glyphs_;
  const int baseline = y + font.ascent();
  std::int64_t pen = std::int64_t{x} * 64;
  char32_t previous = 0;
  ForEachCodepoint(line, [&](char32_t cp) {
    if (previous != 0) pen += font.Kerning(previous, cp);
    previous = cp;
    const GlyphMetrics* g = GlyphOrStandIn(font, cp);
    if (!g) {
      const MissingBox box = MissingBoxOf(font);
      dc.FrameRect(Rect::FromSize(RoundPixels(pen) + 1, baseline - box.height, box.width, box.height), c);
      pen += box.advance;
      return;
    }
    const int left = RoundPixels(pen) + g->left, top = baseline - g->top;
    for (int row = 0; row < g->height; ++row) {
      for (int col = 0; col < g->width; ++col) {
        const int coverage = font.Coverage(*g, col, row);
        if (coverage == 0) continue;
        const Color d = dc.Pixel(left + col, top + row);
        dc.SetPixel(left + col, top + row,
                    coverage == 255 ? c : Rgb(Mix(d, c, 16, coverage), Mix(d, c, 8, coverage), Mix(d, c, 0, coverage)));
      }
    }
    pen += g->advance;
  });
}

void Font::Draw(DeviceContext& dc, int x, int y, std::string_view text, Color c) const {
  const std::u16string wide = Utf8ToUtf16(text);
  for (std::u16string_view line : Lines(wide)) {
    DrawLine(dc, x, y, line, c);
    y += line_height();
  }
}

void Font::DrawCentred(DeviceContext& dc, const Rect& r, std::string_view text, Color c) const {
  const std::u16string wide = Utf8ToUtf16(text);
  const std::vector<std::u16string_view> lines = Lines(wide);
  const int height = static_cast<int>(lines.size() - 1) * line_height() + box_height();
  int y = r.top + (r.height() - height) / 2;
  for (std::u16string_view line : lines) {
    DrawLine(dc, r.left + (r.width() - LineWidth(line)) / 2, y, line, c);
    y += line_height();
  }
}

std::string WrapText(std::string_view text, const Font& font, int width) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t word_start = 0;
    while (word_start <= paragraph.size()) {
      const std::size_t word_end = std::min(paragraph.find(' ', word_start), paragraph.size());
      const std::string_view word = paragraph.substr(word_start, word_end - word_start);
      std::string candidate = line.empty() ? std::string(word) : line + ' ' + std::string(word);
      if (!line.empty() && font.Extent(candidate).width() > width) {
        out += line + '\n';
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
      word_start = word_end + 1;
    }
    out += line;
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace vexa::platform::ui
