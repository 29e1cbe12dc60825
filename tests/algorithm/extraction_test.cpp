// The extraction driver and its adapter: geometry, result codes, refused sizes,
// determinism across threads, the debug sink and real fingerprints.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/extract_minutiae.h"
#include "algorithm/extract/extraction_state.h"
#include "algorithm/extract/feature_extractor.h"
#include "algorithm/synthetic_ridges.h"
#include "algorithm/templates/minutiae_template.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Larger than the biggest template size tested, so the byte just after a template can be checked
// for overwriting.
constexpr size_t kBuffer = 1024;  // what the library's own callers pass

TEST(ExtractionGeometry, PaddingAndBlocks) {
  // The padded side is a multiple of 8 that leaves 9 to 16 extra pixels, and the leading margin
  // takes half of them, rounded down. For 301 that is 312 with 11 extra, 5 in front and 6 behind;
  // 304 is already a multiple of 8 and still grows by 16. Blocks are 8 pixels wide.
  const struct {
    int side, pad, padded, blocks;
  } cases[] = {{300, 6, 312, 39}, {301, 5, 312, 39}, {304, 8, 320, 40},   {388, 6, 400, 50},
               {16, 8, 32, 4},    {15, 4, 24, 3},    {1031, 4, 1040, 130}};
  for (const auto& c : cases) {
    const ExtractionGeometry g = MakeExtractionGeometry(c.side, c.side, 400);
    EXPECT_EQ(g.PadX, c.pad) << c.side;
    EXPECT_EQ(g.PaddedWidth, c.padded) << c.side;
    EXPECT_EQ(g.BlockColumns, c.blocks) << c.side;
    // Holds exactly when the geometry keeps the original width next to the padded one.
    EXPECT_EQ(g.PaddedWidth - g.Width - g.PadX, g.PaddedWidth - c.side - c.pad);
    EXPECT_EQ(g.PaddedHeight, g.PaddedWidth);
  }
  // Sizes 256, 400 and 600 have layouts of their own here; the other values tried fall back to 400
  // bytes and 80 minutiae.
  const struct {
    int size, templateSize, limit;
  } sizes[] = {{256, 256, 62}, {400, 400, 80}, {600, 600, 128}, {1024, 400, 80}, {0, 400, 80}};
  for (const auto& s : sizes) {
    const ExtractionGeometry g = MakeExtractionGeometry(100, 100, s.size);
    EXPECT_EQ(g.TemplateSize, s.templateSize) << s.size;
    EXPECT_EQ(g.MinutiaeLimit, s.limit) << s.size;
  }
}

TEST(CopyToPaddedFrame, FramesTheImageWithWhite) {
  // Unequal sides make a swap of rows and columns visible. The frame becomes 32 x 24 with 7 pixels
  // in front and 8 behind in both directions.
  const ExtractionGeometry g = MakeExtractionGeometry(17, 9, 400);
  Bytes image(17 * 9);
  // The 153 pixels get distinct values from 0 to 152, so none can pass for the white border and a
  // shifted row is noticed.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 200);
  // Zero and not white, so the border passes only if the call really writes it.
  Bytes frame(static_cast<size_t>(g.PaddedWidth) * g.PaddedHeight, 0);
  EXPECT_EQ(CopyToPaddedFrame(g, image.data(), frame.data()), 0);
  for (int y = 0; y < g.PaddedHeight; ++y)
    for (int x = 0; x < g.PaddedWidth; ++x) {
      const bool inside = x >= g.PadX && x < g.PadX + 17 && y >= g.PadY && y < g.PadY + 9;
      const std::uint8_t expected = inside ? image[(y - g.PadY) * 17 + (x - g.PadX)] : 255;
      ASSERT_EQ(frame[y * g.PaddedWidth + x], expected) << x << "," << y;
    }
}

TEST(QuantizeBlockDirections, SectorsOnlyWhileAGeometryIsSet) {
  // A fresh state has no geometry, and quantizing must then leave the codes alone. The same call
  // converts them once InitExtractionGeometry has run.
  ExtractionState state;
  Bytes blocks = {0, 7, 8, 22, 60, 112, 113, 120, 121, 128, 188, 255};
  const Bytes sectors = {0, 0, 1, 1, 4, 7, 0, 0, 8, 8, 8, 8};
  Bytes untouched = blocks;
  QuantizeBlockDirections(state, untouched.data(), 12, 1);
  EXPECT_EQ(untouched, blocks);
  InitExtractionGeometry(state, 100, 100, 400);
  QuantizeBlockDirections(state, blocks.data(), 12, 1);
  EXPECT_EQ(blocks, sectors);
  ResetExtractionParameters(state);
  // Sector numbers are themselves valid codes: quantizing them again would turn 4 into 0 and 8
  // into 1, so an unchanged array proves the reset took the geometry away.
  Bytes again = sectors;
  QuantizeBlockDirections(state, again.data(), 12, 1);
  EXPECT_EQ(again, sectors);
}

TEST(ExtractMinutiae, ResultCodesBeforeAnyStage) {
  ExtractionState state;
  // The 0xAA fill separates three outcomes: bytes left alone, bytes cleared to zero and bytes
  // after the template.
  Bytes image(200 * 200, 128), out(kBuffer, 0xAA);
  EXPECT_EQ(ExtractMinutiae(state, nullptr, out.data(), nullptr), -1);
  EXPECT_EQ(out[0], 0xAA);  // nothing written
  EXPECT_EQ(ExtractMinutiae(state, image.data(), nullptr, nullptr), -1);

  // A state no parameters were ever set on, then one whose geometry was reset.
  std::uint32_t length = 7;
  // Geometry alone is not enough to extract, but it fixes the template size, so the 400 bytes are
  // cleared before the error is returned.
  InitExtractionGeometry(state, 200, 200, 400);
  EXPECT_EQ(ExtractMinutiae(state, image.data(), out.data(), &length), kExtractNoParameters);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 400, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(out[400], 0xAA);
  SetExtractionParameters(state, 200, 200, 400);
  // The reset removes the geometry but the parameters still count as set, which is why the code
  // differs from the one above.
  ResetExtractionParameters(state);
  // Refilled, because the previous call has already zeroed the template and would hide a missing
  // clear.
  std::fill(out.begin(), out.end(), 0xAA);
  EXPECT_EQ(ExtractMinutiae(state, image.data(), out.data(), &length), kExtractNoGeometry);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 400, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(out[400], 0xAA);
  // Neither failure may store a length.
  EXPECT_EQ(length, 7u);
}

// Extracts with a fresh extractor; returns the result and the template bytes.
std::pair<std::int32_t, Bytes> Extract(const Bytes& image, int width, int height, std::int32_t templateSize = 400,
                                       std::uint32_t* length = nullptr) {
  CFeatureExtractor extractor;
  // Callers rely on this fill to see which bytes the extraction wrote.
  Bytes out(kBuffer, 0xAA);
  const std::int32_t r = extractor.ExtractFeatures(image.data(), 0, width, height, out.data(), length, templateSize);
  return {r, out};
}

// Covers the first size bytes only; callers check the byte after them separately.
bool ZeroTemplate(const Bytes& out, size_t size) {
  return std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size),
                     [](std::uint8_t b) { return b == 0; });
}

TEST(ExtractFeatures, UnusableImagesGiveMinusOneAndNoMinutiae) {
  // Plain images run through every stage and find nothing.
  for (std::uint8_t grey : {std::uint8_t{255}, std::uint8_t{0}, std::uint8_t{128}}) {
    // The size is acceptable, so failure comes from finding no ridges. Only the count is checked,
    // not a fully zeroed template.
    const auto [r, out] = Extract(Bytes(300 * 300, grey), 300, 300);
    EXPECT_EQ(r, -1) << int(grey);
    EXPECT_EQ(out[kOffsetCount], 0) << int(grey);
  }
}

TEST(ExtractFeatures, SizesThePipelineCannotHoldAreRefusedWithAZeroedTemplate) {
  // A side must be at least 16 and at most 1031: 15 and 1032 fail here, while 16 and 1031 are
  // accepted by the shapes test below.
  const struct {
    int width, height;
  } cases[] = {{0, 0},     {1, 1},     {7, 7},    {8, 8},    {15, 15}, {15, 300},   {300, 15},
               {1032, 40}, {40, 1032}, {-5, 100}, {100, -5}, {3, 500}, {1 << 30, 1}};
  for (const auto& c : cases) {
    // Far smaller than 1032 x 40 would need, so a stage that started anyway would read past the
    // end and be caught by a memory checker.
    const Bytes image(4096, 0);  // never read: refused before any stage
    std::uint32_t length = 12345;
    const auto [r, out] = Extract(image, c.width, c.height, 400, &length);
    EXPECT_EQ(r, -1) << c.width << "x" << c.height;
    // A refused size still clears the template, unlike an absent buffer, which leaves the output
    // alone.
    EXPECT_TRUE(ZeroTemplate(out, 400)) << c.width << "x" << c.height;
    EXPECT_EQ(out[400], 0xAA);
    EXPECT_EQ(length, 12345u);
  }
}

TEST(ExtractFeatures, AbsentBuffersAndTheLpPath) {
  CFeatureExtractor extractor;
  Bytes image(300 * 300, 128), out(kBuffer, 0xAA);
  std::uint32_t length = 99;
  EXPECT_EQ(extractor.ExtractFeatures(nullptr, 0, 300, 300, out.data(), &length, 400), -1);
  EXPECT_EQ(extractor.ExtractFeatures(image.data(), 0, 300, 300, nullptr, &length, 400), -1);
  // This entry point fails even with valid buffers, and it must not touch the output or the
  // length.
  EXPECT_EQ(extractor.ExtractFeaturesLP(image.data(), 300, 300, out.data(), &length), -1);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(length, 99u);
}

// A synthetic print: curved ridges inside an ellipse on white.
Bytes SyntheticPrint(int width, int height, double period, double bend) {
  Bytes image(static_cast<size_t>(width) * height, 255);
  const double cx = width / 2.0, cy = height / 2.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double nx = (x - cx) / (0.42 * width), ny = (y - cy) / (0.45 * height);
      if (nx * nx + ny * ny > 1.0) continue;
      // Ridges are lines of equal value, so they curve as parabolas. With width 300 and bend 0.6,
      // a ridge 100 pixels from the centre column lies 0.6 * 10000 / 300 = 20 pixels higher than
      // in the middle.
      const double across = y + bend * (x - cx) * (x - cx) / width;
      const double c = std::cos(2.0 * 3.14159265358979 * across / period);
      image[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(127.5 + 110.0 * c);
    }
  return image;
}

TEST(ExtractFeatures, OddShapesAndEveryTemplateSizeStayInBounds) {
  // Under the sanitizers this walks every stage over frames of odd and extreme shapes.
  const struct {
    // Includes the smallest and largest accepted sides, 16 and 1031, besides odd ones, since
    // padding depends on the remainder modulo 8.
    int width, height;
  } shapes[] = {{17, 16}, {16, 301}, {129, 131}, {300, 301}, {301, 300}, {1031, 40}, {33, 1031}, {257, 99}};
  for (const auto& s : shapes) {
    const Bytes image = SyntheticPrint(s.width, s.height, 9.0, 0.6);
    for (std::int32_t size : {0, 256, 400, 600, 1000}) {
      std::uint32_t length = 0;
      const auto [r, out] = Extract(image, s.width, s.height, size, &length);
      // Very narrow shapes may hold too little print, so failure is allowed, provided that the
      // count is then zero.
      if (r == 0) {
        EXPECT_EQ(CheckMinutiaeTemplate(std::max<size_t>(400, size), out.data()), 0);
        // Byte 13 holds the minutiae count; with 20 minutiae the reported length is 160.
        EXPECT_EQ(length, 4u * out[13] + 80);
      } else {
        EXPECT_EQ(out[kOffsetCount], 0) << s.width << "x" << s.height;
      }
      // Sizes 0 and 256 are checked at byte 400 because the output may still take up 400 bytes
      // there.
      EXPECT_EQ(out[std::max<size_t>(400, size)], 0xAA) << "nothing beyond the template";
    }
  }
}

TEST(ExtractFeatures, SameImageSameBytesAcrossThreads) {
  // Two real prints of each size and a synthetic one, so that the geometry changes
  // from one extraction to the next.
  VEXA_REQUIRE_SHARED("data/fvc2002");
  std::vector<std::pair<int, int>> sizes;
  std::vector<Bytes> images;
  for (const char* file : {"DB1_B/101_1.tif", "DB3_B/102_3.tif", "DB1_B/105_6.tif", "DB3_B/109_2.tif"}) {
    test::GreyImage print = test::ReadGreyTiff(test::SharedPath(std::string("data/fvc2002/") + file));
    ASSERT_FALSE(print.empty()) << file;
    sizes.emplace_back(print.width, print.height);
    images.push_back(std::move(print.pixels));
  }
  sizes.emplace_back(301, 299);
  images.push_back(SyntheticPrint(301, 299, 9.0, 0.4));
  // The baseline comes from a fresh extractor for each image, while the threads below reuse
  // theirs, so state carried over from one image to the next would show as a difference.
  std::vector<Bytes> expected;
  for (size_t i = 0; i < images.size(); ++i)
    expected.push_back(Extract(images[i], sizes[i].first, sizes[i].second).second);
  // The bound leaves out the last image, the synthetic one: its bytes must repeat, but it need not
  // yield a valid template.
  for (size_t i = 0; i + 1 < images.size(); ++i) EXPECT_EQ(CheckMinutiaeTemplate(400, expected[i].data()), 0) << i;
  for (size_t i = 0; i < images.size(); ++i)
    EXPECT_EQ(Extract(images[i], sizes[i].first, sizes[i].second).second, expected[i]) << "repeat " << i;

  constexpr int kThreads = 8, kRounds = 3;
  // Sized before the threads start, so each thread appends only to its own element and no lock is
  // needed.
  std::vector<std::vector<Bytes>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      CFeatureExtractor extractor;  // one per thread, as one per FIR engine
      for (int round = 0; round < kRounds; ++round)
        for (size_t k = 0; k < images.size(); ++k) {
          // Thread t begins at image t, so different geometries are being processed at the same
          // moment.
          const size_t i = (k + t) % images.size();
          Bytes out(kBuffer, 0xAA);
          extractor.ExtractFeatures(images[i].data(), 0, sizes[i].first, sizes[i].second, out.data(), nullptr, 400);
          got[t].push_back(out);
        }
    });
  // Results are read only after the join, which also keeps the assertions on the main thread.
  for (auto& th : threads) th.join();
  // Undoes the rotation: with five images, result 7 of thread 3 is position 2 of its second round,
  // so image (2 + 3) % 5 = 0.
  for (int t = 0; t < kThreads; ++t)
    for (size_t n = 0; n < got[t].size(); ++n) EXPECT_EQ(got[t][n], expected[(n % images.size() + t) % images.size()]);
}

TEST(CFeatureExtractor, DestroyingAnotherExtractorDoesNotFailARunningExtraction) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B/101_1.tif");
  const test::GreyImage print = test::ReadGreyTiff(test::SharedPath("data/fvc2002/DB3_B/101_1.tif"));
  ASSERT_EQ(print.width, 300);
  ASSERT_EQ(print.height, 300);
  const Bytes& image = print.pixels;
  const Bytes expected = Extract(image, 300, 300).second;
  // The fatal checks come before the second thread starts: returning early with an unjoined
  // std::thread would terminate the program.
  ASSERT_EQ(CheckMinutiaeTemplate(400, expected.data()), 0);
  std::atomic<bool> done{false};
  // Keeps constructing and destroying extractors during the runs below, so shared state released
  // by a destructor would disturb them.
  std::thread churn([&] {
    while (!done.load()) CFeatureExtractor shortLived;  // created and destroyed at once
  });
  CFeatureExtractor extractor;
  for (int i = 0; i < 20; ++i) {
    Bytes out(kBuffer, 0xAA);
    // Must stay non-fatal, so that the loop always reaches the store and the join.
    EXPECT_EQ(extractor.ExtractFeatures(image.data(), 0, 300, 300, out.data(), nullptr, 400), 0) << i;
    EXPECT_EQ(out, expected) << i;
  }
  done.store(true);
  churn.join();
}

class RecordingSink : public ExtractionSink {
 public:
  void OnMap(std::string_view name, MapKind, std::int32_t width, std::int32_t height,
             const std::uint8_t* pixels) override {
    // Keyed by name, so a map reported twice keeps its later size.
    sizes[std::string(name)] = {width, height};
    EXPECT_NE(pixels, nullptr);
  }
  std::map<std::string, std::pair<int, int>> sizes;
};

TEST(ExtractionSink, RecordsEveryMapOnlyWhileInstalled) {
  const Bytes image = SyntheticPrint(300, 300, 9.0, 0.5);
  // Declared before the extractor that points to it, so it outlives that extractor.
  RecordingSink sink;
  CFeatureExtractor observed;
  observed.SetSink(&sink);
  Bytes withSink(kBuffer, 0xAA);
  observed.ExtractFeatures(image.data(), 0, 300, 300, withSink.data(), nullptr, 400);
  const ExtractionGeometry g = MakeExtractionGeometry(300, 300, 400);
  // The input and the preprocessed image have the original size, later maps the padded one: 300
  // grows to 312, giving half-resolution maps of 156 and 39 blocks. Looking up an absent name
  // yields (0, 0) and fails the comparison.
  EXPECT_EQ(sink.sizes["input"], std::make_pair(300, 300));
  EXPECT_EQ(sink.sizes["preprocessed"], std::make_pair(300, 300));
  EXPECT_EQ(sink.sizes["foreground_mask"], std::make_pair(g.HalfWidth(), g.HalfHeight()));
  EXPECT_EQ(sink.sizes["orientation_2"], std::make_pair(g.HalfWidth(), g.HalfHeight()));
  EXPECT_EQ(sink.sizes["block_sectors"], std::make_pair(g.BlockColumns, g.BlockRows));
  EXPECT_EQ(sink.sizes["ridge_period"], std::make_pair(g.BlockColumns, g.BlockRows));
  EXPECT_EQ(sink.sizes["skeleton"], std::make_pair(g.PaddedWidth, g.PaddedHeight));
  // Taken before the clear, because the two runs that follow must leave the sink empty.
  const size_t recorded = sink.sizes.size();
  sink.sizes.clear();
  Extract(image, 300, 300);  // another extractor: not observed
  observed.SetSink(nullptr);
  Bytes without(kBuffer, 0xAA);
  // The same extractor runs again on the same image with the sink removed, so the sink is the only
  // difference between the two outputs.
  observed.ExtractFeatures(image.data(), 0, 300, 300, without.data(), nullptr, 400);
  EXPECT_TRUE(sink.sizes.empty());
  EXPECT_GE(recorded, 15u);
  EXPECT_EQ(withSink, without);  // observing changes nothing
}

}  // namespace
}  // namespace vexa::algorithm

namespace vexa::algorithm {
namespace {

TEST(ExtractFeatures, EveryFvcImageGivesAValidTemplate) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B");
  VEXA_REQUIRE_SHARED("data/fvc2002/DB3_B");
  // One extractor serves all 160 images, so it also has to cope with the change of image size
  // between the databases.
  CFeatureExtractor extractor;
  for (const char* db : {"DB1_B", "DB3_B"}) {
    const auto files = test::TiffFiles(test::SharedPath(std::string("data/fvc2002/") + db));
    ASSERT_EQ(files.size(), 80u) << db;
    for (const auto& file : files) {
      const test::GreyImage image = test::ReadGreyTiff(file);
      ASSERT_FALSE(image.empty()) << file;
      Bytes out(kBuffer, 0xAA);
      std::uint32_t length = 0;
      ASSERT_EQ(extractor.ExtractFeatures(image.pixels.data(), 0, image.width, image.height, out.data(), &length, 400),
                0)
          << file;
      const int count = out[kOffsetCount];
      EXPECT_EQ(CheckMinutiaeTemplate(400, out.data()), 0) << file;
      EXPECT_EQ(length, 4u * count + 80) << file;
      // A real print of this size carries a few dozen minutiae.
      EXPECT_GE(count, 12) << file;
      EXPECT_LE(count, 80) << file;
      // Half of the original width, not of the padded frame.
      EXPECT_EQ(ReadU16(out.data() + kOffsetHalfWidth), image.width / 2);
      EXPECT_EQ(out[kOffsetLimit], 80);
    }
  }
}

TEST(ExtractFeatures, TemplateSizeSelectsLayoutOnARealPrint) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  const test::GreyImage image = test::ReadGreyTiff(test::SharedPath("data/fvc2002/DB1_B/101_1.tif"));
  // Only 600 changes the limit at this level. Size 256, which gives 62 in MakeExtractionGeometry,
  // comes out with 80 here.
  const struct {
    std::int32_t size;
    std::uint8_t limit;
  } cases[] = {{0, 80}, {1, 80}, {256, 80}, {400, 80}, {600, 128}, {1024, 80}};
  for (const auto& c : cases) {
    const auto [r, out] = Extract(image.pixels, image.width, image.height, c.size);
    EXPECT_EQ(r, 0) << c.size;
    EXPECT_EQ(out[kOffsetLimit], c.limit) << c.size;
  }
}

}  // namespace
}  // namespace vexa::algorithm

namespace vexa::algorithm {
namespace {

// A ridge of horizontal parallel ridges broken off at a planted place.
struct PlantedBreak {
  int ridgeRow;  // the centre row of the ridge that is broken
  int column;    // where it stops
  bool toRight;  // the ridge is removed to the right of the column (else to the left)
};

Bytes PrintWithBreaks(int size, double period, const std::vector<PlantedBreak>& breaks) {
  Bytes image(static_cast<size_t>(size) * size, 255);
  const double centre = size / 2.0, radius = 0.44 * size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x - centre, dy = y - centre;
      if (dx * dx + dy * dy > radius * radius) continue;
      // Ridges are darkest where y is a multiple of the period, so a planted ridgeRow has to be
      // such a multiple to hit the centre of a ridge.
      int v = static_cast<int>(std::lround(127.5 - 110.0 * std::cos(2.0 * 3.14159265358979 * y / period)));
      // Raises the five rows around the ridge centre to at least 235, about the grey of a valley,
      // and the maximum keeps brighter pixels as they are.
      for (const PlantedBreak& b : breaks)
        if (std::abs(y - b.ridgeRow) < 3 && (b.toRight ? x > b.column : x < b.column)) v = std::max(v, 235);
      image[static_cast<size_t>(y) * size + x] = static_cast<std::uint8_t>(v);
    }
  return image;
}

TEST(ExtractFeatures, FindsPlantedRidgeBreaksAndNothingElse) {
  const int size = 320;
  // With a period of 9 the rows are ridges 18, 13 and 23, far enough apart that no minutia can
  // match two breaks.
  const std::vector<PlantedBreak> breaks = {{162, 160, true}, {117, 120, false}, {207, 200, true}};
  const auto [r, out] = Extract(PrintWithBreaks(size, 9.0, breaks), size, size);
  ASSERT_EQ(r, 0);
  // An exact count means that ridge ends at the rim of the disc must not be reported; it also has
  // to hold before the records are read.
  ASSERT_EQ(out[kOffsetCount], breaks.size());
  std::vector<bool> seen(breaks.size(), false);
  for (size_t i = 0; i < breaks.size(); ++i) {
    // Minutia records start at byte 32 and take four bytes each.
    const MinutiaCandidate m = DecodeMinutia(&out[32 + 4 * i]);
    for (size_t k = 0; k < breaks.size(); ++k) {
      // Template coordinates are relative to the image centre: column 120 and row 117 become (-40,
      // -43).
      const int ex = breaks[k].column - size / 2, ey = breaks[k].ridgeRow - size / 2;
      if (std::abs(m.X - ex) > 3 || std::abs(m.Y - ey) > 3) continue;
      seen[k] = true;
      // The minutia points into the gap the broken ridge leaves.
      const int expected = breaks[k].toRight ? 0 : 64;
      // Directions have 128 steps to a turn, 0 to the right and 64 to the left. The fold below
      // makes 126 against 0 a distance of 2.
      const int d = std::abs(m.Direction - expected);
      EXPECT_LE(std::min(d, 128 - d), 4) << k;
    }
  }
  for (size_t k = 0; k < breaks.size(); ++k) EXPECT_TRUE(seen[k]) << "planted break " << k;
}

}  // namespace
}  // namespace vexa::algorithm
