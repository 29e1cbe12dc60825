#include "platform/registry.h"

#include <algorithm>
#include <system_error>

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace vexa::platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kValuesSuffix = ".key";

bool IsValidPart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return part.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The parts of a backslash-separated key path; nothing when a part is not valid.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  for (;;) {
    const auto slash = path.find('\\');
    const std::string_view part = path.substr(0, slash);
    if (!IsValidPart(part)) return std::nullopt;
    parts.push_back(part);
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

// The key names present in a folder: "<name>.key" files and subfolders.
std::vector<std::string> KeyNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {
      names.push_back(std::move(name));
    } else if (name.size() > kValuesSuffix.size() && name.ends_with(kValuesSuffix) && it->is_regular_file(type_ec)) {
      name.resize(name.size() - kValuesSuffix.size());
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return LessIgnoreCase(a, b); });
  // One entry per name, whatever its case: the key file and the folder are one key.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return EqualsIgnoreCase(a, b); }),
              names.end());
  return names;
}

// The spelling on disk of a key name in a folder: the exact name when present, else
// the first that matches without regard to case.
std::optional<std::string> ResolveName(const fs::path& folder, std::string_view name) {
  std::optional<std::string> match;
  for (std::string& candidate : KeyNamesIn(folder)) {
    if (candidate == name) return candidate;
    if (!match && EqualsIgnoreCase(candidate, name)) match = std::move(candidate);
  }
  return match;
}

}  // namespace

std::optional<RegistryKey> RegistryKey::Open(std::string_view path) { return OpenBelow(RegistryRoot(), path); }

std::optional<RegistryKey> RegistryKey::OpenBelow(const fs::path& root, std::string_view path) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return std::nullopt;
  RegistryKey key;
  key.folder_ = root;
  key.subkeys_ = KeyNamesIn(root);
  return key.OpenSubkey(path);
}

std::optional<RegistryKey> RegistryKey::OpenSubkey(std::string_view path) const {
  const auto parts = SplitKeyPath(path);
  if (!parts) return std::nullopt;
  if (parts->empty()) return *this;
  fs::path folder = folder_;
  for (const std::string_view part : *parts) {
    const std::optional<std::string> name = ResolveName(folder, part);
    if (!name) return std::nullopt;
    folder /= *name;
  }
  fs::path values_file = folder;
  values_file += kValuesSuffix;
  return Load(folder, values_file);
}

RegistryKey RegistryKey::Load(const fs::path& folder, const fs::path& values_file) {
  RegistryKey key;
  key.folder_ = folder;
  key.subkeys_ = KeyNamesIn(folder);
  const std::optional<std::string> bytes = ReadSmallFile(values_file, kMaxValuesFileBytes);
  std::string_view text = bytes ? std::string_view(*bytes) : std::string_view();
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, equals));
    const std::string_view typed = line.substr(equals + 1);
    const auto colon = typed.find(':');
    if (name.empty() || colon == std::string_view::npos || key.FindValue(name) != nullptr) continue;
    const std::string_view type = TrimBlanks(typed.substr(0, colon));
    const std::string_view data = typed.substr(colon + 1);
    if (type == "string") {
      key.values_.push_back({std::string(name), true, std::string(data), 0});
    } else if (type == "u32") {
      if (const auto number = ParseUnsigned(TrimBlanks(data))) key.values_.push_back({std::string(name), false, {}, *number});
    }
  }
  return key;
}

const RegistryKey::Value* RegistryKey::FindValue(std::string_view name) const {
  for (const Value& value : values_) {
    if (EqualsIgnoreCase(value.name, name)) return &value;
  }
  return nullptr;
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
  const Value* value = FindValue(name);
  if (value == nullptr || !value->is_string) return std::nullopt;
  return value->text;
}

std::optional<std::uint32_t> RegistryKey::ReadU32(std::string_view name) const {
  const Value* value = FindValue(name);
  if (value == nullptr || value->is_string) return std::nullopt;
  return value->number;
}

}  // namespace vexa::platform
