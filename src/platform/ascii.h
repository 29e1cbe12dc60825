// Small text helpers for the platform's own text files (profiles, the registry store,
// version sidecars): ASCII case folding, trimming and strict number parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::platform {

constexpr char AsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal when the two differ only in the case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;

// Orders by ASCII-lowercased bytes; ties (names differing only in case) by raw bytes.
bool LessIgnoreCase(std::string_view a, std::string_view b) noexcept;

// Removes spaces and tabs (and a stray carriage return) at both ends.
std::string_view TrimBlanks(std::string_view text) noexcept;

// A whole-string unsigned number: decimal digits, or "0x" / "0X" and hex digits.
// Nothing else is allowed (no sign, no blanks); values above max are refused.
std::optional<std::uint32_t> ParseUnsigned(std::string_view text, std::uint32_t max = UINT32_MAX) noexcept;

// Copies text into a caller's buffer of `capacity` bytes the way the profile and
// registry reads do: at most capacity - 1 bytes and a terminating NUL, never cutting
// a UTF-8 sequence in two. Returns the bytes copied, without the NUL; nothing is
// written (and 0 returned) when the buffer is null or its capacity 0.
std::size_t CopyTruncated(std::string_view text, char* buffer, std::size_t capacity) noexcept;

// The same for UTF-16 buffers (capacity in code units); a surrogate pair is never split.
std::size_t CopyTruncated(std::u16string_view text, char16_t* buffer, std::size_t capacity) noexcept;

}  // namespace vexa::platform
