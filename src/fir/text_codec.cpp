#include "fir/text_codec.h"

#include <array>

namespace vexa::fir {
namespace {

constexpr std::uint8_t kInvalid = 255;
constexpr std::uint8_t kEqualsValue = 64;

constexpr std::array<std::uint8_t, 256> MakeValues() {
  std::array<std::uint8_t, 256> values{};
  for (auto& v : values) v = kInvalid;
  for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<std::uint8_t>(kTextAlphabet[i])] = i;
  values['='] = kEqualsValue;
  return values;
}

constexpr std::array<std::uint8_t, 256> kValues = MakeValues();

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The next character that is not CR or LF, or false at the end of the text.
bool NextCharacter(const char* text, size_t length, size_t& position, char& c) {
  while (position < length && IsLineBreak(text[position])) ++position;
  if (position >= length) return false;
  c = text[position++];
  return true;
}

}  // namespace

std::uint8_t TextCharacterValue(char c) { return kValues[static_cast<std::uint8_t>(c)]; }

const std::string& CTextBaseEnDe::Encode(const std::uint8_t* bytes, size_t length) {
  encoded_.clear();
  encoded_.reserve((length + 2) / 3 * 4);
  for (size_t i = 0; i < length; i += 3) {
    const size_t n = length - i < 3 ? length - i : 3;
    const std::uint32_t b0 = bytes[i];
    const std::uint32_t b1 = n > 1 ? bytes[i + 1] : 0;
    const std::uint32_t b2 = n > 2 ? bytes[i + 2] : 0;
    const std::uint32_t sextets[4] = {b0 >> 2, (b0 & 3) << 4 | b1 >> 4, (b1 & 15) << 2 | b2 >> 6, b2 & 63};
    for (size_t k = 0; k <= n; ++k) encoded_.push_back(kTextAlphabet[sextets[k]]);
  }
  return encoded_;
}

const std::vector<std::uint8_t>& CTextBaseEnDe::Decode(const char* text, size_t length) {
  decoded_.clear();
  if (!text) return decoded_;
  decoded_.reserve(length);
  size_t position = 0;
  std::uint32_t first = 0;
  for (size_t index = 0;; ++index) {
    const std::uint32_t phase = index % 3;
    char c = 0;
    if (phase == 0) {
      if (!NextCharacter(text, length, position, c)) break;
      first = TextCharacterValue(c);
    }
    if (!NextCharacter(text, length, position, c) || c == '=') break;
    const std::uint32_t second = TextCharacterValue(c);
    decoded_.push_back(static_cast<std::uint8_t>(first << (2 * phase + 2) | second >> (4 - 2 * phase)));
    first = second;
  }
  return decoded_;
}

}  // namespace vexa::fir
