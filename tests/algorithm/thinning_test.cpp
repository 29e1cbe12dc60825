#include "algorithm/extract/thinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algorithm/common/tables.h"
#include "algorithm/extract/binarize.h"
#include "algorithm/extract/ridge_period.h"
#include "algorithm/synthetic_ridges.h"

namespace vexa::algorithm {
namespace {

// A frame drawn from text rows placed at (8, 8): '#' ridge, '.' background; the rest
// of the frame is background. Values follow the stage's convention before thinning
// (0 ridge, 200 background) or after it (`skeleton`: 1 and 0).
struct Picture {
  int width;
  int height;
  std::vector<std::uint8_t> pixels;

  // Row-major and without a bounds check: x and y must lie inside the frame.
  std::uint8_t at(int x, int y) const { return pixels[y * width + x]; }
  std::uint8_t& at(int x, int y) { return pixels[y * width + x]; }

  int Count(std::uint8_t value) const {
    int n = 0;
    for (std::uint8_t v : pixels) n += v == value;
    return n;
  }
};

// With the offset of 8, the default 32 x 32 frame has room for 24 columns and 24 rows. Larger
// drawings must pass a larger frame, as nothing here clips them.
Picture Draw(const std::vector<std::string>& rows, bool skeleton, int width = 32, int height = 32) {
  const std::uint8_t on = skeleton ? 1 : kRidgePixel;
  const std::uint8_t off = skeleton ? 0 : kBackgroundPixel;
  Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), off)};
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      if (rows[r][c] == '#') p.at(8 + static_cast<int>(c), 8 + static_cast<int>(r)) = on;
  return p;
}

// The picture's area at (8, 8) as text: '.' for 0, else the value's digit.
std::vector<std::string> Read(const Picture& p, int columns, int rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < columns; ++c) {
      const std::uint8_t v = p.at(8 + c, 8 + r);
      // One character per pixel keeps the columns aligned, so only the last decimal digit is
      // shown: a leftover background value of 200 would read as '0', not as '.'.
      line += v == 0 ? '.' : static_cast<char>('0' + v % 10);
    }
    out.push_back(line);
  }
  return out;
}

// A drawn skeleton, an operation on it and the picture it must leave.
struct PictureCase {
  const char* what;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

// Each case starts from a fresh skeleton frame, which the operation must take by reference and
// change in place. The area compared is as large as `after`, measured by its first row, so `after`
// needs at least one row and rows of equal length.
template <typename Operation>
void ExpectPictures(const std::vector<PictureCase>& cases, Operation operation) {
  for (const auto& c : cases) {
    Picture p = Draw(c.before, true);
    operation(p);
    EXPECT_EQ(Read(p, static_cast<int>(c.after[0].size()), static_cast<int>(c.after.size())), c.after) << c.what;
  }
}

// Returns the number of iterations that thinning took.
std::int32_t Thin(Picture& p) { return ThinRidges(p.width, p.height, p.pixels.data()); }
// Labels the whole frame. The first argument is the first column and the fifth the column after
// the last, as the relabelling test shows with 9 and 12 for columns 9..11.
void Label(Picture& p) { LabelSkeleton(0, p.width, p.height, 0, p.width, p.height, p.pixels.data()); }

TEST(ThinRidges, ReducesSmallShapesAsStated) {
  struct Case {
    const char* what;
    std::vector<std::string> ridge;
    std::vector<std::string> skeleton;
  };
  // These pin down which pixels survive, not just how many: the 2x2 square keeps its right column,
  // and the 3 x 12 bar loses one pixel at each end, leaving ten, while the vertical bar keeps its
  // full length of six.
  const Case cases[] = {
      {"single pixel", {"#"}, {"1"}},
      {"2x2 square", {"##", "##"}, {".1", ".1"}},
      {"horizontal 3 x 12",
       {"############", "############", "############"},
       {"............", ".1111111111.", "............"}},
      {"vertical 3 x 6", {"###", "###", "###", "###", "###", "###"}, {".1.", ".1.", ".1.", ".1.", ".1.", ".1."}},
  };
  for (const auto& c : cases) {
    Picture p = Draw(c.ridge, false);
    Thin(p);
    EXPECT_EQ(Read(p, static_cast<int>(c.skeleton[0].size()), static_cast<int>(c.skeleton.size())), c.skeleton)
        << c.what;
    // Read sees only the drawn area, so the ones in the whole frame are counted too; a stray pixel
    // elsewhere would raise the total above the expected one.
    int expected = 0;
    for (const auto& row : c.skeleton)
      for (char ch : row) expected += ch == '1';
    EXPECT_EQ(p.Count(1), expected) << c.what << ": pixels outside the drawn area";
  }
  Picture bar = Draw({"############", "############", "############"}, false);
  EXPECT_EQ(Thin(bar), 2);
}

TEST(ThinRidges, ThickBarBecomesOnePixelLineWithTwoEndings) {
  std::vector<std::string> rows(7, std::string(40, '#'));
  Picture p = Draw(rows, false, 64, 32);
  Thin(p);
  RemoveStaircasePixels(p.width, p.height, p.pixels.data());
  Label(p);
  // Every column of the line holds one pixel; the line's ends are endings.
  int endings = 0;
  int ridge = 0;
  for (int x = 0; x < p.width; ++x) {
    int inColumn = 0;
    for (int y = 0; y < p.height; ++y) {
      const std::uint8_t v = p.at(x, y);
      inColumn += v != 0;
      endings += v == kLabelEnding;
      ridge += v == kLabelRidge;
      // The bar covers columns 8..47 and rows 8..14; thinning may only take pixels away, so
      // nothing may appear outside it.
      EXPECT_TRUE(v == 0 || (y >= 8 && y < 15 && x >= 8 && x < 48)) << x << "," << y;
    }
    // At most one rather than exactly one, because columns beside the bar are empty and the line
    // may be shorter than the bar.
    EXPECT_LE(inColumn, 1) << "column " << x;
  }
  EXPECT_EQ(endings, 2);
  // Together with the two endings this asks for 32 of the bar's 40 columns, so the ends may lose
  // up to 8 columns in all.
  EXPECT_GE(ridge, 30);
  EXPECT_EQ(p.Count(kLabelBifurcation) + p.Count(kLabelCrossing), 0);
}

TEST(ThinRidges, StopsAfterTheLastIterationThatKeepsMarksApart) {
  // A solid area 260 pixels wide needs about 130 iterations; thinning stops at 99 and
  // still leaves a frame of 1 and 0.
  std::vector<std::string> rows(260, std::string(260, '#'));
  Picture p = Draw(rows, false, 280, 280);
  EXPECT_EQ(Thin(p), kMaxThinningIterations);
  EXPECT_EQ(p.Count(0) + p.Count(1), p.width * p.height);
  EXPECT_GT(p.Count(1), 0);
}

TEST(ThinRidges, ToleratesTinyFramesAndNull) {
  // Side 0 gives an empty vector, whose data() may be null. No result is compared in this loop; it
  // is enough that the calls return on frames with little or no interior.
  for (int side : {0, 1, 8, 9, 10, 16, 17}) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(side * side), kRidgePixel);
    ThinRidges(side, side, frame.data());
    RemoveStaircasePixels(side, side, frame.data());
    LabelSkeleton(0, side, side, 0, side, side, frame.data());
  }
  EXPECT_EQ(ThinRidges(16, 16, nullptr), 0);
  RemoveStaircasePixels(16, 16, nullptr);
  EXPECT_EQ(LabelSkeleton(0, 16, 16, 0, 16, 16, nullptr), 0);
}

TEST(RemoveStaircasePixels, RemovesCornersAndTJunctionCentres) {
  // T, B, L and R are the edge neighbours of the centre pixel. A corner goes when the diagonal
  // opposite its two neighbours is clear, since those neighbours still touch each other
  // diagonally. With that diagonal set, the corner is the only link to it and must stay.
  const std::vector<PictureCase> cases = {
      {"L and T set, BR clear", {".#.", "##.", "..."}, {".1.", "1..", "..."}},
      {"L and B set, TR clear", {"...", "##.", ".#."}, {"...", "1..", ".1."}},
      {"R and B set, TL clear", {"...", ".##", ".#."}, {"...", "..1", ".1."}},
      {"R and T set, BL clear", {".#.", ".##", "..."}, {".1.", "..1", "..."}},
      {"diagonal line is kept", {"#..", ".#.", "..#"}, {"1..", ".1.", "..1"}},
      {"corner with its diagonal set is kept", {".#.", "##.", "..#"}, {".1.", "11.", "..1"}},
      {"three edge neighbours, both diagonals below set",
       {".....", "#.#..", ".###.", ".#.#.", "....."},
       {".....", "1.1..", ".1.1.", ".1.1.", "....."}},
  };
  ExpectPictures(cases, [](Picture& p) { RemoveStaircasePixels(p.width, p.height, p.pixels.data()); });
}

TEST(LabelSkeleton, LabelsByTransitions) {
  const std::vector<PictureCase> cases = {
      {"isolated pixel", {".....", "..#..", "....."}, {".....", ".....", "....."}},
      {"line of five", {"#####"}, {"31113"}},
      {"Y shape", {"#...#", ".#.#.", "..#..", "..#..", "..#.."}, {"3...3", ".1.1.", "..5..", "..1..", "..3.."}},
      {"X crossing", {"#.#", ".#.", "#.#"}, {"3.3", ".9.", "3.3"}},
  };
  ExpectPictures(cases, Label);
}

TEST(LabelSkeleton, PlusCentreRemovalLeavesArmsTouchingDiagonally) {
  // The staircase pass removes the centre of a plus; its four inner arm pixels still
  // touch each other diagonally, so they label as bifurcations, not as four endings.
  Picture p = Draw({"..#..", "..#..", "#####", "..#..", "..#.."}, true);
  RemoveStaircasePixels(p.width, p.height, p.pixels.data());
  Label(p);
  // The upper inner arm pixel, for example, touches the arm's tip above it and the left and right
  // inner pixels diagonally below: three separate runs, hence 5.
  EXPECT_EQ(Read(p, 5, 5), (std::vector<std::string>{"..3..", "..5..", "35.53", "..5..", "..3.."}));
}

TEST(LabelSkeleton, RelabelReadsOddLabelsAsSkeleton) {
  Picture p = Draw({"#####"}, true);
  Label(p);
  // The third and fourth pixels of the line, both inside the columns relabelled below. The endings
  // at columns 8 and 12 lie outside that range and keep their first labels.
  p.at(10, 8) = kLabelBifurcation;  // labels left by another stage
  p.at(11, 8) = kLabelCrossing;
  LabelSkeleton(9, p.width, p.height, 0, 12, p.height, p.pixels.data());  // columns 9..11 again
  EXPECT_EQ(Read(p, 5, 1), (std::vector<std::string>{"31113"}));
}

TEST(ThinningPipeline, SyntheticRidgesGiveLinesWithoutInnerMinutiae) {
  constexpr int kSide = 128;
  for (double angle : {0.0, 30.0, 90.0, 135.0}) {
    // The phase of 0.25 keeps the centre lines between pixel rows or columns at 0 and 90 degrees,
    // so no two rows or columns lie equally far from a centre line.
    const test::RidgePattern pattern{9.0, angle, 0.25};
    std::vector<std::uint8_t> frame = test::MakeRidgeImage(kSide, kSide, pattern);
    // Orientation codes step by 1.5 degrees, 120 to the half turn: 30 degrees gives 20, 90 gives
    // 60 and 135 gives 90.
    const int code = static_cast<int>(std::lround(angle / 1.5)) % 120;
    // One orientation per 2 x 2 pixels (4096 here), while sectors and periods have one entry per 8
    // x 8 block (256).
    std::vector<std::uint8_t> orientation(kSide * kSide / 4, static_cast<std::uint8_t>(code));
    std::vector<std::uint8_t> sectors(kSide * kSide / 64, SectorOfOrientation(static_cast<std::uint8_t>(code)));
    std::vector<std::uint8_t> periods(sectors.size());
    // Must come before binarizing, which overwrites the grey frame in place and needs these
    // periods.
    ASSERT_TRUE(EstimateRidgePeriod(kSide, kSide, frame.data(), sectors.data(), periods.data()));
    ASSERT_TRUE(BinarizeRidges(kSide, kSide, frame.data(), orientation.data(), periods.data()));
    ThinRidges(kSide, kSide, frame.data());
    RemoveStaircasePixels(kSide, kSide, frame.data());
    LabelSkeleton(0, kSide, kSide, 0, kSide, kSide, frame.data());
    // The floor checked below is 112 x 112 / 9 = 1393 pixels, of which 60 percent is 835; that
    // leaves room for diagonal lines, which have only about 71 percent as many pixels as their
    // length.
    int ridge = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const std::uint8_t v = frame[y * kSide + x];
        ridge += v == kLabelRidge;
        // Lines end near the frame's border, so endings are accepted in the outer 20 pixels.
        const bool inner = x >= 20 && x < kSide - 20 && y >= 20 && y < kSide - 20;
        EXPECT_TRUE(!inner || v == 0 || v == kLabelRidge) << "angle " << angle << " at " << x << "," << y;
      }
    // About one skeleton line per period across the working region (a diagonal line of
    // length n has n / sqrt(2) pixels).
    EXPECT_GT(ridge, (kSide - 16) * (kSide - 16) / 9 * 6 / 10) << "angle " << angle;
  }
}

}  // namespace
}  // namespace vexa::algorithm
