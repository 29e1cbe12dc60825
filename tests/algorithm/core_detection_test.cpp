/*
 * Checks how cores are found in fingerprint orientation fields, from the ring index and cell
 * labelling up to a complete extraction. Most tests build a half-resolution map of ridge angles
 * from a formula with a known core, and Detect runs the search on it and then estimates the
 * direction of the core it found. Orientations are codes 0 to 119 in steps of 1.5 degrees, with
 * 127 for none, while core directions use 240 such steps for the full circle. Found positions are
 * in full-resolution pixels, twice the coordinates of the map. The final test starts from grey
 * images instead and reads the points through a sink.
 */
#include "algorithm/extract/core_detection.h"
#include "algorithm/extract/poincare_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "algorithm/extract/debug_sink.h"
#include "algorithm/extract/extraction_geometry.h"
#include "algorithm/extract/feature_extractor.h"

namespace vexa::algorithm {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kPi = 3.14159265358979323846;

// A half-resolution orientation field inside an ellipse (no orientation outside), from
// a ridge angle in degrees per pixel.
template <typename Angle>
Bytes OrientationField(int hw, int hh, Angle angle) {
  // Pixels outside the ellipse keep 127 with bit 7 set, which the detector must treat as no
  // orientation.
  Bytes map(static_cast<size_t>(hw) * hh, 127 | 0x80);
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < hw; ++x) {
      const double nx = (x - hw / 2.0) / (0.46 * hw), ny = (y - hh / 2.0) / (0.47 * hh);
      if (nx * nx + ny * ny > 1.0) continue;
      // fmod keeps the sign of its input, so -25 stays -25 and needs the 180 added to become 155.
      double degrees = std::fmod(angle(x, y), 180.0);
      if (degrees < 0) degrees += 180.0;
      // The remainder guards the upper end: a tiny negative angle plus 180 can round to exactly
      // 180, which would give code 120, and this wraps it to 0.
      map[static_cast<size_t>(y) * hw + x] = static_cast<std::uint8_t>(static_cast<int>(degrees / 1.5) % 120);
    }
  return map;
}

double ArgDegrees(double dx, double dy) { return std::atan2(dy, dx) * 180.0 / kPi; }

// A loop opening downwards with its core at (cx, cy), turned by `turn` degrees.
Bytes LoopField(int hw, int hh, double cx, double cy, double turn) {
  // Half the polar angle makes the ridges turn by 180 degrees on one trip round the core, which is
  // what marks a loop. Since y grows downwards, a point below the core has angle 90 and gets 45 +
  // 45 = 90, a vertical ridge, while a point above gets 0, a horizontal one. Only half of the turn
  // is added, because rotating the pattern also shifts the polar angle that each pixel sees.
  return OrientationField(hw, hh, [=](int x, int y) { return 0.5 * ArgDegrees(x - cx, y - cy) + 45.0 + turn / 2.0; });
}

// A whorl as two loops facing each other: cores at (cx, top) and (cx, bottom).
Bytes WhorlField(int hw, int hh, double cx, double top, double bottom) {
  return OrientationField(hw, hh, [=](int x, int y) {
    // Above both cores and below both the sum is horizontal, modulo 180; between them the halves
    // cancel and leave 90, vertical ridges. The upper core therefore looks like a loop opening
    // downwards.
    return 0.5 * ArgDegrees(x - cx, y - top) + 0.5 * ArgDegrees(x - cx, y - bottom) + 90.0;
  });
}

// A plain arch: ridges rising towards the middle, no singular point.
Bytes ArchField(int hw, int hh) {
  // The angle depends on x alone, so it returns to its start around a closed ring and leaves no
  // net turn.
  return OrientationField(hw, hh, [=](int x, int) { return -25.0 * std::sin(2.0 * kPi * x / hw); });
}

struct Found {
  int result;
  SingularPoints points;
};

// Runs the search with an all-zero reliability map, so that the outcome varies with the field
// alone.
Found Detect(const Bytes& field, int hw, int hh) {
  const Bytes reliability(field.size(), 0);
  Found f{};
  f.result = DetectSingularPoints(hw, hh, field.data(), &f.points, reliability.data());
  // Without a core there is no place to measure a direction. The estimate takes half-resolution
  // coordinates, row before column, hence the halving and the swapped order.
  if (f.points.HasCore())
    f.points.CoreDirection = EstimateCoreDirection(hw, hh, field.data(), f.points.CoreY / 2, f.points.CoreX / 2);
  return f;
}

// Shortest way round a circle of 240 steps: 236 and 4 differ by 232, which folds to 8.
int CircularDistance240(int a, int b) {
  const int d = std::abs(a - b) % 240;
  return std::min(d, 240 - d);
}

TEST(DetectSingularPoints, SyntheticPatterns) {
  const int hw = 150, hh = 170;
  struct Case {
    const char* what;
    Bytes field;
    bool core;
    int x, y;       // expected core, half-resolution pixels
    // Downwards is 90 degrees, or 60 steps. A turn of 24 degrees adds 16 steps and gives 76; one
    // of -21 takes away 14 and gives 46.
    int direction;  // expected core direction, 1.5-degree steps
  } cases[] = {
      {"loop", LoopField(hw, hh, 72, 70, 0), true, 72, 70, 60},
      {"loop turned by 24 degrees", LoopField(hw, hh, 80, 76, 24), true, 80, 76, 76},
      {"loop turned by -21 degrees", LoopField(hw, hh, 70, 84, -21), true, 70, 84, 46},
      {"whorl: the upper of its two cores", WhorlField(hw, hh, 75, 70, 95), true, 75, 70, 60},
      {"arch", ArchField(hw, hh), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Found f = Detect(c.field, hw, hh);
    EXPECT_EQ(f.result, 0) << c.what;
    EXPECT_EQ(f.points.HasCore(), c.core) << c.what;
    if (!c.core || !f.points.HasCore()) continue;
    // The tolerance of 8 full-resolution pixels is 4 pixels of the map.
    EXPECT_NEAR(f.points.CoreX, 2 * c.x, 8) << c.what;
    EXPECT_NEAR(f.points.CoreY, 2 * c.y, 8) << c.what;
    EXPECT_LE(CircularDistance240(f.points.CoreDirection, c.direction), 6) << c.what << ": " << f.points.CoreDirection;
    EXPECT_EQ(f.points.SecondCoreX + f.points.LeftDeltaX + f.points.RightDeltaY, 0) << c.what;
  }
}

TEST(DetectSingularPoints, EmptyOrientationHasNoGoodCell) {
  const Bytes field(150 * 170, 127 | 0x80);
  const Found f = Detect(field, 150, 170);
  // A field with no orientation at all is reported as -1, unlike the arch above, which is searched
  // successfully and merely has no core.
  EXPECT_EQ(f.result, -1);
  EXPECT_FALSE(f.points.HasCore());
}

TEST(DetectSingularPoints, ASmallerSecondBlobIsDiscardedEvenWithAPerfectCore) {
  const int hw = 200, hh = 170;
  // Left: a large blob of plain parallel ridges. Right: a smaller blob holding a loop.
  const Bytes loop = LoopField(hw, hh, 165, 80, 0);
  Bytes field(static_cast<size_t>(hw) * hh, 127 | 0x80);
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < hw; ++x) {
      const size_t at = static_cast<size_t>(y) * hw + x;
      const double lx = (x - 60) / 55.0, ly = (y - 85) / 80.0;
      const double rx = (x - 165) / 28.0, ry = (y - 85) / 45.0;
      // The two ellipses span x from 5 to 115 and from 137 to 193, so they never touch and form
      // separate blobs.
      if (lx * lx + ly * ly <= 1.0) field[at] = 10;
      if (rx * rx + ry * ry <= 1.0) field[at] = loop[at];
    }
  const Found f = Detect(field, hw, hh);
  EXPECT_EQ(f.result, 0);
  EXPECT_FALSE(f.points.HasCore());
  // On its own the smaller blob does give its core.
  Bytes alone(field.size(), 127 | 0x80);
  // Dropping code 10 removes the left blob, and with it the few loop pixels that happen to have
  // the same code; the core is still found.
  for (size_t i = 0; i < field.size(); ++i)
    if (field[i] != 10) alone[i] = field[i];
  EXPECT_TRUE(Detect(alone, hw, hh).points.HasCore());
}

TEST(ScanSingularCells, LargeFramesAreSearchedOnlyNearTheCentre) {
  // 40 x 40 cells: a 640-pixel frame. The loop's core lies in cell (30, 10).
  const int columns = 40, rows = 40, hw = 320, hh = 320;
  // A cell covers 16 image pixels, 8 in this map, so 244 / 8 and 84 / 8 place the core in column
  // 30 and row 10.
  const Bytes field = LoopField(hw, hh, 244, 84, 0);
  Bytes cells(columns * rows);
  ComputeCellOrientation(hw, hh, columns, rows, field.data(), cells.data());
  Bytes classes(cells.size(), 255);
  SingularCandidateList near, far;
  // Both scans read the same cells and differ in the centre given last: first the core itself,
  // then a point far from it.
  ScanSingularCells(classes.data(), &near, cells.data(), columns, rows, 244, 84);
  ScanSingularCells(classes.data(), &far, cells.data(), columns, rows, 60, 250);
  EXPECT_GT(near.Count, 0);
  EXPECT_EQ(far.Count, 0);
}

// If the outer ring were labelled, its good cells would join the two blobs along the top row, so
// leaving it out is what keeps them apart.
TEST(LabelCellComponents, TwoBlobsAndAnUnlabelledOuterRing) {
  const int columns = 9, rows = 6;
  // 0 good, 1 bad; the good cells of the outer ring are never visited.
  const Bytes flags = {
      0, 0, 0, 0, 0, 0, 0, 0, 0,  //
      0, 0, 0, 1, 1, 1, 0, 0, 0,  //
      0, 0, 1, 1, 1, 1, 0, 1, 0,  //
      0, 1, 0, 1, 1, 1, 0, 0, 0,  //
      0, 1, 1, 1, 1, 1, 1, 0, 0,  //
      0, 0, 0, 0, 0, 0, 0, 0, 0,  //
  };
  // Starting at -1 proves that the zeros checked on the ring were written by the call.
  std::vector<std::int32_t> labels(flags.size(), -1);
  std::int32_t count = 0;
  LabelCellComponents(labels.data(), &count, flags.data(), columns, rows);
  for (int x = 0; x < columns; ++x) EXPECT_EQ(labels[x], 0) << "top ring " << x;
  for (int x = 0; x < columns; ++x) EXPECT_EQ(labels[5 * columns + x], 0) << "bottom ring " << x;
  for (int y = 0; y < rows; ++y) EXPECT_EQ(labels[y * columns], 0) << "left ring " << y;
  const std::int32_t left = labels[1 * columns + 1], right = labels[1 * columns + 6];
  EXPECT_NE(left, 0);
  EXPECT_NE(right, 0);
  EXPECT_NE(left, right);
  EXPECT_EQ(labels[2 * columns + 1], left);
  EXPECT_EQ(labels[3 * columns + 2], left) << "diagonal neighbours connect";
  EXPECT_EQ(labels[4 * columns + 7], right);
  EXPECT_EQ(labels[2 * columns + 2], 0) << "bad cells stay unlabelled";
  // Zero means unlabelled, and the count exceeds the highest label, so an array of count entries
  // can be indexed by label.
  EXPECT_GT(count, std::max(left, right));
}

// The index sums the steps around the closed ring, each folded to the shorter way round 120 codes,
// and divides by 120. In the first ring the closing step from 105 to 0 is -105, folded to +15, so
// eight steps of 15 make 120 and the index is 1.
TEST(PoincareIndex, Rings) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> ring;
    int index;
  } cases[] = {
      {"half a turn forwards", {0, 15, 30, 45, 60, 75, 90, 105}, 1},
      {"half a turn backwards", {105, 90, 75, 60, 45, 30, 15, 0}, -1},
      {"constant", {40, 40, 40, 40, 40, 40, 40, 40}, 0},
      {"a step of exactly 60 is ambiguous", {0, 60}, 0},
      {"a full turn", {0, 15, 30, 45, 60, 75, 90, 105, 0, 15, 30, 45, 60, 75, 90, 105}, 2},
      // The rings of the quality estimator's core locator, which reads the same function.
      {"a delta ring starting at 0", {0, 105, 90, 75, 60, 45, 30, 15}, -1},
      {"a short constant ring", {10, 10, 10, 10}, 0},
      {"an empty ring", {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PoincareIndex(static_cast<int>(c.ring.size()), c.ring.data()), c.index) << c.what;
  EXPECT_EQ(PoincareIndex(8, nullptr), 0) << "no ring";
}

// The point comes first and the origin second; the offset of (10, 20) shows that they are
// subtracted. Angles grow from right to down, coincident points give 270, and (3, -200), at about
// 270.9 degrees, must give 270.
TEST(DirectionInDegrees, Quadrants) {
  struct Case {
    int dx, dy, degrees;
  } cases[] = {{1, 0, 0},    {0, 1, 90},    {-1, 0, 180}, {0, -1, 270}, {0, 0, 270},   {1, 1, 45},
               {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {120, 0, 0},  {3, -200, 270}};
  for (const Case& c : cases)
    EXPECT_EQ(DirectionInDegrees(10 + c.dx, 20 + c.dy, 10, 20), c.degrees) << c.dx << "," << c.dy;
}

TEST(EstimateCoreDirection, UndecidedWithoutEnoughPixels) {
  const Bytes none(100 * 100, 127);
  EXPECT_EQ(EstimateCoreDirection(100, 100, none.data(), 50, 50), kUndecidedCoreDirection);
  // Concentric ridges run across the radial direction everywhere: no bin qualifies.
  const Bytes circles = OrientationField(100, 100, [](int x, int y) { return ArgDegrees(x - 50.0, y - 50.0) + 90.0; });
  EXPECT_EQ(EstimateCoreDirection(100, 100, circles.data(), 50, 50), kUndecidedCoreDirection);
}

TEST(DirectionDeviation, FoldsDifferencesAndSkipsMissingCodes) {
  // The centre, index 12, has 24 neighbours: one adds 11, one is skipped, one adds 10 and the
  // remaining 21 add 10 each, 231 in all.
  Bytes map(5 * 5, 0);
  map[12] = 10;
  map[0] = 119;        // |10 - 119| = 109, folded to 11
  map[1] = 127;        // no orientation: skipped
  map[2] = 0x80 | 20;  // bit 7 ignored: 10
  // The 22 other neighbours hold 0: 10 each.
  EXPECT_EQ(DirectionDeviation(map.data(), 2, 2, 5, 5), 11 + 10 + 21 * 10);
  // A centre without an orientation has nothing to compare with, so the sum is 0 whatever
  // surrounds it.
  map[12] = 127;
  EXPECT_EQ(DirectionDeviation(map.data(), 2, 2, 5, 5), 0);
}

// A print image inside an ellipse whose ridges are the level lines of `level`.
template <typename Level>
Bytes PrintImage(int w, int h, Level level) {
  Bytes image(static_cast<size_t>(w) * h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double nx = (x - w / 2.0) / (0.44 * w), ny = (y - h / 2.0) / (0.46 * h);
      if (nx * nx + ny * ny > 1.0) continue;
      // Ridges repeat every 9 units of level, with greys from 17 to 237 that stay clear of the
      // white background.
      image[static_cast<size_t>(y) * w + x] =
          static_cast<std::uint8_t>(127.5 + 110.0 * std::cos(2.0 * kPi * level(x, y) / 9.0));
    }
  return image;
}

TEST(DetectSingularPoints, ThroughTheWholeExtraction) {
  const int w = 300, h = 320;
  // Needed only for its padding: the sink reports points in the padded frame, and subtracting PadX
  // and PadY brings them back to image coordinates.
  const ExtractionGeometry g = MakeExtractionGeometry(w, h, 400);
  struct Case {
    const char* what;
    Bytes image;
    bool core;
  } cases[] = {
      // Arcs over (150, 130) that continue as vertical legs below it: a loop.
      {"loop",
       PrintImage(w, h, [](int x, int y) { return y < 130 ? std::hypot(x - 150.0, y - 130.0) : std::abs(x - 150.0); }),
       true},
      {"arch", PrintImage(w, h, [](int x, int y) { return y + 0.5 * (x - 150.0) * (x - 150.0) / 300.0; }), false},
  };
  for (const Case& c : cases) {
    CFeatureExtractor extractor;
    SingularPointsSink found;
    extractor.SetSink(&found);
    std::vector<std::uint8_t> out(1024, 0);
    extractor.ExtractFeatures(c.image.data(), 0, w, h, out.data(), nullptr, 400);
    const SingularPoints points = found.Points();
    EXPECT_EQ(points.HasCore(), c.core) << c.what;
    if (!c.core) continue;
    EXPECT_NEAR(points.CoreX - g.PadX, 150, 8) << c.what;
    EXPECT_NEAR(points.CoreY - g.PadY, 128, 10) << c.what;
    EXPECT_LE(CircularDistance240(points.CoreDirection, 60), 4) << c.what << ": the loop opens downwards";
    // The core is the template's reference point.
    EXPECT_EQ(static_cast<std::int16_t>(out[4] | out[5] << 8), points.CoreX - g.PadX) << c.what;
    EXPECT_EQ(static_cast<std::int16_t>(out[6] | out[7] << 8), points.CoreY - g.PadY) << c.what;
  }
}

}  // namespace
}  // namespace vexa::algorithm
