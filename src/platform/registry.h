// The read-only registry store: installed reader drivers are registered as keys below
// a root folder (RegistryRoot(), VEXA_REGISTRY_ROOT), edited by the installer or the
// administrator, never by the library.
//
// Layout on disk (docs/platform.md): a key path "A\B\C" names the values file
// <root>/A/B/C.key; the subkeys of that key are the entries of the folder <root>/A/B/C,
// each a "<name>.key" file, a folder "<name>", or both. A values file holds lines
//     Name = string:text to the end of the line
//     Name = u32:42            (decimal, or 0x and hex digits)
// Blank lines and lines starting with '#' or ';' are comments. Key and value names
// compare without regard to ASCII letter case, as registry names do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::platform {

// A snapshot of one key, taken when it is opened.
class RegistryKey {
 public:
  // Opens a key by its backslash-separated path below RegistryRoot() (read at this
  // call); "" is the root itself. Nothing when no such key exists or the path holds an
  // empty part, ".", "..", '/' or a NUL.
  static std::optional<RegistryKey> Open(std::string_view path);

  // Opens a key below the given root folder instead of RegistryRoot().
  static std::optional<RegistryKey> OpenBelow(const std::filesystem::path& root, std::string_view path);

  // Opens a subkey by its (backslash-separated) path relative to this key.
  std::optional<RegistryKey> OpenSubkey(std::string_view path) const;

  // The subkey names, once each, in a stable order (ASCII case-insensitive).
  const std::vector<std::string>& SubkeyNames() const noexcept { return subkeys_; }

  std::size_t ValueCount() const noexcept { return values_.size(); }

  // A value of exactly the asked type; nothing when it is missing, has the other
  // type, or its line could not be read.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<std::uint32_t> ReadU32(std::string_view name) const;

  // Values files larger than this are treated as holding no values.
  static constexpr std::size_t kMaxValuesFileBytes = 1 << 20;

 private:
  struct Value {
    std::string name;
    bool is_string;
    std::string text;
    std::uint32_t number;
  };

  RegistryKey() = default;
  static RegistryKey Load(const std::filesystem::path& folder, const std::filesystem::path& values_file);
  const Value* FindValue(std::string_view name) const;

  std::filesystem::path folder_;  // holds the subkeys; may not exist
  std::vector<std::string> subkeys_;
  std::vector<Value> values_;
};

}  // namespace vexa::platform
