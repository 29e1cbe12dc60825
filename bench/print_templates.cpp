#include "print_templates.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/templates/standard_records.h"
#include "support/grey_tiff.h"

namespace vexa::bench {
namespace {

constexpr std::size_t kTemplateBuffer = 1024;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Extract(const std::filesystem::path& image) {
  const test::GreyImage grey = test::ReadGreyTiff(image);
  if (grey.empty()) return {};
  algorithm::CFeatureExtractor extractor;
  std::vector<std::uint8_t> templ(kTemplateBuffer, 0);
  std::uint32_t length = 0;
  if (extractor.ExtractFeatures(grey.pixels.data(), 0, grey.width, grey.height, templ.data(), &length, 400) != 0)
    return {};
  templ.resize(400);
  return templ;
}

std::vector<std::uint8_t> ReadIso(const std::filesystem::path& record) {
  const std::vector<std::uint8_t> bytes = ReadFile(record);
  if (bytes.empty()) return {};
  std::vector<std::uint8_t> templ(kTemplateBuffer, 0);
  // The records hold one view of one finger; take whichever finger position it names.
  for (std::int32_t finger = 0; finger <= 10; ++finger) {
    if (algorithm::ReadStandardRecord(algorithm::RecordStandard::Iso, 0, finger, bytes.data(), bytes.size(),
                                      templ.data(), templ.size(), 400) == 0) {
      templ.resize(400);
      return templ;
    }
  }
  return {};
}

}  // namespace

std::filesystem::path SharedDir() {
  // A variable that is set but empty still wins over the build's setting and gives an empty path.
  if (const char* env = std::getenv("VEXA_SHARED_DIR")) return env;
  return VEXA_SHARED_DIR;
}

const char* SourceName(TemplateSource source) {
  return source == TemplateSource::Extracted ? "extracted" : "ISO records";
}

std::vector<PrintTemplate> LoadPrintTemplates(const std::string& set, TemplateSource source) {
  std::vector<PrintTemplate> out;
  const std::filesystem::path images = SharedDir() / "data/fvc2002" / set;
  const std::filesystem::path records = SharedDir() / "data/iso-ansi" / set;
  if (!std::filesystem::exists(source == TemplateSource::Extracted ? images : records)) return out;
  for (int finger = 101; finger <= 110; ++finger) {
    for (int impression = 1; impression <= 8; ++impression) {
      const std::string name = std::to_string(finger) + "_" + std::to_string(impression);
      PrintTemplate t;
      t.Finger = finger;
      t.Impression = impression;
      t.Bytes =
          source == TemplateSource::Extracted ? Extract(images / (name + ".tif")) : ReadIso(records / (name + ".ist"));
      out.push_back(std::move(t));
    }
  }
  return out;
}

}  // namespace vexa::bench
