/*
 * Finds the version of a file in a text sidecar beside it, not in the file itself. ReadFileVersion
 * loads the sidecar and ParseFileVersion walks its lines, passing each value to the parser for its
 * key. Parsing is strict: one malformed line or unknown key rejects the whole sidecar.
 */
#include "platform/file_version.h"

#include <array>
#include <string_view>
#include <system_error>

#include "platform/ascii.h"
#include "platform/file_io.h"

namespace vexa::platform {
namespace {

constexpr std::uint32_t kMaxPart = 0xFFFF;

// "a.b.c.d": four decimal numbers, each 0..65535.
std::optional<FileVersion> ParseVersion(std::string_view text) {
  std::array<std::uint16_t, 4> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto dot = text.find('.');
    // A dot must follow each of the first three parts and not the last: "1.2.3" fails at i = 2,
    // "1.2.3.4.5" at i = 3.
    if ((dot == std::string_view::npos) != (i == parts.size() - 1)) return std::nullopt;
    const std::string_view digits = text.substr(0, dot);
    // Needed because ParseUnsigned also takes hex. An empty part, as in "1..2.3", gets past this
    // test but is refused by ParseUnsigned.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;  // decimal only
    const auto value = ParseUnsigned(digits, kMaxPart);
    if (!value) return std::nullopt;
    parts[i] = static_cast<std::uint16_t>(*value);
    if (dot != std::string_view::npos) text.remove_prefix(dot + 1);
  }
  return FileVersion{parts[0], parts[1], parts[2], parts[3]};
}

// "language code_page", separated by blanks.
std::optional<FileTranslation> ParseTranslation(std::string_view text) {
  const auto gap = text.find_first_of(" \t");
  if (gap == std::string_view::npos) return std::nullopt;
  const auto language = ParseUnsigned(text.substr(0, gap), kMaxPart);
  // Trimming allows several blanks in the gap, while a third item leaves a blank inside the number
  // and fails. Hex is accepted here: "0x0409 0x04B0" gives 1033 and 1200.
  const auto code_page = ParseUnsigned(TrimBlanks(text.substr(gap)), kMaxPart);
  if (!language || !code_page) return std::nullopt;
  return FileTranslation{static_cast<std::uint16_t>(*language), static_cast<std::uint16_t>(*code_page)};
}

}  // namespace

std::optional<FileVersionInfo> ParseFileVersion(std::string_view sidecar) {
  std::optional<FileVersion> version;
  std::vector<FileTranslation> translations;
  while (!sidecar.empty()) {
    const auto end = sidecar.find('\n');
    // Without a final newline, end is npos and the rest is the last line. The trim also removes
    // the carriage return of a CRLF ending.
    const std::string_view line = TrimBlanks(sidecar.substr(0, end));
    sidecar = end == std::string_view::npos ? std::string_view() : sidecar.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    if (EqualsIgnoreCase(name, "version")) {
      if (version) return std::nullopt;  // twice: which one holds is unclear
      version = ParseVersion(value);
      if (!version) return std::nullopt;
    } else if (EqualsIgnoreCase(name, "translation")) {
      const auto translation = ParseTranslation(value);
      if (!translation) return std::nullopt;
      // Unlike the version, translations may repeat; they are kept in file order.
      translations.push_back(*translation);
    } else {
      return std::nullopt;
    }
  }
  // Both keys are required, so an empty sidecar or one of comments alone is refused.
  if (!version || translations.empty()) return std::nullopt;
  return FileVersionInfo{*version, std::move(translations)};
}

std::optional<FileVersionInfo> ReadFileVersion(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form reports a failed lookup as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::filesystem::path sidecar = file;
  // Appends to the name without a separator or replacing the extension: "a.dll" becomes
  // "a.dll.version".
  sidecar += ".version";
  const std::optional<std::string> text = ReadSmallFile(sidecar, kMaxVersionSidecarBytes);
  if (!text) return std::nullopt;
  return ParseFileVersion(*text);
}

}  // namespace vexa::platform
