#include "ui/preview.h"

namespace vexa::ui {

void DrawPreviewImage(VexaWindowHandle, std::uint32_t, std::uint32_t, const std::uint8_t*,
                      const std::array<std::uint32_t, 3>&, const std::array<std::uint32_t, 3>&) {
  // Not painted: a caller holds no window of the library's window system, which keeps no
  // pixels between paints; the capture dialog is where the live image is shown.
}

}  // namespace vexa::ui
