// Image pre-processing: contrast stretch, box means, segmentation and normalisation.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/preprocess.h"

namespace vexa::algorithm {
namespace {

using Image = std::vector<std::uint8_t>;

TEST(StretchContrast, UniformImageIsScaledBy247Over215) {
  for (int v : {0, 40, 100, 200, 240}) {
    Image image(30 * 20, static_cast<std::uint8_t>(v));
    Image out(image.size(), 0);
    ASSERT_EQ(StretchContrast(30, 20, image.data(), out.data()), 0);
    // The division truncates: 40 becomes 9880 / 215 = 45. 240 would become 275 and is capped at
    // 247.
    const int expected = std::min(247, v * 247 / 215);
    for (std::uint8_t p : out) ASSERT_EQ(p, expected) << v;
  }
}

TEST(StretchContrast, RefusesImagesWithoutCellsAndWritesNothing) {
  // The output starts at 7 so that a write before the refusal would show. An image one pixel wide
  // or high contains no cell, whatever its other side.
  Image image(8, 9), out(8, 7);
  EXPECT_EQ(StretchContrast(1, 8, image.data(), out.data()), -1);
  EXPECT_EQ(StretchContrast(8, 1, image.data(), out.data()), -1);
  for (std::uint8_t p : out) EXPECT_EQ(p, 7);
}

TEST(StretchContrast, OddSizesUseTheNeighbouringCells) {
  // The last column and row belong to no cell; a dark stripe there must not break
  // the stretch, and the result stays within 0..247.
  const int w = 31, h = 17;
  Image image(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image[y * w + x] = static_cast<std::uint8_t>((x * 37 + y * 11) % 200 + 20);
  Image out(image.size());
  ASSERT_EQ(StretchContrast(w, h, image.data(), out.data()), 0);
  for (std::uint8_t p : out) EXPECT_LE(p, 247);
  // Source and destination may be the same buffer, so the stretch must not read back pixels it has
  // already replaced.
  Image inPlace = image;
  ASSERT_EQ(StretchContrast(w, h, inPlace.data(), inPlace.data()), 0);
  EXPECT_EQ(inPlace, out);
}

TEST(BoxMean, CornersDivideByTheClippedCount) {
  const int w = 12, h = 12;
  Image image(w * h);
  for (int i = 0; i < w * h; ++i) image[i] = static_cast<std::uint8_t>((i * 53) % 251);
  auto corner_mean = [&](int r) {
    int sum = 0;
    for (int y = 0; y <= r; ++y)
      for (int x = 0; x <= r; ++x) sum += image[y * w + x];
    // At the corner only (r + 1) x (r + 1) pixels of the window lie inside the image. For radius 5
    // that is 36 of 121, and dividing by 121 would make the corner far too dark.
    return sum / ((r + 1) * (r + 1));
  };
  for (int r : {1, 5}) {
    Image copy = image;
    BoxMean(w, h, copy.data(), r);
    EXPECT_EQ(copy[0], corner_mean(r)) << "radius " << r;  // 4 and 36 pixels
  }
}

TEST(CleanForegroundMask, SmallBlobsVanishLargeOnesStay) {
  const int w = 60, h = 60;
  // In these masks 0 is foreground and 1 is background. The blob is a centred square, well clear
  // of the border.
  auto blob_mask = [&](int side) {
    Image mask(w * h, 1);
    const int x0 = (w - side) / 2, y0 = (h - side) / 2;
    for (int y = y0; y < y0 + side; ++y)
      for (int x = x0; x < x0 + side; ++x) mask[y * w + x] = 0;
    return mask;
  };
  Image small = blob_mask(17);  // 289 foreground pixels: at most 312 in every window
  CleanForegroundMask(w, h, small.data());
  EXPECT_EQ(std::count(small.begin(), small.end(), 0), 0);

  Image large = blob_mask(30);
  CleanForegroundMask(w, h, large.data());
  // The large blob spans 15..44, so a 25 x 25 window around (30, 30), reaching from 18 to 42, lies
  // entirely inside it.
  EXPECT_EQ(large[30 * w + 30], 0);
  EXPECT_EQ(large[0], 1);  // background never becomes foreground
}

TEST(NormaliseLocalContrast, FlatForegroundPixelIsWhiteOnlyMoreThanTenAbove) {
  const int w = 21, h = 21;
  const struct { int bump, expected; } cases[] = {{11, 248}, {10, 8}};
  for (const auto& c : cases) {
    Image image(w * h, 100), mask(w * h, 0), out(w * h);
    // One pixel raised by 10 or 11 does not move the truncated window mean from 100. The
    // difference is then exactly the bump, and 10 is still not enough for white.
    image[10 * w + 10] = static_cast<std::uint8_t>(100 + c.bump);  // the window's mean deviation stays 0
    NormaliseLocalContrast(w, out.data(), image.data(), mask.data(), h);
    EXPECT_EQ(out[10 * w + 10], c.expected) << c.bump;
    EXPECT_EQ(out[0], 8);
  }
}

TEST(PreprocessImage, UniformImageIsAllBackground) {
  const ExtractionGeometry g = MakeExtractionGeometry(40, 36, 400);
  Image image(40 * 36, 128);
  // The mask has half the resolution of the padded frame, not of the image, so its size comes from
  // the geometry.
  Image fg(static_cast<size_t>(g.HalfWidth()) * g.HalfHeight(), 1);
  PreprocessImage(g, image.data(), fg.data());
  for (std::uint8_t p : image) ASSERT_EQ(p, 248);
  for (std::uint8_t m : fg) ASSERT_EQ(m, 1);
}

TEST(PreprocessImage, RidgeAreaIsForegroundAndOutputStaysInRange) {
  const int w = 96, h = 96;
  const ExtractionGeometry g = MakeExtractionGeometry(w, h, 400);
  Image image(w * h, 250);
  for (int y = 16; y < 80; ++y)
    for (int x = 16; x < 80; ++x) image[y * w + x] = (x / 4) % 2 == 0 ? 30 : 200;
  Image fg(static_cast<size_t>(g.HalfWidth()) * g.HalfHeight(), 1);
  PreprocessImage(g, image.data(), fg.data());
  for (std::uint8_t p : image) ASSERT_TRUE(p >= 8 && p <= 248);
  // Centre of the striped square, in half-resolution pixels of the padded frame.
  EXPECT_EQ(fg[(g.PadY / 2 + 24) * g.HalfWidth() + g.PadX / 2 + 24], 0);
  EXPECT_EQ(fg[(g.PadY / 2 + 2) * g.HalfWidth() + g.PadX / 2 + 2], 1);
  // The image itself has no padding, so it is indexed directly. Pixel (2, 2) lies outside the
  // square and must be white.
  EXPECT_EQ(image[2 * w + 2], 248);
}

}  // namespace
}  // namespace vexa::algorithm

#include "algorithm/extract/window_sum.h"

namespace vexa::algorithm {
namespace {

TEST(ExactDivider, MatchesIntegerDivisionOverTheRangesUsed) {
  // 625 is the pixel count of a 25 x 25 window, the largest divisor tested.
  const ExactDivider divide(625);
  for (std::int32_t count = 1; count <= 625; ++count) {
    const std::int32_t maxSum = static_cast<std::int32_t>((std::int64_t{1} << 32) / count - 1);
    // A rounding error would show first next to a multiple of the divisor: count - 1 must give 0
    // and count must give 1. 255 x count is the sum of a completely white window.
    for (std::int32_t sum : {0, 1, count - 1, count, count + 1, 255 * count, std::min(maxSum, 160000), maxSum})
      ASSERT_EQ(divide(sum, count), sum / count) << sum << "/" << count;
  }
  for (std::int32_t count = 1; count <= 255; ++count)
    for (std::int32_t n = -65535; n <= 65535; n += 7)
      ASSERT_EQ(divide.Truncated(n, count), n / count) << n << "/" << count;
}

// Every quotient the pre-processing takes through single precision: window means
// (sums up to 255 per pixel of windows up to 25 x 25) and the signed stretch and
// normalisation quotients (numerators up to 255 x 247, divisors up to 255).
TEST(FloatQuotient, EqualsIntegerDivisionOverTheRangesUsed) {
  for (std::int32_t count = 1; count <= 625; ++count)
    for (std::int32_t sum = 0; sum <= 255 * count; ++sum)
      ASSERT_EQ(FloatQuotient(sum, count), sum / count) << sum << "/" << count;
  for (std::int32_t count = 1; count <= 255; ++count)
    for (std::int32_t n = -255 * 247; n <= 255 * 247; ++n)
      ASSERT_EQ(FloatQuotient(n, count), n / count) << n << "/" << count;
}

// The row-at-a-time window sums are those of the pixel-at-a-time form.
TEST(ForEachWindowRow, EqualsForEachWindowSum) {
  struct Case {
    int w, h, r;
  };
  // Some windows are larger than the image, such as radius 5 on 3 x 2 pixels, so they are clipped
  // on opposite sides at once.
  const Case cases[] = {{1, 1, 1}, {3, 2, 5}, {13, 7, 5}, {40, 33, 1}, {60, 20, 7}, {30, 9, 12}, {50, 41, 16}};
  for (const auto& c : cases) {
    Image image(static_cast<size_t>(c.w) * c.h);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    std::vector<std::int32_t> sums(image.size()), counts(image.size());
    ForEachWindowSum(c.w, c.h, image.data(), c.r, [&](int x, int y, std::int32_t sum, std::int32_t count) {
      sums[static_cast<size_t>(y) * c.w + x] = sum;
      counts[static_cast<size_t>(y) * c.w + x] = count;
    });
    // The argument serves only to pass the sum type; its value is not used.
    auto check = [&](auto sumType) {
      using Sum = decltype(sumType);
      int rowsSeen = 0;
      ForEachWindowRow<Sum>(c.w, c.h, image.data(), c.r, [&](int y, const Sum* row, std::int32_t rows) {
        // Rows must arrive from top to bottom without gaps. A failed ASSERT leaves only this
        // lambda, so the row count is checked again after the call.
        ASSERT_EQ(y, rowsSeen++);
        for (int x = 0; x < c.w; ++x) {
          ASSERT_EQ(row[x], sums[static_cast<size_t>(y) * c.w + x])
              << c.w << "x" << c.h << " r" << c.r << " at " << x << "," << y;
          // The row form passes only the number of window rows; the columns depend on x. For 13 x
          // 7 pixels and radius 5, the first pixel has 6 x 6 = 36.
          ASSERT_EQ(rows * WindowColumns(x, c.w, c.r), counts[static_cast<size_t>(y) * c.w + x]);
        }
      });
      EXPECT_EQ(rowsSeen, c.h);
    };
    check(std::int32_t{});
    // Radius 7 gives at most 225 x 255 = 57375, which fits in 16 bits, while radius 12 gives
    // 159375 and is skipped. Unsigned intermediate values may wrap, because the final sum is
    // correct modulo 65536 and in range.
    if ((2 * c.r + 1) * (2 * c.r + 1) * 255 <= 0xFFFF) check(std::uint16_t{});  // 16-bit sums, wrapping inside
  }
}

}  // namespace
}  // namespace vexa::algorithm

namespace vexa::algorithm {
namespace {

TEST(BoxMean, EqualsTheWindowDefinitionEverywhere) {
  const struct { int w, h, r; } cases[] = {{1, 1, 1}, {2, 3, 1}, {13, 7, 5}, {40, 33, 1}, {40, 33, 5}, {9, 30, 12}};
  for (const auto& c : cases) {
    Image image(static_cast<size_t>(c.w) * c.h);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    // BoxMean overwrites its input, so the expected means are summed from the original image.
    Image fast = image;
    BoxMean(c.w, c.h, fast.data(), c.r);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        int sum = 0, n = 0;
        // The bounds are clipped to the image on each side, so n counts only real pixels and is at
        // least 1, even for the 1 x 1 image.
        for (int j = std::max(0, y - c.r); j <= std::min(c.h - 1, y + c.r); ++j)
          for (int i = std::max(0, x - c.r); i <= std::min(c.w - 1, x + c.r); ++i) sum += image[j * c.w + i], ++n;
        ASSERT_EQ(fast[y * c.w + x], sum / n) << c.w << "x" << c.h << " r" << c.r << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace vexa::algorithm
