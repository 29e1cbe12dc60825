/*
 * Tests the smoothing of a grey image along local ridge directions. The kernel tables are pinned
 * first, by checksum, by optional reference files and by rows listed in full. Both smoothing
 * passes are then compared pixel by pixel with ReferencePixel, a slow version that reads the same
 * tables. An error in a table would therefore go unnoticed in that comparison, and only the table
 * tests and the worked edge cases can reveal it.
 */
#include "algorithm/extract/oriented_smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "reference_tables.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the rows in order and at full length, not cut at TapCount, so the checksum also pins
// entries beyond the used taps.
template <typename Table>
std::vector<std::int32_t> Flatten(const Table& rows) {
  std::vector<std::int32_t> v;
  for (const auto& row : rows) v.insert(v.end(), row.begin(), row.end());
  return v;
}

TEST(SmoothingKernels, MatchTheReferenceReadingAndArePinned) {
  const OrientedSmoothingKernels& k = SmoothingKernels();
  const std::vector<std::int32_t> centre(k.CentreWeight.begin(), k.CentreWeight.end());
  const std::vector<std::int32_t> count(k.TapCount.begin(), k.TapCount.end());
  struct Table {
    const char* file;
    std::vector<std::int32_t> values;
    std::uint32_t crc;
  } tables[] = {
      {"OrientedSmoothingKernels_CentreWeight.csv", centre, 0x77A89886u},
      {"OrientedSmoothingKernels_TapCount.csv", count, 0xFDDEDD20u},
      {"OrientedSmoothingKernels_TapDy.csv", Flatten(k.TapDy), 0x8615F01Cu},
      {"OrientedSmoothingKernels_TapDx.csv", Flatten(k.TapDx), 0x09531546u},
      {"OrientedSmoothingKernels_TapWeight.csv", Flatten(k.TapWeight), 0x0D240AA0u},
  };
  for (const Table& t : tables) {
    EXPECT_EQ(test::Crc32OfInts(t.values), t.crc) << t.file;
    const auto reference = test::ReadReferenceCsv(t.file);
    // The comparison runs only when the reference file yields values; the checksum above is tested
    // either way.
    if (!reference.empty()) {
      EXPECT_EQ(t.values, reference) << t.file;
    }
  }
  for (int c = 0; c < kSmoothingCodes; ++c) {
    std::int32_t total = k.CentreWeight[c];
    for (int i = 0; i < k.TapCount[c]; ++i) {
      // A tap stands for two opposite pixels, so its weight counts twice. Code 0 gives 10201 + 2 x
      // 5 x 10201 = 112211, and the sum must be the same for each code.
      total += 2 * k.TapWeight[c][i];
      EXPECT_LE(std::abs(k.TapDx[c][i]), 5);
      EXPECT_LE(std::abs(k.TapDy[c][i]), 5);
    }
    EXPECT_EQ(total, kSmoothingKernelTotal) << c;
  }
}

TEST(SmoothingKernels, ListedRows) {
  const OrientedSmoothingKernels& k = SmoothingKernels();
  struct Row {
    int code, centre;
    std::vector<std::array<int, 3>> taps;  // dx, dy, weight
  } rows[] = {
      {0, 10201, {{-5, 0, 10201}, {-4, 0, 10201}, {-3, 0, 10201}, {-2, 0, 10201}, {-1, 0, 10201}}},
      {60, 10201, {{0, -5, 10201}, {0, -4, 10201}, {0, -3, 10201}, {0, -2, 10201}, {0, -1, 10201}}},
      {30,
       9343,
       {{-4, -4, 3106},
        {-3, -4, 2550},
        {-4, -3, 2550},
        {-3, -3, 9242},
        {-2, -3, 2550},
        {-3, -2, 2550},
        {-2, -2, 9343},
        {-1, -2, 2550},
        {-2, -1, 2550},
        {-1, -1, 9343},
        {0, -1, 2550},
        {-1, 0, 2550}}},
      {15,
       9523,
       {{-5, -3, 64},
        {-5, -2, 5968},
        {-4, -2, 7120},
        {-3, -2, 2896},
        {-2, -2, 72},
        {-5, -1, 386},
        {-4, -1, 3923},
        {-3, -1, 8144},
        {-2, -1, 8800},
        {-1, -1, 4645},
        {0, -1, 759},
        {-2, 0, 2171},
        {-1, 0, 6396}}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(k.CentreWeight[r.code], r.centre) << r.code;
    ASSERT_EQ(k.TapCount[r.code], static_cast<int>(r.taps.size())) << r.code;
    for (size_t i = 0; i < r.taps.size(); ++i) {
      EXPECT_EQ(k.TapDx[r.code][i], r.taps[i][0]) << r.code << " tap " << i;
      EXPECT_EQ(k.TapDy[r.code][i], r.taps[i][1]) << r.code << " tap " << i;
      EXPECT_EQ(k.TapWeight[r.code][i], r.taps[i][2]) << r.code << " tap " << i;
    }
  }
}

// The rules of one pixel written out plainly, every tap bounds-checked.
std::uint8_t ReferencePixel(const Bytes& src, int w, int h, int x, int y, int code) {
  const int p = src[y * w + x];
  // Codes from 120 up carry no direction and get a plain 3 x 3 mean. The pixel itself is always
  // inside the frame, so n is at least 1, and a corner averages 4 pixels.
  if (code >= 120) {
    int sum = 0, n = 0;
    for (int yy = y - 1; yy <= y + 1; ++yy)
      for (int xx = x - 1; xx <= x + 1; ++xx)
        if (xx >= 0 && xx < w && yy >= 0 && yy < h) sum += src[yy * w + xx], ++n;
    return static_cast<std::uint8_t>(sum / n);
  }
  const OrientedSmoothingKernels& k = SmoothingKernels();
  long s = static_cast<long>(k.CentreWeight[code]) * p, t = k.CentreWeight[code];
  for (int i = 0; i < k.TapCount[code]; ++i)
    for (int sign : {1, -1}) {
      const int xx = x + sign * k.TapDx[code][i], yy = y + sign * k.TapDy[code][i];
      // A tap outside the frame is left out of both the sum and the total weight, so the border is
      // not darkened by missing pixels.
      if (xx < 0 || xx >= w || yy < 0 || yy >= h) continue;
      s += static_cast<long>(k.TapWeight[code][i]) * src[yy * w + xx];
      t += k.TapWeight[code][i];
    }
  const int q = static_cast<int>(s / t);
  // The result is halfway between the pixel and its smoothed value, at most 64 darker or 32
  // brighter. As the halfway value lies between p and q, limiting it towards p keeps it within
  // 0..255 even where p - 64 is negative.
  return static_cast<std::uint8_t>(std::clamp((q + p) / 2, p - 64, p + 32));
}

TEST(OrientedSmoothing, BothPassesEqualThePlainRuleEverywhere) {
  const int w = 256, h = 160;
  std::mt19937 rng(7);
  Bytes frame(w * h), blocks((w / 8) * (h / 8)), pixels((w / 2) * (h / 2)), runs((w / 2) * (h / 2));
  for (auto& v : frame) v = static_cast<std::uint8_t>(rng() % 256);
  // About one block in eight has no direction. Half of the others carry the high bit, which must
  // not affect the smoothing.
  for (auto& v : blocks) v = static_cast<std::uint8_t>(rng() % 8 == 0 ? 127 : (rng() % 120) | (rng() % 2 ? 0x80 : 0));
  for (auto& v : pixels) v = static_cast<std::uint8_t>(rng() % 8 == 0 ? 0xFF : rng() % 120);
  // Orientation pixels in runs of one to eight equal codes along the rows.
  for (size_t i = 0; i < runs.size();) {
    // The range includes 120, the first code without a direction.
    const std::uint8_t code = static_cast<std::uint8_t>(rng() % 121);
    for (size_t n = 1 + rng() % 8; n > 0 && i < runs.size(); --n) runs[i++] = code;
  }
  struct Pass {
    const char* what;
    const Bytes& codes;
    int cell;
  } passes[] = {{"block pass", blocks, 8}, {"pixel pass", pixels, 2}, {"pixel pass over runs", runs, 2}};
  for (const Pass& pass : passes) {
    // The passes work in place, while the expected value is computed from the untouched frame. A
    // pass that read pixels it had already smoothed would fail here.
    Bytes out = frame;
    if (pass.cell == 8)
      SmoothAlongBlockDirections(w, h, out.data(), pass.codes.data());
    else
      SmoothAlongPixelOrientation(w, h, out.data(), pass.codes.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // One code covers 8 x 8 or 2 x 2 pixels. In the block pass the pixel (17, 9) uses row 1,
        // column 2, which is index 32 + 2 = 34.
        const int code = pass.codes[(y / pass.cell) * (w / pass.cell) + x / pass.cell] & 0x7F;
        ASSERT_EQ(out[y * w + x], ReferencePixel(frame, w, h, x, y, code)) << pass.what << " at " << x << "," << y;
      }
  }
}

TEST(OrientedSmoothing, EdgeCases) {
  const int w = 32, h = 32;
  // A uniform frame stays unchanged, whatever the codes.
  for (std::uint8_t code : {0, 17, 60, 127}) {
    Bytes frame(w * h, 200), blocks(16, code);
    SmoothAlongBlockDirections(w, h, frame.data(), blocks.data());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint8_t v) { return v == 200; })) << int{code};
  }
  // No orientation in a white area of 248: unchanged in the interior and at the border.
  {
    Bytes frame(w * h, 248), blocks(16, 127);
    SmoothAlongBlockDirections(w, h, frame.data(), blocks.data());
    EXPECT_EQ(frame[16 * w + 16], 248);
    EXPECT_EQ(frame[0], 248);
  }
  // A dark pixel on a white line with code 0: averaged along the row (q = 245 for one
  // 0 among eleven 255s... of weight 10201 each), halved towards 0 and brightened by at
  // most 32.
  {
    Bytes frame(w * h, 255), blocks(16, 0);
    frame[16 * w + 16] = 0;
    SmoothAlongBlockDirections(w, h, frame.data(), blocks.data());
    EXPECT_EQ(frame[16 * w + 16], 32);
    // The neighbour has the dark pixel among its eleven samples: q = 2550 / 11 = 231, and halfway
    // to 255 is 243, so the limits do not act.
    EXPECT_EQ(frame[16 * w + 15], std::clamp((255 * 10 / 11 + 255) / 2, 255 - 64, 255 + 32));
  }
  // At the corner a code 0 pixel sees only the taps to its right: T = 10201 x 6.
  {
    Bytes frame(w * h, 0), blocks(16, 0);
    for (int x = 1; x <= 5; ++x) frame[x] = 120;
    frame[0] = 60;
    SmoothAlongBlockDirections(w, h, frame.data(), blocks.data());
    const int q = (60 + 5 * 120) / 6;  // 110
    // Halfway between 110 and 60 is 85, below the cap of 92. Dividing by the full eleven weights
    // would give q = 60 and leave the pixel unchanged.
    EXPECT_EQ(frame[0], std::min((q + 60) / 2, 60 + 32));
  }
}

}  // namespace
}  // namespace vexa::algorithm
