// The bytes of the library's own skin pack, embedded at build time.
#pragma once

#include <cstdint>
#include <span>

namespace vexa::platform {

std::span<const std::uint8_t> DefaultSkinPackBytes();

}  // namespace vexa::platform
