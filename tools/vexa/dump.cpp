/*
 * Runs the internal extractor on an image with a sink attached, saving each intermediate map as it
 * is produced, then draws the resulting minutiae over the print. DumpExtraction drives this:
 * PngFolderSink receives the maps during ExtractFeatures, and the template that call fills is
 * parsed afterwards for the drawing.
 */
#include "dump.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/feature_extractor.h"
#include "algorithm/templates/minutiae_template.h"
#include "cli.h"

namespace vexa::tool {
namespace {

class PngFolderSink : public algorithm::ExtractionSink {
 public:
  explicit PngFolderSink(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void OnMap(std::string_view name, algorithm::MapKind kind, std::int32_t width, std::int32_t height,
             const std::uint8_t* pixels) override {
    GreyImage image(width, height);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = algorithm::DisplayGrey(kind, pixels[i]);
    char prefix[8];
    // The running number makes a folder listing follow the order in which the maps arrive: 00_,
    // 01_ and so on.
    std::snprintf(prefix, sizeof prefix, "%02d_", count_++);
    WritePng(folder_ / (prefix + std::string(name) + ".png"), image);
  }
  int count() const { return count_; }

 private:
  std::filesystem::path folder_;
  int count_ = 0;
};

void DrawMinutia(ColourImage& picture, std::int32_t cx, std::int32_t cy, double angle, bool ending) {
  const std::uint8_t r = ending ? 230 : 20, g = ending ? 20 : 90, b = ending ? 20 : 230;
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      const int d2 = dx * dx + dy * dy;
      // Keeps offsets such as (3,0), (3,1) and (2,2), with squares 9, 10 and 8, which form a ring
      // and leave the minutia itself visible.
      if (d2 >= 6 && d2 <= 12) picture.Set(cx + dx, cy + dy, r, g, b);
    }
  }
  for (int step = 3; step <= 10; ++step) {
    picture.Set(cx + static_cast<std::int32_t>(std::lround(step * std::cos(angle))),
                cy + static_cast<std::int32_t>(std::lround(step * std::sin(angle))), r, g, b);
  }
}

}  // namespace

DumpSummary DumpExtraction(const GreyImage& image, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw ToolError("cannot create " + folder.string() + ": " + ec.message());
  // Declared before the extractor, which holds a pointer to it, so it outlives that use.
  PngFolderSink sink(folder);
  std::vector<std::uint8_t> templ(algorithm::kTemplateSize, 0);
  {
    algorithm::CFeatureExtractor extractor;
    extractor.SetSink(&sink);
    std::uint32_t length = 0;
    extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, templ.data(), &length,
                              static_cast<std::int32_t>(templ.size()));
  }
  DumpSummary summary;
  summary.maps = sink.count();
  algorithm::TemplateHeaderRecord header;
  std::vector<algorithm::MinutiaCandidate> minutiae(algorithm::kMaxTemplateMinutiae);
  ColourImage picture(image);
  // Zero means the template was parsed. Otherwise the count stays 0 and minutiae.png shows the
  // print without marks.
  if (algorithm::ParseTemplate(&header, minutiae.data(), minutiae.size(), templ.data(), templ.size()) == 0) {
    summary.minutiae = header.Count;
    for (int i = 0; i < header.Count; ++i) {
      const auto& m = minutiae[i];
      // A full turn is 128 steps, so a Direction of 32 gives pi / 2 and a tick towards larger y.
      const double angle = m.Direction * 2 * std::numbers::pi / 128;
      // Template coordinates are relative to the centre, hence the added half sizes.
      DrawMinutia(picture, header.HalfWidth + m.X, header.HalfHeight + m.Y, angle, m.Type == 1);
    }
  }
  WritePng(folder / "minutiae.png", picture);
  return summary;
}

}  // namespace vexa::tool
