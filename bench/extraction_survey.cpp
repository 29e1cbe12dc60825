// What extraction finds on the public FVC2002 B sets: the share of prints with a core,
// and the distribution of the minutia count of their templates. A plain program that
// prints its figures, one line per set.
//
//   extraction_survey
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/feature_extractor.h"
#include "algorithm/templates/minutiae_template.h"
#include "print_templates.h"
#include "support/grey_tiff.h"

namespace {

void Survey(const std::string& set) {
  const auto files = vexa::test::TiffFiles(vexa::bench::SharedDir() / "data/fvc2002" / set);
  if (files.empty()) {
    std::printf("%s: images not found (set VEXA_SHARED_DIR)\n", set.c_str());
    return;
  }
  vexa::algorithm::CFeatureExtractor extractor;
  vexa::algorithm::SingularPointsSink found;
  extractor.SetSink(&found);
  std::vector<int> counts;
  int cores = 0, valid = 0;
  for (const auto& file : files) {
    const vexa::test::GreyImage image = vexa::test::ReadGreyTiff(file);
    std::vector<std::uint8_t> out(1024, 0);
    std::uint32_t length = 0;
    valid +=
        extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400) == 0;
    cores += found.Points().HasCore();
    counts.push_back(out[vexa::algorithm::kOffsetCount]);
  }
  std::sort(counts.begin(), counts.end());
  double mean = 0;
  for (int c : counts) mean += c;
  mean /= static_cast<double>(counts.size());
  auto at = [&](double q) { return counts[static_cast<std::size_t>(q * static_cast<double>(counts.size() - 1))]; };
  std::printf(
      "%s: %zu prints, %d valid, core found %d (%.1f %%); minutiae min %d, q1 %d, median %d, q3 %d, max %d, "
      "mean %.1f\n",
      set.c_str(), counts.size(), valid, cores, 100.0 * cores / static_cast<double>(counts.size()), counts.front(),
      at(0.25), at(0.5), at(0.75), counts.back(), mean);
}

}  // namespace

int main() {
  Survey("DB1_B");
  Survey("DB3_B");
  return 0;
}
