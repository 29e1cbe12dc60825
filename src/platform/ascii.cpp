/*
 * Compares, trims, parses and copies text by fixed ASCII rules that do not depend on the locale.
 * Nothing here allocates: TrimBlanks returns a view into the caller's text, which must outlive it,
 * and the copies go into the caller's buffer. Both CopyTruncated overloads clamp the length to
 * leave room for the terminator, step back if the cut would split a character, then copy and
 * terminate.
 */
#include "platform/ascii.h"

#include <algorithm>
#include <cstring>

namespace vexa::platform {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool LessIgnoreCase(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb;
  }
  // With an equal folded prefix the shorter goes first: "ab" before "ABC". The raw comparison then
  // puts "AB" before "ab", so only identical strings tie.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::string_view TrimBlanks(std::string_view text) noexcept {
  constexpr std::string_view kBlanks = " \t\r";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text, std::uint32_t max) noexcept {
  unsigned base = 10;
  // A bare "0x" is too short for the prefix, so it is read as decimal and refused at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
      digit = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * base + digit;
    // Checking after each digit keeps value within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow. With max 65535, "65536" reaches 6553 * 10 + 6 and is refused.
    if (value > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

namespace {
constexpr bool IsUtf8Continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
constexpr bool IsHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
}  // namespace

std::size_t CopyTruncated(std::string_view text, char* buffer, std::size_t capacity) noexcept {
  if (buffer == nullptr || capacity == 0) return 0;
  std::size_t n = std::min(text.size(), capacity - 1);
  // Back off to the start of a sequence when the cut falls inside one.
  if (n < text.size()) {
    while (n > 0 && IsUtf8Continuation(text[n])) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

std::size_t CopyTruncated(std::u16string_view text, char16_t* buffer, std::size_t capacity) noexcept {
  if (buffer == nullptr || capacity == 0) return 0;
  std::size_t n = std::min(text.size(), capacity - 1);
  // A high surrogate as the last unit kept would lose its partner, so it is dropped too.
  if (n < text.size() && n > 0 && IsHighSurrogate(text[n - 1])) --n;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return n;
}

}  // namespace vexa::platform
