// CRC-32 of every intermediate map, of the template and the core of each print of the
// public FVC2002 B sets, one line per print: two runs that print the same lines made
// the same bytes. For checking that a faster stage computes exactly what it did:
//
//   extraction_digest > before.txt   (on the old code)
//   extraction_digest > after.txt    (on the new code); diff before.txt after.txt
//   extraction_digest DB1_B/101_1.tif (one print, for example under callgrind)
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/feature_extractor.h"
#include "print_templates.h"
#include "support/grey_tiff.h"
#include "support/map_crcs.h"

namespace {

using vexa::test::Crc32;
using vexa::test::CrcSink;

int Digest(const std::string& set, const std::string& only = {}) {
  auto files = vexa::test::TiffFiles(vexa::bench::SharedDir() / "data/fvc2002" / set);
  if (!only.empty()) std::erase_if(files, [&](const auto& file) { return file.filename().string() != only; });
  if (files.empty()) {
    std::fprintf(stderr, "%s: images not found (set VEXA_SHARED_DIR)\n", set.c_str());
    return 1;
  }
  vexa::algorithm::CFeatureExtractor extractor;
  for (const auto& file : files) {
    const vexa::test::GreyImage image = vexa::test::ReadGreyTiff(file);
    CrcSink sink;
    extractor.SetSink(&sink);
    std::vector<std::uint8_t> out(1024, 0);
    std::uint32_t length = 0;
    const std::int32_t result =
        extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400);
    extractor.SetSink(nullptr);
    const vexa::algorithm::SingularPoints& points = sink.points;
    std::printf("%s/%s %d template=%08X", set.c_str(), file.filename().string().c_str(), result,
                Crc32(out.data(), out.size()));
    for (const auto& [name, crc] : sink.crcs) std::printf(" %s=%08X", name.c_str(), crc);
    std::printf(" core=%d,%d,%d\n", points.CoreX, points.CoreY, points.CoreDirection);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string print = argv[1];
    const size_t slash = print.find('/');
    if (slash == std::string::npos) {
      std::fprintf(stderr, "usage: extraction_digest [SET/FILE]\n");
      return 2;
    }
    return Digest(print.substr(0, slash), print.substr(slash + 1));
  }
  return Digest("DB1_B") | Digest("DB3_B");
}
