// Grey images the simulated reader serves: any bytes decode or are refused without
// harm; a decoded image holds exactly width x height pixels.
#include <cstdlib>
#include <span>

#include "grey_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = vexa::sim::DecodeGreyImage(std::span<const std::uint8_t>(data, size));
  if (image && image->pixels.size() != static_cast<std::size_t>(image->width) * image->height) std::abort();
  return 0;
}
