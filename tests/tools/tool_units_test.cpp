// The tool's own pieces: image readers, argument parsing, accuracy figures and the
// synthetic print generator.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.h"
#include "eval_stats.h"
#include "grey_image.h"
#include "image_io.h"
#include "support/shared_data.h"
#include "support/temp_dir.h"
#include "synth.h"

namespace vexa::tool {
namespace {

// The copy keeps zero bytes and turns each character into 0 to 255, so "\xff" becomes 255 even
// where char is signed.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The bytes stay in a local vector because the decoder gets only a pointer and a length. An
// ImageError passes through to the caller, which the refusal test relies on.
GreyImage Pgm(const std::string& text) {
  const auto bytes = Bytes(text);
  return DecodePgm(bytes.data(), bytes.size());
}

TEST(PgmReader, BinaryAndPlainWithCommentsAndScaling) {
  // The raster starts with a zero byte, so its length of 6 is given. Taken as a plain C string it
  // would be empty.
  const GreyImage binary = Pgm(std::string("P5 # c\n3 2\n255\n") + std::string("\x00\x10\x20\x30\x40\xff", 6));
  EXPECT_EQ(binary.width, 3);
  EXPECT_EQ(binary.height, 2);
  EXPECT_EQ(binary.pixels, (std::vector<std::uint8_t>{0, 0x10, 0x20, 0x30, 0x40, 0xff}));
  const GreyImage plain = Pgm("P2\n# comment\n2 2\n15\n0 5\n10 15\n");
  // A maximum of 15 is stretched to 255, a factor of 17: 5 becomes 85 and 10 becomes 170.
  EXPECT_EQ(plain.pixels, (std::vector<std::uint8_t>{0, 85, 170, 255}));
}

TEST(PgmReader, RefusesLyingOrBrokenHeaders) {
  const std::vector<std::string> bad = {
      "P5\n3 2\n255\n\x01\x02",  // raster shorter than the header says
      "P5\n0 2\n255\n",          // no width
      "P5\n99999 2\n255\n",      // side out of range
      "P5\n2 2\n65535\n",        // 16-bit samples
      "P5\n2 2\n0\n",            // no maximum
      "P2\n2 1\n10\n3 11\n",     // sample above the maximum
      "P2\n2 2\n255\n1 2 3\n",   // too few samples
      "P5\n2",                   // header cut off
      "P6\n1 1\n255\nabc",       // colour
  };
  for (const auto& text : bad) EXPECT_THROW(Pgm(text), ImageError) << text;
}

// Builds a BMP in memory: 54 bytes of headers, a palette for 8-bit images only, then the raster
// exactly as given. Nothing is checked or padded, so callers lay out the rows themselves and can
// also ask for a broken file.
std::vector<std::uint8_t> Bmp(std::int32_t width, std::int32_t height, std::uint16_t bits,
                              const std::vector<std::uint8_t>& raster, std::uint32_t compression = 0) {
  const std::uint32_t palette = bits == 8 ? 256 * 4 : 0;
  std::vector<std::uint8_t> out(54 + palette, 0);
  auto put32 = [&](size_t at, std::uint32_t v) { std::memcpy(&out[at], &v, 4); };
  out[0] = 'B';
  out[1] = 'M';
  // Where the pixels start: 54 without a palette, 54 + 1024 = 1078 with one.
  put32(10, 54 + palette);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // The cast keeps the bits of a negative height, so -2 is stored as 0xFFFFFFFE and reads back as
  // a signed -2, the mark of top-down rows.
  put32(22, static_cast<std::uint32_t>(height));
  out[26] = 1;
  out[28] = static_cast<std::uint8_t>(bits);
  put32(30, compression);
  for (std::uint32_t i = 0; i < palette / 4; ++i) {  // an inverted grey palette
    // Inverting tells a looked-up pixel from a raw index: index 10 must come out as 245. The
    // fourth byte of each entry stays 0.
    out[54 + 4 * i] = out[55 + 4 * i] = out[56 + 4 * i] = static_cast<std::uint8_t>(255 - i);
  }
  out.insert(out.end(), raster.begin(), raster.end());
  // The file size can only be filled in once the raster has been added.
  put32(2, static_cast<std::uint32_t>(out.size()));
  return out;
}

TEST(BmpReader, PaletteAndTrueColourRowsInBothOrders) {
  // 2 x 2, 8-bit, rows padded to 4 bytes, stored bottom-up.
  const auto palette = Bmp(2, 2, 8, {10, 20, 0, 0, 30, 40, 0, 0});
  GreyImage image = DecodeBmp(palette.data(), palette.size());
  // The row stored last is the top one, so 30 and 40 come first, as 255 - 30 = 225 and 255 - 40 =
  // 215. The two zeros after each pair are padding and must not show up as pixels.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{225, 215, 245, 235}));
  // 1 x 2, 24-bit, top-down (negative height): blue, green, red per pixel.
  const auto colour = Bmp(1, -2, 24, {0, 0, 255, 0, 0, 255, 255, 0});  // red, yellow
  image = DecodeBmp(colour.data(), colour.size());
  // Grey is the weighted sum 0.299 red + 0.587 green + 0.114 blue, rounded: red gives 76.2 and
  // yellow 225.9. Red comes first because the rows are top-down.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{76, 226}));
}

TEST(BmpReader, RefusesTruncatedCompressedAndOddDepths) {
  // The 16-bit and the compressed case carry the full 8 raster bytes that a 2 x 2 image of their
  // depth needs, so a short raster cannot be what gets them refused.
  const std::vector<std::vector<std::uint8_t>> bad = {
      Bmp(4, 4, 8, {1, 2, 3}),                        // raster cut short
      Bmp(2, 2, 16, std::vector<std::uint8_t>(8)),    // 16 bits per pixel
      Bmp(2, 2, 8, std::vector<std::uint8_t>(8), 1),  // run-length compressed
      Bmp(0, 2, 24, {}),                              // no width
      Bytes("BM short"),
  };
  for (const auto& bytes : bad) EXPECT_THROW(DecodeBmp(bytes.data(), bytes.size()), ImageError);
}

TEST(TiffReader, AgreesWithTheSimulatedReadersDecoderOnARealPrint) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  const auto path = test::SharedPath("data/fvc2002/DB1_B/101_1.tif");
  const GreyImage image = ReadImage(path);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto other = sim::DecodeGreyImage(std::span<const std::uint8_t>(bytes));
  // This has to stop the test, since the lines below dereference the result.
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(image.width, other->width);
  EXPECT_EQ(image.height, other->height);
  EXPECT_EQ(image.pixels, other->pixels);
}

TEST(ImageFiles, PngAndPgmWritersRoundTrip) {
  test::TempDir dir;
  GreyImage image(5, 3);
  // Fifteen different values, 0 to 238, so a swapped or shifted pixel shows. A width of 5 also
  // reveals any row padding left in the data.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<std::uint8_t>(i * 17);
  WritePgm(dir / "a.pgm", image);
  EXPECT_EQ(ReadImage(dir / "a.pgm").pixels, image.pixels);
  WritePng(dir / "a.png", image);
  png_image png;
  // libpng wants the structure zeroed and its version set before the read begins. Reading with
  // libpng directly checks the writer without leaning on ReadImage.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&png, (dir / "a.png").c_str()), 0);
  // The format is chosen after the header is read and before the buffer is sized, because
  // PNG_IMAGE_SIZE depends on it: one byte per pixel here, 15 in all.
  png.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(png));
  ASSERT_NE(png_image_finish_read(&png, nullptr, back.data(), 0, nullptr), 0);
  EXPECT_EQ(back, image.pixels);
  EXPECT_EQ(ReadImage(dir / "a.png").pixels, image.pixels) << "PNG is read back through libpng";
  ColourImage colour(image);
  // This pixel was 0 in the grey image, so any value above 0 after reading shows that the red
  // counted. The other 14 have equal red, green and blue and must come back unchanged.
  colour.Set(0, 0, 255, 0, 0);
  WritePng(dir / "colour.png", colour);
  const GreyImage grey = ReadImage(dir / "colour.png");
  EXPECT_EQ(grey.width, 5);
  EXPECT_GT(grey.pixels[0], 0) << "colour turned to grey";
  EXPECT_EQ(std::vector<std::uint8_t>(grey.pixels.begin() + 1, grey.pixels.end()),
            std::vector<std::uint8_t>(image.pixels.begin() + 1, image.pixels.end()));
  std::ofstream(dir / "junk.tif") << "II*\0garbage";
  EXPECT_THROW(ReadImage(dir / "junk.tif"), ImageError);
  // The temporary stream closes the file at the end of the statement, so the read that follows
  // sees its whole content.
  std::ofstream(dir / "text.pgm") << "hello";
  EXPECT_THROW(ReadImage(dir / "text.pgm"), ImageError);
}

TEST(ImageFiles, FoldersJpegAndTruncatedPngAreRefusedByName) {
  test::TempDir dir;
  // Gives the refusal's text, or "read" if the file was accepted. "read" contains none of the
  // words searched for below, so an accepted file fails the check.
  auto message = [](const std::filesystem::path& path) {
    try {
      ReadImage(path);
    } catch (const ImageError& error) {
      return std::string(error.what());
    }
    return std::string("read");
  };
  EXPECT_NE(message(dir.path()).find("is a folder"), std::string::npos);
  std::ofstream(dir / "photo.jpg") << "\xFF\xD8\xFF\xE0 not really";
  // The search is for capitals, so a lower-case .jpg from the file's name in the message would not
  // satisfy it.
  EXPECT_NE(message(dir / "photo.jpg").find("JPEG"), std::string::npos);
  WritePng(dir / "whole.png", GreyImage(20, 10));
  std::ifstream in(dir / "whole.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Half the file still holds the PNG signature, so it is recognised as PNG and fails only when
  // decoded.
  std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_NE(message(dir / "cut.png").find("PNG"), std::string::npos);
  // Image files are told from FIR bytes and text FIRs by their first bytes.
  EXPECT_TRUE(IsImageData(Bytes("P5\n1 1\n255\n\x80")));
  EXPECT_TRUE(IsImageData(Bytes(bytes)));
  // "P5" alone does not make an image: here a letter follows it, where the image above has white
  // space.
  EXPECT_FALSE(IsImageData(Bytes("P5AAAQAAABQAAAA")));  // text-FIR alphabet
  EXPECT_FALSE(IsImageData(Bytes(std::string("\x01\x00\x00\x00\x14\x00\x00\x00", 8))));
}

TEST(Arguments, ValuesFlagsAndErrors) {
  const std::vector<OptionSpec> specs = {{"out", 'o', true, "DIR", ""}, {"fast", 0, false, "", ""}};
  // "-o" takes the next argument as its value, "--json" is accepted without being in specs, and
  // "--" ends the options, so "--c" counts as positional.
  const Args args = Args::Parse({"a", "-o", "d", "--fast", "--json", "b", "--", "--c"}, specs);
  EXPECT_EQ(args.Value("out"), "d");
  EXPECT_TRUE(args.Has("fast"));
  EXPECT_TRUE(args.Has("json"));
  EXPECT_EQ(args.positional(), (std::vector<std::string>{"a", "b", "--c"}));
  EXPECT_EQ(Args::Parse({"--out=x"}, specs).Value("out"), "x");
  EXPECT_EQ(Args::Parse({"--out=12"}, specs).Integer("out", 0, 1, 20), 12);
  // In order: an unknown name, an unknown letter, a missing value, a value for a flag that takes
  // none, and a letter with text stuck to it.
  const std::vector<std::vector<std::string>> bad = {{"--nope"}, {"-x"}, {"--out"}, {"--fast=1"}, {"-oo"}};
  for (const auto& argv : bad) EXPECT_THROW(Args::Parse(argv, specs), UsageError) << argv[0];
  // Not a number, trailing text, just above 20, just below 1, and empty. The 0 is refused although
  // it is also passed as the second argument: the bounds are 1 and 20.
  for (const char* value : {"abc", "7x", "21", "0", ""})
    EXPECT_THROW(Args::Parse({"--out", value}, specs).Integer("out", 0, 1, 20), UsageError) << value;
}

TEST(Accuracy, FiguresOfKnownScoreSets) {
  // Apart: every rate is 0.
  AccuracyFigures apart = ComputeAccuracy({50, 60, 70}, {1, 2, 3, 4});
  EXPECT_EQ(apart.eer, 0);
  EXPECT_EQ(apart.fmr100, 0);
  EXPECT_EQ(apart.zero_fmr, 0);
  // Interleaved by hand: at 25 FNMR 0.5 / FMR 0.5, at 30 FNMR 0.5 / FMR 0.25, whose
  // smaller sum gives the EER (0.25 + 0.5) / 2; FMR 0 needs a threshold above 35.
  AccuracyFigures mixed = ComputeAccuracy({10, 20, 30, 40}, {5, 15, 25, 35});
  EXPECT_DOUBLE_EQ(mixed.eer, 0.375);
  // With four impostor scores FMR moves in steps of 0.25, so staying within 1% or 0.1% already
  // means 0. All three figures therefore share the threshold above 35, which rejects 10, 20 and
  // 30: 3 of 4.
  EXPECT_DOUBLE_EQ(mixed.fmr100, 0.75);
  EXPECT_DOUBLE_EQ(mixed.fmr1000, 0.75);
  EXPECT_DOUBLE_EQ(mixed.zero_fmr, 0.75);
  // Reversed: nothing genuine ever beats an impostor.
  AccuracyFigures reversed = ComputeAccuracy({1, 2}, {8, 9});
  // FMR 0 needs a threshold above 9, which rejects both genuine scores.
  EXPECT_DOUBLE_EQ(reversed.zero_fmr, 1);
  EXPECT_GE(reversed.eer, 0.5);
  EXPECT_DOUBLE_EQ(Median({3, 1, 2}), 2);
  // An even count takes the mean of the two middle values, (2 + 3) / 2. The input is unsorted in
  // both calls.
  EXPECT_DOUBLE_EQ(Median({4, 1, 2, 3}), 2.5);
  const std::string svg = AccuracyPlotSvg({10, 20, 30, 40}, {5, 15, 25, 35}, mixed, "set");
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_NE(svg.find("EER 37.50%"), std::string::npos);
}

TEST(Accuracy, DetCurveEndsWhereTheRatesDoAndTheHistogramsHaveTicks) {
  const std::vector<double> genuine = {10, 20, 30, 40}, impostor = {5, 15, 25, 35};
  const AccuracyFigures figures = ComputeAccuracy(genuine, impostor);
  size_t drawable = 0;
  // A rate of 0 has no logarithm, so such a threshold has no place on the curve.
  for (const auto& r : figures.curve) drawable += r.fmr > 0 && r.fnmr > 0 ? 1 : 0;
  // Without such thresholds the count below would match even if nothing were left out.
  ASSERT_LT(drawable, figures.curve.size()) << "the set has thresholds with a rate of 0";
  const std::string svg = AccuracyPlotSvg(genuine, impostor, figures, "set");
  // The 8 skips points=" itself, so the text runs from the first coordinate to the closing quote.
  const size_t start = svg.find("points=\"") + 8;
  const std::string points = svg.substr(start, svg.find('"', start) - start);
  // Each point is written as x,y, so the commas count the points.
  EXPECT_EQ(static_cast<size_t>(std::count(points.begin(), points.end(), ',')), drawable)
      << "one point for each threshold where both rates can sit on a log axis";
  EXPECT_NE(svg.find(">25%</text>"), std::string::npos) << "a share tick";
  EXPECT_NE(svg.find(">0</text>"), std::string::npos) << "a score tick";
}

TEST(SyntheticPrints, RepeatableDistinctAndShaped) {
  SynthOptions options;
  options.width = 160;
  options.height = 192;
  const SynthFinger a = MakeSynthFinger(options, 0);
  const GreyImage first = MakeImpression(a, options, 0, 1);
  EXPECT_EQ(first.width, 160);
  EXPECT_EQ(first.height, 192);
  // The finger is made anew here, so both steps must be repeatable, not just the impression.
  EXPECT_EQ(MakeImpression(MakeSynthFinger(options, 0), options, 0, 1).pixels, first.pixels);
  EXPECT_NE(MakeImpression(a, options, 0, 2).pixels, first.pixels);
  options.seed = 2;
  // The finger has to be rebuilt, as `a` was made with the earlier seed.
  EXPECT_NE(MakeImpression(MakeSynthFinger(options, 0), options, 0, 1).pixels, first.pixels);
  // Ridges and valleys, not a flat picture: dark and light pixels both plentiful.
  size_t dark = 0, light = 0;
  // Values from 150 to 190 count as neither. Of the 30720 pixels more than 3840 must be dark and
  // more than 7680 light.
  for (std::uint8_t v : first.pixels) {
    dark += v < 150;
    light += v > 190;
  }
  EXPECT_GT(dark, first.pixels.size() / 8);
  EXPECT_GT(light, first.pixels.size() / 4);
}

TEST(SyntheticPrints, OrientationTurnsHalfATurnAroundACore) {
  // Around a core the ridge direction turns by pi over one loop (a quarter of the way
  // round: pi / 4), around a delta by -pi.
  const std::vector<SingularPoint> core = {{0, 0, true}};
  EXPECT_NEAR(FieldOrientation(core, 0, 10, 0), 0, 1e-9);
  EXPECT_NEAR(FieldOrientation(core, 0, 0, 10), std::numbers::pi / 4, 1e-9);
  // Half-way round the core the position angle is pi, and the ridge has turned by half of that.
  EXPECT_NEAR(FieldOrientation(core, 0, -10, 0), std::numbers::pi / 2, 1e-9);
  const std::vector<SingularPoint> delta = {{0, 0, false}};
  // A quarter turn gives -pi / 4. A ridge direction has no head or tail, so this is the same as 3
  // pi / 4, the form expected here.
  EXPECT_NEAR(FieldOrientation(delta, 0, 0, 10), 3 * std::numbers::pi / 4, 1e-9);
}

}  // namespace
}  // namespace vexa::tool
