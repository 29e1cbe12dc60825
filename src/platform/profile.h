// Profile (INI) files: the settings files TORVAN.ini and VexaBSP.ini.
//
// Rules relied on by the callers (docs/platform.md has the full text):
// - A missing or unreadable file, section or key gives the caller's default.
// - Section and key names compare without regard to ASCII letter case; blanks around
//   names and values are dropped, and a value wrapped in matching '"' or '\'' quotes
//   loses them. Lines starting with ';' or '#' are comments.
// - The buffer reads copy at most capacity - 1 units and a NUL, like the system call
//   they stand in for, and never split a character.
// - Integers: optional blanks, an optional '+' or '-', then decimal digits up to the
//   first non-digit; no digits gives 0; no hex. The value wraps modulo 2^32.
// - A write replaces the file atomically (temporary file, then rename) while holding
//   an exclusive lock on "<file>.lock", so concurrent writers of different keys, in
//   threads or processes, never lose each other's keys. Every other line is kept. The
//   write fails when the lock file is not the user's own, or when the lock stays taken
//   for kLockWaitMs (lock_file.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// Profile files larger than this are treated as unreadable (reads give the default,
// writes fail) instead of being loaded whole.
inline constexpr std::size_t kMaxProfileBytes = 1 << 20;

// The text of one profile file as its lines, for lookups and for edits that keep
// everything else as it stands (other sections and keys, comments, line endings).
class ProfileText {
 public:
  ProfileText() = default;
  explicit ProfileText(std::string_view text);

  // The value of the first matching key in a matching section.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Sets the key, adding the key or the section when missing. False (nothing
  // changed) when the name or value cannot be stored (see IsStorable).
  bool Set(std::string_view section, std::string_view key, std::string_view value);

  std::string ToString() const;

  // Names and values that can be written without changing the file's structure:
  // no line breaks or NULs anywhere; section names without ']'; key names without
  // '=' and not starting with '[', ';' or '#'; neither name empty after trimming.
  static bool IsStorable(std::string_view section, std::string_view key, std::string_view value) noexcept;

 private:
  std::vector<std::string> lines_;  // without their '\n'; a '\r' before it is kept
  bool has_bom_ = false;
  bool ends_with_newline_ = true;
  bool crlf_ = false;  // new lines follow the file's first line ending
};

std::string GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view default_value);

// Buffer forms: the value (or the default) cut to capacity - 1 units and terminated.
// Return the units copied without the NUL; 0 and nothing written for a null buffer
// or a capacity of 0.
std::size_t GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view default_value, char* buffer, std::size_t capacity);
std::size_t GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::u16string_view default_value, char16_t* buffer, std::size_t capacity);

std::uint32_t GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                            std::uint32_t default_value);

// The integer rule above, applied to a value's text.
std::uint32_t ParseProfileInt(std::string_view text) noexcept;

// Writes key = value into the section, creating the file when missing (its folder
// must exist). False when the name or value is not storable, the file is too large,
// or the file system refuses.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace vexa::platform
