#include "fir/rvx_keys.h"

#include <string>
#include <string_view>

#include "platform/folders.h"
#include "platform/profile.h"

namespace vexa::fir {
namespace {

constexpr const char* kSettingsFile = "VexaBSP.ini";

// Drawn once from a random source when the forms were fixed; golden vectors in the
// tests pin them, since templates written with them must stay readable.
constexpr RvxKeys kBuiltIn = {
    {0x43, 0x8b, 0x68, 0x76, 0xb4, 0xdf, 0x85, 0xf8},
    {0x2d, 0x16, 0xaf, 0x40, 0x2c, 0x9b, 0x3b, 0x48, 0x5f, 0xde, 0xef, 0x95, 0xc1, 0x4a, 0x79, 0x25},
    {'a', '8', 'o', '8', '6', 'j', 'c', 't', 'P', 'y', 'y', 'x', 'U', 'L', 'w', 'h'},
    {0xf4, 0x1f, 0x80, 0xce, 0xc0, 0x90, 0x2d, 0xea, 0xb4, 0xc8, 0xd6, 0x6e, 0x76, 0x17, 0xc9, 0x51},
    {0xb7, 0x4a, 0xfb, 0x01, 0xf2, 0xb5, 0xdd, 0x76, 0x81, 0x19, 0x9f, 0x22, 0xb0, 0xd5, 0xb0, 0xc8},
};

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Replaces `key` by the setting when it is exactly 2 x N hex digits.
template <std::size_t N>
void ApplySetting(const std::filesystem::path& file, const char* name, std::array<std::uint8_t, N>& key) {
  const std::string text = platform::GetProfileString(file, kRvxKeySection, name, "");
  if (text.size() != 2 * N) return;
  std::array<std::uint8_t, N> parsed{};
  for (std::size_t i = 0; i < N; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return;
    parsed[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  key = parsed;
}

}  // namespace

const RvxKeys& DefaultRvxKeys() { return kBuiltIn; }

RvxKeys ReadRvxKeys(const std::filesystem::path& settingsFile) {
  RvxKeys keys = kBuiltIn;
  ApplySetting(settingsFile, kRvxDesKeyName, keys.des);
  ApplySetting(settingsFile, kRvxSeedKeyName, keys.seed);
  ApplySetting(settingsFile, kRvxAes404KeyName, keys.aes404);
  ApplySetting(settingsFile, kRvxCompactKeyName, keys.compact);
  ApplySetting(settingsFile, kRvxFittedKeyName, keys.fitted);
  return keys;
}

RvxKeys CurrentRvxKeys() {
  const auto folder = platform::CommonAppDataDir();
  if (!folder) return kBuiltIn;
  return ReadRvxKeys(*folder / kSettingsFile);
}

}  // namespace vexa::fir
