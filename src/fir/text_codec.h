// The text encoding of FIR bytes: Base64 with '*' in place of '+', no '=' padding and no
// line breaks. The decoder skips CR and LF, stops at a '=' in second place or at the end
// of the text, and reads any character outside the alphabet as 255 (a '=' read fresh as
// a group's first character counts as 64), so any text decodes to some bytes; the FIR
// parser then decides whether they are a FIR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::fir {

inline constexpr char kTextAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*/";

// Encoder and decoder; each keeps the result of its last call.
class CTextBaseEnDe {
 public:
  // Groups of up to three bytes become 2, 3 or 4 characters. The text is NUL-terminated
  // (text().size() + 1 counts the NUL).
  const std::string& Encode(const std::uint8_t* bytes, size_t length);
  // Decodes the first `length` characters of `text` (a NUL among them is a character).
  const std::vector<std::uint8_t>& Decode(const char* text, size_t length);

 private:
  std::string encoded_;
  std::vector<std::uint8_t> decoded_;
};

// Value of a text character: 0..63 in the alphabet, 64 for '=', 255 for anything else.
std::uint8_t TextCharacterValue(char c);

}  // namespace vexa::fir
