// The drawing classes of the skinned dialogs, checked by the pixels they paint.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "platform/ui/font.h"
#include "support/dib_bytes.h"
#include "ui/drawing/bitmap_slider.h"
#include "ui/drawing/cis_bitmap.h"
#include "ui/drawing/gradient_progress.h"
#include "ui/drawing/gray_dib.h"
#include "ui/drawing/mem_dc.h"
#include "ui/drawing/my_static.h"
#include "ui/drawing/resource_dib.h"
#include "ui/winsys_fixture.h"

namespace vexa::ui {
namespace {

using namespace platform::ui;
using platform::ModuleStateScope;
using platform::SkinPack;
using platform::SkinPackBuilder;
using platform::ui::test::Drain;

// Checks the bitmap and control classes by painting them into memory surfaces and comparing
// pixels. Paint sends a control its paint message together with a device context, so no screen is
// involved. Bitmaps that come from a skin are built as bytes, packed with SkinPackBuilder and made
// current through a ModuleStateScope, which has to stand while they are loaded by number. Control
// tests place their windows under a parent made in SetUp and call Drain where posted messages must
// arrive before a check.
constexpr Color kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kGrey = Rgb(9, 9, 9),
                kGreen = Rgb(0, 255, 0);

Color Grey(int v) {
  return Rgb(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v));
}

// Paints a window into a surface of its size.
Surface Paint(WindowId window, Color fill = 0) {
  // The fill colour shows through wherever the control leaves pixels unpainted. The device context
  // travels as an integer holding its address, so mem has to outlive the message; SendMessage
  // returns only once the paint is done, and the surface can be read straight after it.
  const Rect r = GetWindowRect(window);
  MemoryDC mem(r.width(), r.height(), fill);
  SendMessage(window, msg::kPaint, 0, reinterpret_cast<std::intptr_t>(&mem.dc()));
  return mem.surface();
}

TEST(CGrayDIBTest, TopDownFrameIsStoredBottomUpInPaddedRows) {
  CGrayDIB dib;
  ASSERT_TRUE(dib.Create(3, 3, {0, 0, 0}, {255, 255, 255}, 0xFFFFFFFF));
  const std::uint8_t frame[] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  ASSERT_TRUE(dib.SetBits(frame, sizeof frame));
  // Rows are padded to a multiple of four bytes, so a width of 3 takes 4 and three rows take 12,
  // while the frame handed in is packed into 9. The last row of the frame is stored first.
  EXPECT_EQ(dib.header().size_image, 12u);
  EXPECT_EQ(dib.pixels(), (std::vector<std::uint8_t>{3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0}));
  // Drawn the right way up.
  MemoryDC mem(3, 3);
  const Rect all{0, 0, 3, 3};
  dib.Draw(mem.dc(), &all);
  EXPECT_EQ(mem.surface().Pixel(0, 0), Grey(1));
  EXPECT_EQ(mem.surface().Pixel(2, 2), Grey(3));
  // A short buffer is refused and leaves the frame as it was.
  EXPECT_FALSE(dib.SetBits(frame, 8));
  EXPECT_FALSE(dib.SetBits(nullptr, 9));
  EXPECT_EQ(dib.pixels()[0], 3);
}

TEST(CGrayDIBTest, ColourTableByOffsetAndBaseColour) {
  CGrayDIB ramp;
  ASSERT_TRUE(ramp.Create(4, 4, {0, 0, 0}, {255, 255, 255}, static_cast<std::uint32_t>(-1)));
  for (int i = 0; i < 222; ++i) EXPECT_EQ(ramp.color_table()[static_cast<std::size_t>(i)], Grey(i)) << i;
  for (int i = 222; i < 256; ++i) EXPECT_EQ(ramp.color_table()[static_cast<std::size_t>(i)], kWhite) << i;
  ASSERT_TRUE(ramp.palette());
  EXPECT_EQ(ramp.palette()->size(), 256u);
  EXPECT_EQ(ramp.palette()->entries()[100], (PaletteEntry{100, 100, 100, 0}));

  struct Case {
    ChannelColor base;
    ChannelColor highlight;
    std::uint32_t offset;
    int index;
    Color expected;
  };
  for (const Case& c :
       {Case{{0, 0, 255}, {0, 0, 0}, 300, 10, Rgb(10, 10, 255)},  // blue fixed, ramp elsewhere
        Case{{0, 0, 0}, {0, 0, 0}, 100, 0, Rgb(100, 100, 100)},
        Case{{0, 0, 0}, {0, 0, 0}, 100, 150, Rgb(222, 222, 250)},  // red, green stop at 222
        Case{{0, 0, 0}, {0, 0, 0}, 256, 200, Rgb(222, 222, 255)}, Case{{0, 40, 0}, {0, 0, 0}, 0, 5, Rgb(5, 40, 5)},
        Case{{0, 0, 0}, {0x1DE, 0x100, 0xE1}, 0, 240, Rgb(222, 0, 225)}}) {  // low bytes only
    CGrayDIB dib;
    ASSERT_TRUE(dib.Create(1, 1, c.base, c.highlight, c.offset));
    EXPECT_EQ(dib.color_table()[static_cast<std::size_t>(c.index)], c.expected) << c.offset << " " << c.index;
  }
}

TEST(CGrayDIBTest, RefusesSizesItCannotHoldAndDrawsNothingEmpty) {
  CGrayDIB dib;
  EXPECT_FALSE(dib.Create(0, 5, {}, {}, 0));
  EXPECT_FALSE(dib.Create(5, 0, {}, {}, 0));
  EXPECT_FALSE(dib.Create(0xFFFFFFFF, 0xFFFFFFFF, {}, {}, 0));
  // 3,600,000,000 bytes fit an unsigned 32-bit size but not a signed one, so this case differs
  // from the one above, whose product overflows both.
  EXPECT_FALSE(dib.Create(60000, 60000, {}, {}, 0));
  EXPECT_FALSE(dib.palette());
  MemoryDC mem(2, 2, kRed);
  const Rect all{0, 0, 2, 2};
  // After the refused sizes there is no palette and no picture, and Draw must leave the target as
  // it was.
  dib.Draw(mem.dc(), &all);
  EXPECT_EQ(mem.surface().pixels(), std::vector<Color>(4, kRed));
}

class SkinTest : public platform::ui::test::WinsysTest {
 protected:
  // Makes the built pack the current skin, and has to be called before anything is loaded by
  // number. A failed ASSERT returns from this helper only, not from the test that called it.
  void Use(SkinPackBuilder& builder) {
    skin_ = SkinPack::Parse(builder.Serialize());
    ASSERT_NE(skin_, nullptr);
    scope_.emplace(skin_);
  }
  void TearDown() override {
    // The base tear-down runs while the skin is still current; the scope ends only after it.
    WinsysTest::TearDown();
    scope_.reset();
  }
  // Held for the whole test and declared before scope_, so it is destroyed after it. The scope is
  // optional because it can start only once a test has built its pack.
  std::shared_ptr<const SkinPack> skin_;
  std::optional<ModuleStateScope> scope_;
};

TEST_F(SkinTest, ResourceDibCopiesExactlyItsBytesAndDrawsWithItsPalette) {
  // Only the first and last of the 200 entries differ from green, and the two pixels use indices
  // 199 and 0, so a table cut short or shifted would show in the drawn colours.
  std::vector<Color> table(200, kGreen);
  table[0] = kRed;
  table[199] = kBlue;
  std::vector<std::uint8_t> eight = vexa::test::MakeDib({2, 1, 8, {199, 0}, table, false, false, 200});
  // Taken before the 64 extra bytes are added, so the size check below fails if the loader copies
  // to the end of the resource.
  const std::size_t exact = eight.size();
  eight.insert(eight.end(), 64, 0xEE);  // whatever follows is not the bitmap's
  const std::vector<std::uint8_t> core = vexa::test::MakeDib({1, 2, 24, {kRed, kBlue}, {}, true});
  SkinPackBuilder builder;
  // Bitmap 3 is the second one less its last byte, so its final row is incomplete. Number 4 is
  // left out on purpose and asked for below.
  builder.AddBitmap(1, eight).AddBitmap(2, core).AddBitmap(3, std::span(core).first(core.size() - 1));
  Use(builder);

  CResourceDIB dib(1);
  ASSERT_TRUE(dib.loaded());
  EXPECT_EQ(dib.bytes().size(), exact);
  EXPECT_EQ(dib.NumColors(), 200u);
  EXPECT_EQ(dib.info_header(), 1);
  ASSERT_TRUE(dib.palette());
  EXPECT_EQ(dib.palette()->size(), 200u);
  MemoryDC mem(4, 2, kGrey);
  dib.Draw(1, 1, mem.dc());
  // Drawn at (1, 1), the 2 x 1 bitmap covers only the middle two pixels of the lower row: index
  // 199 is blue, index 0 is red.
  EXPECT_EQ(mem.surface().pixels(), (std::vector<Color>{kGrey, kGrey, kGrey, kGrey, kGrey, kBlue, kRed, kGrey}));

  // Loading again into the same object must replace everything: a 24-bit bitmap has no colour
  // table, so the count drops to 0 and the old palette goes.
  EXPECT_EQ(dib.LoadFromResource(2), 1);
  EXPECT_EQ(dib.info_header(), 0);
  EXPECT_EQ(dib.NumColors(), 0u);
  EXPECT_FALSE(dib.palette());
  EXPECT_EQ(dib.bytes().size(), core.size());
  EXPECT_EQ(dib.height(), 2);

  // A failed load does not fall back to the bitmap loaded before it; the object ends up empty and
  // Draw then paints nothing.
  EXPECT_EQ(dib.LoadFromResource(3), 0);  // a row cut short
  EXPECT_FALSE(dib.loaded());
  EXPECT_EQ(dib.LoadFromResource(4), 0);  // absent
  MemoryDC untouched(2, 2, kGrey);
  dib.Draw(0, 0, untouched.dc());
  EXPECT_EQ(untouched.surface().pixels(), std::vector<Color>(4, kGrey));
}

TEST(CMyMemDCTest, DrawsOffScreenOverTheClipBoxAndCopiesItBack) {
  Surface target(6, 4, kGrey);
  DeviceContext dc(target, {1, 0}, {2, 1, 5, 3});  // own coordinates: clip box (1, 1)-(4, 3)
  {
    // The inner block matters: the copy back happens when this object is destroyed, so the target
    // is grey inside the block and changed after it.
    CMyMemDC memory(&dc);
    EXPECT_EQ(memory.clip_box(), (Rect{1, 1, 4, 3}));
    // Larger than the clip box on purpose; after the copy only the part inside the box may have
    // changed.
    memory->FillRect({0, 0, 6, 4}, kRed);
    // The origin is (1, 0), so (3, 2) here is target pixel (4, 2), the blue one expected below.
    memory->SetPixel(3, 2, kBlue);
    EXPECT_EQ(target.Pixel(2, 1), kGrey);  // nothing shows before the copy
  }
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      const Color expected = !inside ? kGrey : (x == 4 && y == 2 ? kBlue : kRed);
      EXPECT_EQ(target.Pixel(x, y), expected) << x << "," << y;
    }
  }
}

class ControlTest : public platform::ui::test::WinsysTest {
 protected:
  void SetUp() override { parent_ = Make(nullptr, {.rect = Rect::FromSize(0, 0, 300, 300), .visible = true}); }
  WindowId parent_ = 0;
};

TEST_F(ControlTest, GradientAtHalfDrawsOnePixelBandsUpToTheMiddleThenTheBackground) {
  auto bar = MakeControl<CGradientProgressCtrl>(parent_, 1, Rect::FromSize(0, 0, 200, 4));
  bar->SetBkColor(kGrey);
  bar->SetRange(0, 100);
  bar->SetPos(50);
  const Surface s = Paint(bar->id());
  // Bands are narrower than a pixel here, so the first pixel shows the second band's colour.
  EXPECT_EQ(s.Pixel(0, 0), Rgb(254, 0, 1));
  int last_band = 0;
  for (int x = 1; x < 200; ++x) {
    const Color c = s.Pixel(x, 0);
    if (c == kGrey) break;
    last_band = x;
    const Color before = s.Pixel(x - 1, 0);
    // Red falls and blue rises by at most two steps a pixel: bands of about one pixel.
    EXPECT_LE(static_cast<int>((before >> 16) & 0xFF) - static_cast<int>((c >> 16) & 0xFF), 2) << x;
    EXPECT_GE(static_cast<int>((before >> 16) & 0xFF) - static_cast<int>((c >> 16) & 0xFF), 0) << x;
    EXPECT_EQ((c >> 8) & 0xFF, 0u);
  }
  // Half of 200 pixels is 100; the range allows the last band to reach one pixel past the middle.
  EXPECT_GE(last_band, 100);
  EXPECT_LE(last_band, 101);
  // Row 3 is the lowest of the four, so this also shows that the background reaches the bottom
  // edge.
  for (int x = last_band + 1; x < 200; ++x) EXPECT_EQ(s.Pixel(x, 3), kGrey) << x;
  const Color middle = s.Pixel(100, 0);
  // Pixel 100 lies halfway along the full width, so red and blue are both near 255 / 2. The
  // gradient spans the whole bar, not just the filled part.
  EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 128, 2);
}

TEST_F(ControlTest, GradientEdgeCasesPaintSoundly) {
  auto bar = MakeControl<CGradientProgressCtrl>(parent_, 1, Rect::FromSize(0, 0, 20, 2));
  bar->SetBkColor(kGrey);
  bar->SetRange(10, 20);
  bar->SetPos(25);  // outside the range: the face colour
  EXPECT_EQ(Paint(bar->id()).pixels(), std::vector<Color>(40, kControlFace));
  bar->SetStartColor(kGreen);
  bar->SetEndColor(kGreen);
  bar->SetRange(0, 20);
  bar->SetPos(10);  // equal colours: no steps, the filled half in the start colour
  const Surface equal = Paint(bar->id());
  EXPECT_EQ(equal.Pixel(9, 1), kGreen);
  EXPECT_EQ(equal.Pixel(10, 1), kGrey);
  bar->SetRange(-10, 0);
  bar->SetPos(-5);  // an upper bound of 0: nothing filled, no division by it
  bar->ShowPercent(true);
  Surface expected(20, 2, kGrey);  // the background and "0%" over it
  DeviceContext expected_dc(expected);
  platform::ui::UiFont(platform::FontFace::kText).DrawCentred(expected_dc, {0, 0, 20, 2}, "0%", kWhite);
  EXPECT_EQ(Paint(bar->id()).pixels(), expected.pixels());
}

TEST_F(ControlTest, GradientPercentTextRoundsPositionTimesHundredOverUpper) {
  // Halves are rounded to even, and position x 100 / upper is exact where position / upper
  // x 100 is not: 23 of 40 is 57.5, shown as 58, and 109 of 200 is 54.5, shown as 54.
  struct Case {
    int position, upper;
    const char* text;
  };
  for (const Case& c : {Case{23, 40, "58%"}, Case{109, 200, "54%"}, Case{1, 3, "33%"}, Case{40, 40, "100%"}}) {
    auto bar = MakeControl<CGradientProgressCtrl>(parent_, 1, Rect::FromSize(0, 0, 60, 12));
    bar->SetRange(0, c.upper);
    bar->SetPos(c.position);
    Drain();
    Surface expected = Paint(bar->id());
    DeviceContext expected_dc(expected);
    platform::ui::UiFont(platform::FontFace::kText).DrawCentred(expected_dc, {0, 0, 60, 12}, c.text, kWhite);
    bar->ShowPercent(true);
    EXPECT_EQ(Paint(bar->id()).pixels(), expected.pixels()) << c.position << " of " << c.upper;
    DestroyWindow(bar->id());
  }
}

TEST_F(ControlTest, GradientSetPosFromAnotherThreadIsPostedNotWaitedFor) {
  auto bar = MakeControl<CGradientProgressCtrl>(parent_, 1, Rect::FromSize(0, 0, 20, 2));
  // If SetPos waited for this thread to handle the message, join would never return and the test
  // would hang.
  std::thread([&] { bar->SetPos(70); }).join();  // this thread serves no message meanwhile
  // GetPos already answers with the new value while pos() still has the old one; pos() changes
  // only when the posted message is handled in Drain.
  EXPECT_EQ(bar->GetPos(), 70);
  EXPECT_EQ(bar->pos(), 0);
  Drain();
  EXPECT_EQ(bar->pos(), 70);
}

TEST_F(ControlTest, SliderWithoutAThumbBitmapShowsAGrey3dThumb) {
  SkinPackBuilder builder;
  builder.AddBitmap(5, vexa::test::MakeDib({40, 12, 24, std::vector<std::uint32_t>(480, kBlue), {}}));
  auto skin = SkinPack::Parse(builder.Serialize());
  ModuleStateScope use_skin(skin);
  auto slider = MakeControl<CBitmapSliderCtrl>(parent_, 1, Rect::FromSize(0, 0, 40, 12));
  EXPECT_EQ(slider->SetBitmaps(5), 1);
  EXPECT_EQ(slider->SetBitmaps(5, 6), 0);  // the thumb is missing
  slider->SetBitmaps(5);
  slider->SetRange(0, 3);
  slider->SetPos(3);
  const Rect thumb = slider->ThumbRect();
  EXPECT_EQ(thumb, (Rect{30, 0, 40, 12}));
  const Surface s = Paint(slider->id());
  EXPECT_EQ(s.Pixel(0, 0), kBlue);  // the channel
  EXPECT_EQ(s.Pixel(29, 5), kBlue);
  EXPECT_EQ(s.Pixel(30, 0), kWhite);  // outer frame, light then dark
  EXPECT_EQ(s.Pixel(39, 11), Rgb(0, 0, 0));
  EXPECT_EQ(s.Pixel(31, 1), Rgb(0xDF, 0xDF, 0xDF));  // inner frame
  EXPECT_EQ(s.Pixel(38, 10), Rgb(0x7F, 0x7F, 0x7F));
  EXPECT_EQ(s.Pixel(34, 5), Rgb(0xBF, 0xBF, 0xBF));  // face
}

TEST_F(ControlTest, SliderTellsTheParentOfPressesOnlyWhenAsked) {
  std::shared_ptr<platform::ui::test::RecordingHandler> parent_handler;
  // This test needs a parent whose messages are recorded, so it makes one of its own instead of
  // using parent_.
  const WindowId parent = Make(&parent_handler, {.rect = Rect::FromSize(0, 0, 50, 50), .visible = true});
  auto slider = MakeControl<CBitmapSliderCtrl>(parent, 1, Rect::FromSize(0, 0, 40, 12));
  InputMouse(msg::kLButtonDown, {5, 5});
  InputMouse(msg::kLButtonUp, {5, 5});
  Drain();
  EXPECT_TRUE(parent_handler->Seen(CBitmapSliderCtrl::kButtonDownMessage).empty());
  slider->SetNotify(true);
  InputMouse(msg::kLButtonDown, {5, 5});
  InputMouse(msg::kLButtonUp, {5, 5});
  Drain();
  // Exactly one message of each kind: the press made before SetNotify must not turn up late.
  EXPECT_EQ(parent_handler->Seen(CBitmapSliderCtrl::kButtonDownMessage).size(), 1u);
  EXPECT_EQ(parent_handler->Seen(CBitmapSliderCtrl::kButtonUpMessage).size(), 1u);
}

TEST_F(ControlTest, StaticWithoutAnImageDrawsTheProgressLine) {
  // A width of 114 leaves a line of 100 pixels between margins of 7, from 7 to 106, in rows 10 to
  // 12. One percent is then one pixel, and 50 percent paints 7 to 56 red and 57 to 106 blue.
  auto label = MakeControl<CMyStatic>(parent_, 1, Rect::FromSize(0, 0, 114, 20));
  label->SetBackgroundColor(kGrey);
  label->SetProgressLine(true, 50);  // 50 of 100 pixels
  const Surface s = Paint(label->id());
  EXPECT_EQ(s.Pixel(6, 11), kGrey);
  EXPECT_EQ(s.Pixel(7, 10), kRed);
  EXPECT_EQ(s.Pixel(56, 12), kRed);
  EXPECT_EQ(s.Pixel(57, 12), kBlue);
  EXPECT_EQ(s.Pixel(106, 10), kBlue);
  EXPECT_EQ(s.Pixel(107, 10), kGrey);
  EXPECT_EQ(s.Pixel(50, 9), kGrey);
  EXPECT_EQ(s.Pixel(50, 13), kGrey);
  label->SetProgressLine(true, 1000);  // a percent past 100 fills the line, no further
  EXPECT_EQ(Paint(label->id()).Pixel(107, 10), kGrey);
}

TEST_F(ControlTest, StaticShowsItsImageAndComposesTheOverlay) {
  auto label = MakeControl<CMyStatic>(parent_, 1, Rect::FromSize(0, 0, 4, 2));
  label->SetImageSize(4, 2);
  label->SetColors({0, 0, 0}, {255, 255, 255});
  // Two rows of four, top row first. 230 is the one value past the ramp's end at 222, so it shows
  // the highlight colour and not a grey.
  const std::vector<std::uint8_t> image = {10, 20, 30, 230, 40, 50, 60, 70};
  label->SetImage(image, "caption", 1, 2, "text", 3);
  EXPECT_EQ(label->caption(), "caption");
  EXPECT_EQ(label->text(), "text");
  EXPECT_EQ(label->numbers(), (std::array<std::uint32_t, 3>{1, 2, 3}));
  Surface s = Paint(label->id());
  EXPECT_EQ(s.Pixel(0, 0), Grey(10));
  EXPECT_EQ(s.Pixel(3, 0), kWhite);  // paper takes the highlight
  EXPECT_EQ(s.Pixel(3, 1), Grey(70));

  Bitmap picture(Surface(2, 1, kRed));
  picture.surface().SetPixel(1, 0, kWhite);
  // The overlay is two pixels wide, so it covers (1, 1) with red and (2, 1) with white.
  label->SetOverlay(std::make_shared<CCISBitmap>(picture), {1, 1});
  label->SetGreyOffset(5);
  s = Paint(label->id());
  // The offset of 5 lifts 10 to 15 here, and 60 to 65 under the white overlay pixel.
  EXPECT_EQ(s.Pixel(0, 0), Grey(15));
  EXPECT_EQ(s.Pixel(1, 1), kRed);
  EXPECT_EQ(s.Pixel(2, 1), Grey(65));  // white in the overlay lets the image through
  label->SetImage({});                 // no image: the background and the overlay
  label->SetBackgroundColor(kGrey);
  s = Paint(label->id());
  EXPECT_EQ(s.Pixel(0, 0), kGrey);
  EXPECT_EQ(s.Pixel(1, 1), kRed);
}

TEST(CCISBitmapTest, TransparentDrawsPlainAndMirroredLeaveTheBackground) {
  Bitmap picture(Surface(3, 1));
  picture.surface().SetPixel(0, 0, kWhite);
  picture.surface().SetPixel(1, 0, kRed);
  picture.surface().SetPixel(2, 0, kBlue);
  CCISBitmap bitmap(picture);
  struct Case {
    bool mirrored;
    std::vector<Color> expected;
  };
  for (const Case& c :
       {Case{false, {kGreen, kGreen, kRed, kBlue, kGreen}}, Case{true, {kGreen, kBlue, kRed, kGreen, kGreen}}}) {
    MemoryDC target(5, 1, kGreen);
    target.dc().SetBkColor(kRed);
    if (c.mirrored) {
      bitmap.DrawTransparentMirrored(target.dc(), 1, 0, kWhite);
    } else {
      bitmap.DrawTransparent(target.dc(), 1, 0, kWhite);
    }
    EXPECT_EQ(target.surface().pixels(), c.expected) << c.mirrored;
    EXPECT_EQ(target.dc().bk_color(), kRed);
  }
  MemoryDC plain(3, 1, kGreen);
  bitmap.Draw(plain.dc(), 0, 0);
  EXPECT_EQ(plain.surface().pixels(), (std::vector<Color>{kWhite, kRed, kBlue}));
}

}  // namespace
}  // namespace vexa::ui
