#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/lock_file.h"
#include "platform/text.h"
#include "platform/warning.h"

namespace vexa::platform {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// What one line of a profile is.
struct ProfileLine {
  enum class Kind { kOther, kSection, kEntry } kind = Kind::kOther;
  // Both views point into the classified line and are valid only while that string is unchanged.
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // entry value, trimmed, quotes removed
};

ProfileLine Classify(std::string_view raw) {
  const std::string_view line = TrimBlanks(raw);
  if (line.empty() || line.front() == ';' || line.front() == '#') return {};
  if (line.front() == '[') {
    std::string_view name = line.substr(1);
    // Text after the first ']' is ignored, and a missing ']' makes find return npos, so "[abc"
    // still opens section abc.
    name = name.substr(0, name.find(']'));
    return {ProfileLine::Kind::kSection, TrimBlanks(name), {}};
  }
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  std::string_view value = TrimBlanks(line.substr(equals + 1));
  // The size test keeps a lone quote from counting as both its own start and end. One pair is
  // removed, and blanks inside the quotes stay: '" a "' gives " a ".
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return {ProfileLine::Kind::kEntry, TrimBlanks(line.substr(0, equals)), value};
}

bool IsSection(const ProfileLine& line, std::string_view section) {
  return line.kind == ProfileLine::Kind::kSection && EqualsIgnoreCase(line.name, section);
}

}  // namespace

ProfileText::ProfileText(std::string_view text) {
  // Left in place, the byte order mark would hide a '[' at the start of the first line, and that
  // section would not be found. ToString puts it back.
  if (text.substr(0, kBom.size()) == kBom) {
    has_bom_ = true;
    text.remove_prefix(kBom.size());
  }
  // Remembers whether the last line was terminated, as the loop below yields the same lines either
  // way: "a" and "a\n" both give one line "a".
  ends_with_newline_ = text.empty() || text.back() == '\n';
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines_.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  crlf_ = !lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r';
}

std::optional<std::string> ProfileText::Find(std::string_view section, std::string_view key) const {
  bool inside = false;
  for (const std::string& raw : lines_) {
    const ProfileLine line = Classify(raw);
    if (line.kind == ProfileLine::Kind::kSection) {
      // Each section header switches the state anew, so a section that appears twice is searched
      // in both places.
      inside = EqualsIgnoreCase(line.name, section);
    } else if (inside && line.kind == ProfileLine::Kind::kEntry && EqualsIgnoreCase(line.name, key)) {
      return std::string(line.value);
    }
  }
  return std::nullopt;
}

bool ProfileText::IsStorable(std::string_view section, std::string_view key, std::string_view value) noexcept {
  // The explicit length 3 is needed to include the NUL, where a plain literal would end.
  constexpr std::string_view kBreaks("\r\n\0", 3);
  for (const std::string_view text : {section, key, value}) {
    if (text.find_first_of(kBreaks) != std::string_view::npos) return false;
  }
  const std::string_view s = TrimBlanks(section);
  const std::string_view k = TrimBlanks(key);
  if (s.empty() || s.find(']') != std::string_view::npos) return false;
  // A key "a=b" written with value "c" would be read back as key "a" with value "b=c".
  if (k.empty() || k.find('=') != std::string_view::npos) return false;
  return k.front() != '[' && k.front() != ';' && k.front() != '#';
}

bool ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsStorable(section, key, value)) return false;
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  const std::string cr = crlf_ ? "\r" : "";

  // The first matching key in any matching section is replaced in place, keeping the
  // spelling of its name.
  bool inside = false;
  for (std::string& raw : lines_) {
    const ProfileLine line = Classify(raw);
    if (line.kind == ProfileLine::Kind::kSection) {
      // Matches as Find does, so the entry changed here is the one a later Find returns.
      inside = IsSection(line, section);
    } else if (inside && line.kind == ProfileLine::Kind::kEntry && EqualsIgnoreCase(line.name, key)) {
      // line.name points into raw, so the new text is built in full before the assignment replaces
      // raw.
      raw = std::string(line.name) + "=" + std::string(value) + cr;
      return true;
    }
  }

  // A new key goes after the last entry of the first matching section.
  std::string entry = std::string(key) + "=" + std::string(value) + cr;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (!IsSection(Classify(lines_[i]), section)) continue;
    // With the lines "[a]", "x=1", "", "[b]", a new key for a starts at index 1 and moves to 2
    // after x=1, so the blank line stays between the sections. A section without entries gets the
    // key right below its header.
    std::size_t insert_at = i + 1;
    for (std::size_t j = i + 1; j < lines_.size(); ++j) {
      const ProfileLine::Kind kind = Classify(lines_[j]).kind;
      if (kind == ProfileLine::Kind::kSection) break;
      if (kind == ProfileLine::Kind::kEntry) insert_at = j + 1;
    }
    // The new entry becomes the last line and is written with a newline, even if the old last line
    // had none.
    if (insert_at == lines_.size()) ends_with_newline_ = true;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(entry));
    return true;
  }

  // A new section goes at the end, after a blank line.
  if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.push_back(cr);
  lines_.push_back("[" + std::string(section) + "]" + cr);
  lines_.push_back(std::move(entry));
  ends_with_newline_ = true;
  return true;
}

std::string ProfileText::ToString() const {
  std::string out;
  if (has_bom_) out += kBom;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    if (i + 1 < lines_.size() || ends_with_newline_) out += '\n';
  }
  return out;
}

namespace {

std::optional<std::string> ReadValue(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key) {
  const std::optional<std::string> bytes = ReadSmallFile(file, kMaxProfileBytes);
  if (!bytes) return std::nullopt;
  return ProfileText(*bytes).Find(section, key);
}

// Holds an exclusive advisory lock on "<file>.lock" for as long as it lives; held() is
// false when the lock file is not the user's own or the wait for it ran out.
class ProfileLock {
 public:
  explicit ProfileLock(const std::filesystem::path& file) {
    std::filesystem::path lock_path = file;
    lock_path += ".lock";
    LockFailure failure = LockFailure::kNone;
    fd_ = OpenLockFile(lock_path, &failure);
    if (failure == LockFailure::kNotOurs)
      Warn("the lock file " + lock_path.string() + " is not this user's own file; the settings are not written");
    if (fd_.valid() && LockWithin(fd_.get(), LOCK_EX) != LockFailure::kNone) fd_.reset();
  }
  bool held() const noexcept { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

}  // namespace

std::string GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view default_value) {
  std::optional<std::string> value = ReadValue(file, section, key);
  return value ? std::move(*value) : std::string(default_value);
}

std::size_t GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view default_value, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  return CopyTruncated(GetProfileString(file, section, key, default_value), buffer, capacity);
}

std::size_t GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::u16string_view default_value, char16_t* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) return 0;
  const std::optional<std::string> value = ReadValue(file, section, key);
  // The view may refer to a temporary string, which lives until the end of this full expression.
  // Storing the view in a variable first would leave it dangling.
  return CopyTruncated(value ? std::u16string_view(Utf8ToUtf16(*value)) : default_value, buffer, capacity);
}

std::uint32_t ParseProfileInt(std::string_view text) noexcept {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1 and "-1" gives
    // 4294967295. "12ab" stops at 12, and "0x10" gives 0.
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return negative ? 0u - value : value;
}

std::uint32_t GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                            std::uint32_t default_value) {
  const std::optional<std::string> value = ReadValue(file, section, key);
  // The default stands in only for a value that is not found; one that is present without digits
  // gives 0.
  return value ? ParseProfileInt(*value) : default_value;
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  if (!ProfileText::IsStorable(section, key, value)) return false;
  const ProfileLock lock(file);
  if (!lock.held()) return false;
  std::string current;
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    std::optional<std::string> bytes = ReadSmallFile(file, kMaxProfileBytes);
    if (!bytes) return false;  // present but unreadable or too large: never overwrite it
    current = std::move(*bytes);
  } else if (errno != ENOENT) {
    return false;
  }
  ProfileText text(current);
  if (!text.Set(section, key, value)) return false;
  const std::string bytes = text.ToString();
  return ReplaceFileContents(file, bytes.data(), bytes.size()) == FileSave::kSaved;
}

}  // namespace vexa::platform
