/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Utf8ToUtf16 lets ClassifyLead
 * say how many bytes must follow a lead and what range the first of them may take, gathers the
 * payload bits and hands the result to AppendUtf16. Utf16ToUtf8 joins surrogate pairs and writes
 * through AppendUtf8. No state survives a call, so a sequence split between two calls is replaced
 * as two broken pieces.
 */
#include "platform/text.h"

namespace vexa::platform {
namespace {

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The subtraction leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which gives
    // 0xD83D and 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Payload bits go out highest first, so U+20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// How a lead byte starts a sequence: continuation bytes that follow, the payload bits
// of the lead, and the range the first continuation byte must lie in (which excludes
// overlong forms, surrogates and values above U+10FFFF).
struct LeadByte {
  int continuation_bytes;  // -1: not a lead byte
  unsigned char first_low = 0x80;
  unsigned char first_high = 0xBF;
};

LeadByte ClassifyLead(unsigned char b) {
  // C0 and C1 could only begin overlong forms, so they fall through to -1.
  if (b >= 0xC2 && b <= 0xDF) return {1};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  // Must be tested before the E1 to EF range, which contains ED and would let encoded surrogates
  // through.
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {-1};
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const LeadByte lead = ClassifyLead(b);
    if (lead.continuation_bytes < 0) {
      AppendUtf16(out, kReplacementCharacter);
      ++i;
      continue;
    }
    // The shift leaves the lead's payload mask: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t cp = b & (0x3F >> lead.continuation_bytes);
    unsigned char low = lead.first_low;
    unsigned char high = lead.first_high;
    std::size_t j = i + 1;
    int taken = 0;
    while (taken < lead.continuation_bytes && j < utf8.size()) {
      const auto c = static_cast<unsigned char>(utf8[j]);
      if (c < low || c > high) break;
      cp = (cp << 6) | (c & 0x3F);
      // The narrowed range applies to the first continuation byte alone.
      low = 0x80;
      high = 0xBF;
      ++j;
      ++taken;
    }
    // An incomplete sequence is replaced as a whole; the byte that broke it is
    // looked at again as the start of what follows.
    AppendUtf16(out, taken == lead.continuation_bytes ? cp : kReplacementCharacter);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Just a starting size, as one unit can need three bytes.
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    // The bounds test comes before the next unit is read, so a high surrogate at the end counts as
    // unpaired.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacementCharacter);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::size_t Utf16Length(const char16_t* text, std::size_t max_units) noexcept {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (n < max_units && text[n] != u'\0') ++n;
  return n;
}

}  // namespace vexa::platform
