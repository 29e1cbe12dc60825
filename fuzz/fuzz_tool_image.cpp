// The tool's PGM, BMP and PNG readers: any bytes decode or are refused with an ImageError; a
// decoded image holds exactly width x height pixels within the size limit.
#include <cstdlib>

#include "image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexa::tool;
  for (auto decode : {DecodePgm, DecodeBmp, DecodePng}) {
    try {
      const GreyImage image = decode(data, size);
      if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
          image.pixels.size() != static_cast<std::size_t>(image.width) * image.height)
        std::abort();
    } catch (const ImageError&) {
    }
  }
  return 0;
}
