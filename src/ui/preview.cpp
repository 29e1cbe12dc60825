#include "ui/preview.h"

#include <memory>

#include "platform/ui/windows.h"
#include "ui/drawing/gray_dib.h"

namespace vexa::ui {

void DrawPreviewImage(VexaWindowHandle window, std::uint32_t width, std::uint32_t height, const std::uint8_t* image,
                      const std::array<std::uint32_t, 3>& base_colour,
                      const std::array<std::uint32_t, 3>& highlight_colour) {
  namespace pui = platform::ui;
  if (window > 0xFFFFFFFFu || !image) return;
  const auto target = static_cast<pui::WindowId>(window);
  if (!pui::IsWindow(target)) return;
  CGrayDIB dib;
  constexpr std::uint32_t kNoOffset = 0xFFFFFFFFu;
  if (!dib.Create(width, height, base_colour, highlight_colour, kNoOffset) ||
      !dib.SetBits(image, std::size_t{width} * height))
    return;
  // The frame at its own size: the window stretches it over its client area.
  pui::Surface picture(static_cast<int>(width), static_cast<int>(height));
  pui::DeviceContext dc(picture);
  const pui::Rect all = picture.bounds();
  dib.Draw(dc, &all);
  pui::SetWindowPicture(target, std::make_shared<const pui::Surface>(std::move(picture)));
}

}  // namespace vexa::ui
