#include "platform/default_skin.h"

namespace vexa::platform {

// Until the default skin is generated, the library's own resources are an empty pack
// (the parser refuses these empty bytes and the lookup falls back to an empty pack).
std::span<const std::uint8_t> DefaultSkinPackBytes() { return {}; }

}  // namespace vexa::platform
