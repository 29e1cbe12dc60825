#include "ui/preview.h"

namespace vexa::ui {

void DrawPreviewImage(VexaWindowHandle, std::uint32_t, std::uint32_t, const std::uint8_t*,
                      const std::array<std::uint32_t, 3>&, const std::array<std::uint32_t, 3>&) {
  // Painting goes through the window system, which does not exist in this build.
}

}  // namespace vexa::ui
