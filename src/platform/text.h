// UTF-8 <-> UTF-16 conversion: the library's narrow text is UTF-8, its wide text UTF-16.
//
// Invalid input never fails a conversion: each maximal ill-formed subsequence of UTF-8
// (a stray continuation byte, a truncated sequence, an overlong form, an encoded
// surrogate, a value above U+10FFFF) and each unpaired UTF-16 surrogate becomes one
// U+FFFD REPLACEMENT CHARACTER, the practice the Unicode standard recommends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::platform {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The length of a NUL-terminated UTF-16 string, looking at no more than max_units;
// 0 for a null pointer.
std::size_t Utf16Length(const char16_t* text, std::size_t max_units) noexcept;

}  // namespace vexa::platform
