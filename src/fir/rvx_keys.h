// Keys of the enciphered device-family template types.
//
// Readers of the family and their host software must use the same keys to exchange
// templates, so each key has a built-in default (drawn once from a random source when
// the forms were fixed) that a setting may replace: section "Keys" of "VexaBSP.ini" in
// the settings folder, the key as hexadecimal digits (docs/fir.md lists the names).
// A setting that is not exactly the right number of hex digits is ignored. The keys
// are never logged or shown.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vexa::fir {

struct RvxKeys {
  std::array<std::uint8_t, 8> des{};       // types 0, 1, 4, 5, 6
  std::array<std::uint8_t, 16> seed{};     // types 2, 8
  std::array<std::uint8_t, 16> aes404{};   // type 7 (16 ASCII characters by default)
  std::array<std::uint8_t, 16> compact{};  // type 9
  std::array<std::uint8_t, 16> fitted{};   // types 17 to 34
};

// Names of the settings in section kRvxKeySection.
inline constexpr const char* kRvxKeySection = "Keys";
inline constexpr const char* kRvxDesKeyName = "RvxDesKey";
inline constexpr const char* kRvxSeedKeyName = "RvxSeedKey";
inline constexpr const char* kRvxAes404KeyName = "RvxAes404Key";
inline constexpr const char* kRvxCompactKeyName = "RvxCompactKey";
inline constexpr const char* kRvxFittedKeyName = "RvxFittedKey";

// The built-in keys.
const RvxKeys& DefaultRvxKeys();

// The built-in keys with every valid setting of `settingsFile` applied (a missing file
// changes nothing).
RvxKeys ReadRvxKeys(const std::filesystem::path& settingsFile);

// The keys in effect: ReadRvxKeys of "VexaBSP.ini" in the settings folder, or the
// built-in keys when there is no settings folder. Read at every call, so a changed
// setting takes effect with the next conversion.
RvxKeys CurrentRvxKeys();

}  // namespace vexa::fir
