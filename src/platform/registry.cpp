#include "platform/registry.h"

#include <algorithm>
#include <system_error>

#include "platform/ascii.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace vexa::platform {
namespace fs = std::filesystem;

namespace {

// Matched with exact case: "A.KEY" is not taken as a values file.
constexpr std::string_view kValuesSuffix = ".key";

bool IsValidPart(std::string_view part) {
  // Refusing "." and ".." here, and '/' below, keeps each part a single name within its parent
  // folder.
  if (part.empty() || part == "." || part == "..") return false;
  return part.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The parts of a backslash-separated key path; nothing when a part is not valid.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  // An empty path is valid and has no parts. The test stays outside the loop so that a trailing
  // backslash, as in "A\", yields an empty part and is refused.
  if (path.empty()) return parts;
  for (;;) {
    const auto slash = path.find('\\');
    const std::string_view part = path.substr(0, slash);
    if (!IsValidPart(part)) return std::nullopt;
    // The parts are views into the caller's path, which must outlive them.
    parts.push_back(part);
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

// Calls visit(name, is_folder) for each key entry of a folder: every subfolder, and
// every regular "<name>.key" file.
template <typename Visit>
void ForEachKeyEntry(const fs::path& folder, Visit visit) {
  std::error_code ec;
  // A folder that is missing or cannot be opened sets ec and yields no entries; an error midway
  // ends the walk with what was visited so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
    // walk.
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {
      visit(std::move(name), true);
    } else if (name.size() > kValuesSuffix.size() && name.ends_with(kValuesSuffix) && it->is_regular_file(type_ec)) {
      name.resize(name.size() - kValuesSuffix.size());
      visit(std::move(name), false);
    }
  }
}

// The key names present in a folder, sorted, once each whatever their case: a key's
// values file and its folder are one key.
std::vector<std::string> KeyNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  ForEachKeyEntry(folder, [&](std::string name, bool) { names.push_back(std::move(name)); });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return LessIgnoreCase(a, b); });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return EqualsIgnoreCase(a, b); }),
              names.end());
  return names;
}

// The spellings on disk of one key's folder and values file (either may be missing):
// the exact name when present, else the first that matches without regard to case.
struct KeyEntry {
  std::optional<std::string> folder;
  std::optional<std::string> file;
};

// Folder and file are chosen separately, so asking for "ABC" can pair a folder "ABC" with a file
// "abc.key". An exact match wins whatever order the directory lists its entries in.
KeyEntry ResolveKey(const fs::path& parent, std::string_view name) {
  KeyEntry exact;
  KeyEntry loose;
  ForEachKeyEntry(parent, [&](std::string candidate, bool is_folder) {
    if (candidate == name) {
      (is_folder ? exact.folder : exact.file) = std::move(candidate);
    } else if (EqualsIgnoreCase(candidate, name)) {
      std::optional<std::string>& slot = is_folder ? loose.folder : loose.file;
      if (!slot || LessIgnoreCase(candidate, *slot)) slot = std::move(candidate);
    }
  });
  return {exact.folder ? exact.folder : loose.folder, exact.file ? exact.file : loose.file};
}

}  // namespace

std::optional<RegistryKey> RegistryKey::Open(std::string_view path) { return OpenBelow(RegistryRoot(), path); }

std::optional<RegistryKey> RegistryKey::OpenBelow(const fs::path& root, std::string_view path) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return std::nullopt;
  RegistryKey key;
  key.folder_ = root;
  // Only subkeys are filled in: the root has no values file, so its ValueCount is 0.
  key.subkeys_ = KeyNamesIn(root);
  return key.OpenSubkey(path);
}

std::optional<RegistryKey> RegistryKey::OpenSubkey(std::string_view path) const {
  const auto parts = SplitKeyPath(path);
  if (!parts) return std::nullopt;
  if (parts->empty()) return *this;
  // A key without a folder has an empty path here, in which ResolveKey finds nothing, so opening
  // anything below it fails.
  fs::path folder = folder_;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const KeyEntry entry = ResolveKey(folder, (*parts)[i]);
    const bool last = i + 1 == parts->size();
    // For "A\B\C", A and B must exist as folders to be walked through, while C may be a folder, a
    // values file or both.
    if (!entry.folder && !(last && entry.file)) return std::nullopt;
    if (last) {
      // A key held only as a values file has no folder, so no subkeys.
      fs::path values_file = entry.file ? folder / (*entry.file + std::string(kValuesSuffix)) : fs::path();
      return Load(entry.folder ? folder / *entry.folder : fs::path(), values_file);
    }
    folder /= *entry.folder;
  }
  return std::nullopt;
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
      if (const auto number = ParseUnsigned(TrimBlanks(data)))
        key.values_.push_back({std::string(name), false, {}, *number});
    }
  }
  return key;
}

const RegistryKey::Value* RegistryKey::FindValue(std::string_view name) const {
  for (const Value& value : values_) {
    // The pointer refers to an element of values_, so it must not be kept across an insertion or
    // beyond the key's life.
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
