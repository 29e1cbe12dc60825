// The settings block that another process shares with the library's instances: its
// name, size and the room given to the skin path it may carry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::api {

inline constexpr std::u16string_view kSharedSettingsName = u"TORVAN_eVBSP";
inline constexpr std::uint32_t kSharedSettingsSize = 512;

// The "Skin" value is read into a 520-byte buffer with a capacity of 260 bytes; a longer
// value is ignored.
inline constexpr std::size_t kSkinValueBufferBytes = 520;
inline constexpr std::uint32_t kSkinValueCapacity = 260;

// The UTF-16 path held by the first length bytes of a "Skin" value: up to its first NUL,
// or all of it when the writer left no terminator (an odd last byte is dropped).
std::u16string SkinPathFromBlockValue(const std::uint8_t* bytes, std::uint32_t length);

}  // namespace vexa::api
