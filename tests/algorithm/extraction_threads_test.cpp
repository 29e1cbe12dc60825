// Every FVC2002 B print extracted on one thread and on many: the result, the template
// bytes, every intermediate map, the core and the quality score of each print are the
// pinned ones, however many extractions run at once. When a change to a stage is
// intended, the failure message gives the table as it now stands.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/quality/quality_estimator.h"
#include "support/grey_tiff.h"
#include "support/map_crcs.h"
#include "support/shared_data.h"

namespace vexa::algorithm {
namespace {

using test::Crc32;
using test::CrcSink;

struct PrintDigest {
  std::string image;  // "DB1_B/101_1.tif"
  std::int32_t result = 0;
  std::uint32_t templateCrc = 0;  // the whole 1024-byte output buffer, filled with 0xAA before
  std::uint32_t mapsCrc = 0;      // CRC-32 of the "name=CRC;" list of every map, by name
  std::int32_t coreX = 0, coreY = 0, coreDirection = 0;
  std::int32_t quality = 0;

  bool operator==(const PrintDigest&) const = default;
};

const PrintDigest kGoldenPrints[] = {
#include "extraction_golden_prints.inc"
};

struct Print {
  std::string name;
  test::GreyImage image;
};

std::vector<Print> AllPrints() {
  std::vector<Print> prints;
  for (const char* db : {"DB1_B", "DB3_B"})
    for (const auto& file : test::TiffFiles(test::SharedPath(std::string("data/fvc2002/") + db)))
      prints.push_back({std::string(db) + "/" + file.filename().string(), test::ReadGreyTiff(file)});
  return prints;
}

std::uint32_t MapsCrc(const CrcSink& sink) {
  std::string list;
  for (const auto& [name, crc] : sink.crcs) {
    char entry[96];
    std::snprintf(entry, sizeof entry, "%s=%08X;", name.c_str(), crc);
    list += entry;
  }
  return Crc32(reinterpret_cast<const std::uint8_t*>(list.data()), list.size());
}

// The digest of one print; maps and core only when a sink is given. The LP path runs
// beside each extraction and must leave its buffers alone.
PrintDigest Digest(const CFeatureExtractor& extractor, const Print& print, const CrcSink* sink) {
  const test::GreyImage& image = print.image;
  std::vector<std::uint8_t> out(1024, 0xAA);
  std::uint32_t length = 0;
  PrintDigest d;
  d.image = print.name;
  d.result = extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400);
  d.templateCrc = Crc32(out.data(), out.size());
  if (sink != nullptr) {
    d.mapsCrc = MapsCrc(*sink);
    d.coreX = sink->points.CoreX;
    d.coreY = sink->points.CoreY;
    d.coreDirection = sink->points.CoreDirection;
  }
  d.quality =
      EstimateImageQuality(image.width, image.height, image.pixels.data(), image.pixels.size(), out.data(), 400);
  std::vector<std::uint8_t> lp(1024, 0x55);
  std::uint32_t lpLength = 7;
  EXPECT_EQ(extractor.ExtractFeaturesLP(image.pixels.data(), image.width, image.height, lp.data(), &lpLength), -1);
  EXPECT_EQ(lp, std::vector<std::uint8_t>(1024, 0x55));
  EXPECT_EQ(lpLength, 7u);
  return d;
}

// Calls work(i) for every print on `threads` threads, each taking the next print not
// yet taken.
template <typename Work>
void OnThreads(size_t count, int threads, Work work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    });
  for (auto& thread : pool) thread.join();
}

// Every print on `threads` threads, each print with an extractor and a sink of its own.
std::vector<PrintDigest> DigestAll(const std::vector<Print>& prints, int threads) {
  std::vector<PrintDigest> digests(prints.size());
  OnThreads(prints.size(), threads, [&](size_t i) {
    CFeatureExtractor extractor;
    CrcSink sink;
    extractor.SetSink(&sink);
    digests[i] = Digest(extractor, prints[i], &sink);
  });
  return digests;
}

std::string Table(const std::vector<PrintDigest>& digests) {
  std::string table;
  for (const PrintDigest& d : digests) {
    char line[160];
    std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%08Xu, 0x%08Xu, %d, %d, %d, %d},\n", d.image.c_str(), d.result,
                  d.templateCrc, d.mapsCrc, d.coreX, d.coreY, d.coreDirection, d.quality);
    table += line;
  }
  return table;
}

// All 160 prints on `threads` threads against the golden table.
void ExpectGoldenDigestsOn(int threads) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B");
  const std::vector<Print> prints = AllPrints();
  ASSERT_EQ(prints.size(), 160u);
  const std::vector<PrintDigest> golden(std::begin(kGoldenPrints), std::end(kGoldenPrints));
  const std::vector<PrintDigest> digests = DigestAll(prints, threads);
  EXPECT_EQ(digests, golden) << threads << " threads; now:\n" << Table(digests);
}

// Two tests rather than one loop, so that a sanitizer run can keep the many-thread pass
// and leave out the slow one-thread pass.
TEST(ExtractionThreads, EveryFvcPrintMatchesItsGoldenDigestOnOneThread) { ExpectGoldenDigestsOn(1); }
TEST(ExtractionThreads, EveryFvcPrintMatchesItsGoldenDigestOnSixteenThreads) { ExpectGoldenDigestsOn(16); }

// As one FIR engine's extractor serves every thread that uses its instance.
TEST(ExtractionThreads, OneExtractorServesManyThreadsAtOnce) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B");
  const std::vector<Print> prints = AllPrints();
  ASSERT_EQ(prints.size(), std::size(kGoldenPrints));
  const CFeatureExtractor shared;
  std::vector<PrintDigest> digests(prints.size());
  OnThreads(prints.size(), 16, [&](size_t i) { digests[i] = Digest(shared, prints[i], nullptr); });
  for (size_t i = 0; i < prints.size(); ++i) {
    const PrintDigest& golden = kGoldenPrints[i];
    EXPECT_EQ(digests[i].image, golden.image);
    EXPECT_EQ(digests[i].result, golden.result) << golden.image;
    EXPECT_EQ(digests[i].templateCrc, golden.templateCrc) << golden.image;
    EXPECT_EQ(digests[i].quality, golden.quality) << golden.image;
  }
}

}  // namespace
}  // namespace vexa::algorithm
