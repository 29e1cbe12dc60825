// Version information of driver files, kept in a sidecar text file "<file>.version"
// beside each file:
//     version = 2.1.0.37            (major.minor.build.revision, each 0..65535)
//     translation = 0x0409 0x04B0   (language and code page, one line or more)
// Blank lines and lines starting with '#' or ';' are comments. A file whose sidecar is
// missing or not exactly of this form, or which itself is missing, is unreadable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vexa::platform {

struct FileVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;

  // The two words of the fixed version block: (major, minor) and (build, revision).
  std::uint32_t most_significant() const noexcept { return (std::uint32_t{major} << 16) | minor; }
  std::uint32_t least_significant() const noexcept { return (std::uint32_t{build} << 16) | revision; }

  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

struct FileTranslation {
  std::uint16_t language = 0;
  std::uint16_t code_page = 0;

  friend bool operator==(const FileTranslation&, const FileTranslation&) = default;
};

struct FileVersionInfo {
  FileVersion version;
  std::vector<FileTranslation> translations;  // never empty
};

// Sidecars larger than this are refused.
inline constexpr std::size_t kMaxVersionSidecarBytes = 64 * 1024;

// The version of the file, or nothing when it cannot be read.
std::optional<FileVersionInfo> ReadFileVersion(const std::filesystem::path& file);

// The sidecar's text read as the format above.
std::optional<FileVersionInfo> ParseFileVersion(std::string_view sidecar);

}  // namespace vexa::platform
