// The enrolment wizard's layout numbers, control places, hint letters, guide pictures
// and the pieces of its paint, against skins made in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "platform/ui/surface.h"
#include "ui/enroll_wizard.h"
#include "ui/enroll_wizard_layout.h"

namespace vexa::ui {

// Readable failure messages.
void PrintTo(const ButtonPlace& p, std::ostream* os) {
  *os << "{" << static_cast<int>(p.button) << " at " << p.at.x << "," << p.at.y << "}";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads stand in the namespace
// of their types, ahead of the unnamed one below. Without them a failed comparison would dump raw
// bytes.
void PrintTo(const HintLetter& h, std::ostream* os) {
  *os << "{'" << h.letter << "' at " << h.at.x << "," << h.at.y << "}";
}

namespace {

using platform::ModuleStateScope;
using platform::SkinPack;
using platform::SkinPackBuilder;
using platform::ui::Color;
using platform::ui::MemoryDC;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Rgb;
namespace bmp = enroll_bitmap;
namespace lay = enroll_layout;
using B = WizardButton;

// Appends the value low byte first, the byte order of bitmap headers whatever the host's own
// order.
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Builds the 40-byte BITMAPINFOHEADER, with no pixel bytes after it. The field order fixes the
// offsets: the width starts at byte 4 and the height at byte 8, which a later test relies on to
// falsify the height.
std::vector<std::uint8_t> InfoHeader(int width, int height, int bits, std::uint32_t used_colors = 0) {
  std::vector<std::uint8_t> b;
  PutU32(b, 40);
  PutU32(b, static_cast<std::uint32_t>(width));
  PutU32(b, static_cast<std::uint32_t>(height));
  PutU16(b, 1);
  PutU16(b, static_cast<std::uint16_t>(bits));
  for (int i = 0; i < 4; ++i) PutU32(b, 0);  // compression, image size, resolutions
  PutU32(b, used_colors);
  PutU32(b, 0);
  return b;
}

// A 24-bit bitmap of one colour, rows padded to 4 bytes.
std::vector<std::uint8_t> SolidDib(int width, int height, Color c) {
  std::vector<std::uint8_t> b = InfoHeader(width, height, 24);
  // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and give a stride of 16,
  // while 381 pixels take 1143 and give 1144.
  const int stride = (width * 3 + 3) / 4 * 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < stride; ++x) {
      // x counts bytes, not pixels, so x % 3 picks the colour byte. The low byte of the colour
      // goes first, where a 24-bit bitmap keeps blue. Bytes past width * 3 are padding and stay 0.
      const int channel = x % 3;
      const bool pixel = x < width * 3;
      b.push_back(pixel ? static_cast<std::uint8_t>(c >> (8 * channel)) : 0);
    }
  }
  return b;
}

// Sends the builder's content through its serialized form, so the tests read skins by way of the
// parser. EXPECT is used because ASSERT can't return from a function with a result; on a parse
// failure the caller gets a null pack and goes on.
std::shared_ptr<const SkinPack> Pack(const SkinPackBuilder& builder) {
  std::string error;
  auto pack = SkinPack::Parse(builder.Serialize(), &error);
  EXPECT_TRUE(pack) << error;
  return pack;
}

// A distinct colour for each bitmap id, so a pixel tells which picture is drawn there.
Color ColorOfId(std::uint32_t id) {
  // The low 16 bits of the id go into red and green, so ids below 65536 can't collide: 1107 is
  // 0x0453 and gives (4, 83, 90). The fixed blue part also keeps each colour different from black,
  // which the tests take to mean that nothing was drawn.
  return Rgb(static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 0x5A);
}

// A skin with the frame, every page picture, the banner and the kept pictures, each a
// solid block of its id's colour.
SkinPackBuilder PictureSkin() {
  SkinPackBuilder b;
  // The frame is as large as the 381 by 452 surfaces the paint tests use, so it covers them fully.
  // The pages are smaller and leave the frame visible around them.
  b.AddBitmap(bmp::kFrame, SolidDib(381, 452, ColorOfId(bmp::kFrame)));
  for (std::uint32_t page : {bmp::kPageWelcome, bmp::kPageFingers, bmp::kPageCapture, bmp::kPageFinish}) {
    b.AddBitmap(page, SolidDib(337, 300, ColorOfId(page)));
  }
  b.AddBitmap(bmp::kFingerBanner, SolidDib(337, 40, ColorOfId(bmp::kFingerBanner)));
  for (std::uint32_t id = 1107; id <= 1126; ++id) b.AddBitmap(id, SolidDib(20, 10, ColorOfId(id)));
  for (std::uint32_t id : {bmp::kHandLifted0, bmp::kHandLifted1}) b.AddBitmap(id, SolidDib(20, 10, ColorOfId(id)));
  // The 5 by 5 size matters to the finish mark test, which counts 25 pixels for each mark.
  b.AddBitmap(bmp::kFinishMark, SolidDib(5, 5, ColorOfId(bmp::kFinishMark)));
  return b;
}

// A box is read from four consecutive strings (x, y, width, height), a position from two and a
// colour from three. Each string set here replaces one component, and the others in the same
// expectation come from the code defaults.
TEST(EnrollLayoutTest, ValuesComeFromTheSkinAndFallBackToTheCodeDefaults) {
  SkinPackBuilder b;
  b.AddString(150, "6");       // first bar height, as the library's own table has it
  // Leading blanks are skipped and reading stops at the first character that is no digit, so this
  // gives 41, the x of kWelcomeBox. Its y, 307, is the code's value.
  b.AddString(108, "  41xy");  // read the way atoi reads
  // A string that is present but has no digits counts as 0 and doesn't fall back: the y of kAdjust
  // becomes 0, not the default 38.
  b.AddString(164, "abc");     // no digits: 0
  // Too large for 32 bits. The expected result is the cap kMaxCoordinate, not a wrapped number.
  b.AddString(100, "99999999999");
  b.AddString(134, "-20");  // a negative width
  b.AddString(140, "300");  // colour components outside 0..255
  b.AddString(141, "-5");
  const auto pack = Pack(b);
  ModuleStateScope scope(pack);

  EXPECT_EQ(lay::Box(lay::kFirstBar), Rect::FromSize(51, 177, 79, 6));
  EXPECT_EQ(lay::Position(lay::kWelcomeBox), (Point{41, 307}));
  EXPECT_EQ(lay::Position(lay::kAdjust), (Point{38, 0}));
  EXPECT_EQ(lay::Value(lay::kPageOrigin), lay::kMaxCoordinate);
  // The width of -20 becomes 0, so the box is empty but not inverted; its height of 88 is
  // untouched.
  EXPECT_EQ(lay::Box(lay::kFirstImage), Rect::FromSize(51, 86, 0, 88));
  // Components are clamped one by one: 300 becomes 255, -5 becomes 0, and the missing third takes
  // the default 223.
  EXPECT_EQ(lay::ColorOf(lay::kPanelColor), Rgb(255, 0, 223));
  // Strings the skin lacks take the code's values.
  EXPECT_EQ(lay::Box(lay::kSecondBar), Rect::FromSize(51, 295, 79, 4));
  EXPECT_EQ(lay::ColorOf(lay::kBarStartColor), Rgb(255, 0, 0));
  EXPECT_EQ(lay::ColorOf(lay::kImageBaseColor), Rgb(0, 0, 255));
  EXPECT_EQ(lay::Position(lay::kBanner), (Point{22, 280}));
}

// String 143 moves the left edge and 166 sets the height. The top of 86 and the width of 226 are
// code defaults, so the area follows the guide text wherever a skin puts it.
TEST(EnrollLayoutTest, GuideAreaIsTheGuideTextPositionWithItsOwnSize) {
  SkinPackBuilder b;
  b.AddString(143, "140");
  b.AddString(166, "250");
  const auto pack = Pack(b);
  ModuleStateScope scope(pack);
  EXPECT_EQ(GuideTextArea(EnrollPicturePlaces::Read()), Rect::FromSize(140, 86, 226, 250));
}

// The hint digit over each finger button is the digit of that button's hot key.
TEST(EnrollLayoutTest, FingerButtonsHintTheirHotKeyDigits) {
  // An empty skin, when selected, makes the lookups give the code's values and not those of the
  // library's own table.
  const auto pack = Pack(SkinPackBuilder{});
  ModuleStateScope scope(pack);
  EnrollPageState state;
  state.page = bmp::kPageFingers;
  // Only enabled fingers get a hint, so all must be on for each button's digit to be found.
  state.finger_enabled.fill(true);
  const std::vector<HintLetter> hints = HotKeyHints(state);
  for (const enroll::FingerButton& button : enroll::kFingerButtons) {
    const int index = FingerLayoutIndex(button.finger_id);
    // This must stop the test: an index of -1 cast to unsigned below would wrap and read an
    // unrelated string.
    ASSERT_GE(index, 0);
    // Each button takes two strings, x then y, so index i starts at kFingerButtons + 2 * i.
    const Point at = lay::Position(lay::kFingerButtons + 2 * static_cast<std::uint32_t>(index));
    EXPECT_NE(std::find(hints.begin(), hints.end(), HintLetter{button.digit, at}), hints.end())
        << "finger " << int{button.finger_id};
  }
  // 0 and 11 are the nearest ids outside the valid range of 1 to 10. Those outside give -1, which
  // callers have to check before using the result as an offset.
  for (int bad : {0, 11, -1, 255}) EXPECT_EQ(FingerLayoutIndex(bad), -1);
}

// The expected lists are compared as whole vectors, so the order of the letters counts as well as
// their places. All places are the code defaults.
TEST(EnrollLayoutTest, HintLettersByPage) {
  const auto pack = Pack(SkinPackBuilder{});
  ModuleStateScope scope(pack);
  auto state = [](std::uint32_t page) {
    EnrollPageState s;
    s.page = page;
    return s;
  };
  struct Case {
    const char* name;
    EnrollPageState state;
    std::vector<HintLetter> expected;
  };
  std::vector<Case> cases;
  cases.push_back({"welcome", state(bmp::kPageWelcome), {{'D', {198, 307}}, {'C', {272, 339}}, {'N', {198, 339}}}});
  {
    EnrollPageState s = state(bmp::kPageWelcome);
    // Embedding gives the welcome page a Back button as well, whose place comes from strings 106
    // and 107. Its y of 229 is the code default, not the 339 in the library's own table.
    s.embedded = true;
    cases.push_back(
        {"welcome, embedded", s, {{'D', {198, 307}}, {'C', {272, 339}}, {'N', {198, 339}}, {'B', {124, 229}}}});
  }
  {
    EnrollPageState s = state(bmp::kPageFingers);
    // With no finger counted, Back stands alone at x 198. Once Next is visible it takes that
    // place, and Back moves left to x 125.
    s.back_visible = true;
    cases.push_back({"fingers, none counts", s, {{'C', {272, 339}}, {'B', {198, 339}}}});
    s.next_visible = true;
    // The enabled entry at index 2 adds the digit 3 after the letters.
    s.finger_enabled[2] = true;  // left middle
    cases.push_back(
        {"fingers, one counts", s, {{'C', {272, 339}}, {'B', {125, 339}}, {'N', {198, 339}}, {'3', {101, 101}}}});
    s.back_visible = false;
    s.next_visible = false;
    s.finger_enabled[2] = false;
    cases.push_back({"fingers, Back hidden", s, {{'C', {272, 339}}}});
  }
  {
    EnrollPageState s = state(bmp::kPageCapture);
    // Back and Adjust are hidden by default in the state, so only Cancel's letter is left. Setting
    // both flags brings back B and A.
    cases.push_back({"capture, after the last failure", s, {{'C', {272, 339}}}});
    s.back_visible = s.adjust_visible = true;
    cases.push_back({"capture", s, {{'C', {272, 339}}, {'B', {198, 339}}, {'A', {38, 38}}}});
  }
  {
    EnrollPageState s = state(bmp::kPageFinish);
    // B is expected here although back_visible keeps its default, so the finish page doesn't
    // depend on that flag.
    cases.push_back({"finish", s, {{'C', {272, 339}}, {'B', {125, 339}}, {'F', {198, 339}}}});
    // Embedding changes only the letter of the Done button, from F to N; its place stays (198,
    // 339).
    s.embedded = true;
    cases.push_back({"finish, embedded", s, {{'C', {272, 339}}, {'B', {125, 339}}, {'N', {198, 339}}}});
  }
  for (const Case& c : cases) EXPECT_EQ(HotKeyHints(c.state), c.expected) << c.name;
}

TEST(EnrollLayoutTest, ButtonPlacesByPageFromTheSkin) {
  // A skin that moves every button, so a place read from the wrong string shows.
  SkinPackBuilder b;
  // Each listed id holds an x and the id after it holds the y, and no pair overlaps another.
  // String 104 is "104" and string 105 is "1104", so a button placed from that pair must be at
  // (104, 1104).
  for (std::uint32_t id : {102u, 104u, 106u, 130u, 163u, 171u, 173u, 175u, 203u, 205u}) {
    b.AddString(id, std::to_string(id));
    b.AddString(id + 1, std::to_string(id + 1000));
  }
  const auto pack = Pack(b);
  ModuleStateScope scope(pack);
  auto at = [](std::uint32_t id) { return Point{static_cast<int>(id), static_cast<int>(id + 1000)}; };
  struct Case {
    const char* name;
    std::uint32_t page;
    bool embedded, next_visible;
    std::vector<ButtonPlace> expected;
  };
  // Places are given for hidden buttons too: the finger page lists Next from string 205 even when
  // next_visible is false. That flag only moves Back, from the pair at 130 to the pair at 203. The
  // capture and finish lists have no Cancel, as it keeps its earlier place.
  const Case cases[] = {
      {"welcome", bmp::kPageWelcome, false, false, {{B::kCancel, at(102)}, {B::kNext, at(104)}}},
      {"welcome, embedded",
       bmp::kPageWelcome,
       true,
       false,
       {{B::kCancel, at(102)}, {B::kNext, at(104)}, {B::kBack, at(106)}}},
      {"fingers, none counts",
       bmp::kPageFingers,
       false,
       false,
       {{B::kCancel, at(102)}, {B::kNext, at(205)}, {B::kBack, at(130)}}},
      {"fingers, fingers count",
       bmp::kPageFingers,
       false,
       true,
       {{B::kCancel, at(102)}, {B::kNext, at(205)}, {B::kBack, at(203)}}},
      {"capture", bmp::kPageCapture, false, false, {{B::kBack, at(171)}, {B::kAdjust, at(163)}}},
      {"finish", bmp::kPageFinish, true, false, {{B::kBack, at(175)}, {B::kDone, at(173)}}},
  };
  for (const Case& c : cases) {
    EnrollPageState s;
    s.page = c.page;
    s.embedded = c.embedded;
    s.next_visible = c.next_visible;
    EXPECT_EQ(PageButtonPlaces(s), c.expected) << c.name;
  }
}

TEST(EnrollLayoutTest, GuidePicturesAlternateTheHandByPhase) {
  using namespace enroll_bitmap;
  struct Case {
    std::uint32_t state, phase;
    GuidePictures expected;
  };
  // State 1 shows the same hand in both phases, so the picture stands still while the finger is
  // held. State 3 is the one with its own info picture. State 4 stands for an unknown state: it
  // has no text (id 0) but still gets the default hand and info.
  const Case cases[] = {
      {0, 0, {kGuidePlace, kHandOnSensor0, kInfoAdjust}},
      {0, 1, {kGuidePlace, kHandOnSensor1, kInfoAdjust}},
      {1, 0, {kGuideHold, kHandOnSensor1, kInfoAdjust}},
      {1, 1, {kGuideHold, kHandOnSensor1, kInfoAdjust}},
      {2, 0, {kGuideRemove, kHandLifted0, kInfoAdjust}},
      {2, 1, {kGuideRemove, kHandLifted1, kInfoAdjust}},
      {3, 0, {kGuidePlaceAgain, kHandOnSensor0, kInfoSecondScan}},
      {3, 1, {kGuidePlaceAgain, kHandOnSensor1, kInfoSecondScan}},
      {4, 0, {0, kHandOnSensor0, kInfoAdjust}},
  };
  for (const Case& c : cases) {
    const GuidePictures p = GuidePicturesFor(c.state, c.phase);
    EXPECT_EQ(p.text, c.expected.text) << c.state << "/" << c.phase;
    EXPECT_EQ(p.hand, c.expected.hand) << c.state << "/" << c.phase;
    EXPECT_EQ(p.info, c.expected.info) << c.state << "/" << c.phase;
  }
}

TEST(EnrollLayoutTest, ButtonImagesOfDoneFollowEmbedding) {
  const TrackButtonImages next = TrackButtonImagesOf(B::kNext, false);
  const TrackButtonImages done = TrackButtonImagesOf(B::kDone, false);
  // An embedded Done borrows all three pictures of Next, in line with its hint letter, which turns
  // from F to N.
  const TrackButtonImages done_embedded = TrackButtonImagesOf(B::kDone, true);
  EXPECT_EQ(next.normal, 1089u);
  EXPECT_EQ(done.normal, 1094u);
  EXPECT_EQ(done.pressed, 1092u);
  EXPECT_EQ(done_embedded.normal, next.normal);
  EXPECT_EQ(done_embedded.hover, next.hover);
  EXPECT_EQ(done_embedded.pressed, next.pressed);
}

// ---------------------------------------------------------------------------------------
// Pictures and painting

class EnrollPaintTest : public ::testing::Test {
 protected:
  // The fixture builds the pack but doesn't select it. Each test opens its own ModuleStateScope,
  // so a test can select a different skin instead.
  void SetUp() override { pack_ = Pack(PictureSkin()); }
  std::shared_ptr<const SkinPack> pack_;
};

TEST_F(EnrollPaintTest, EachPageDrawsItsPictureOverTheFrame) {
  ModuleStateScope scope(pack_);
  const Point origin = lay::Position(lay::kPageOrigin);
  for (std::uint32_t page : {bmp::kPageWelcome, bmp::kPageFingers, bmp::kPageCapture, bmp::kPageFinish}) {
    // A new surface for each page keeps one page's pixels from passing for the next one's.
    MemoryDC mem(381, 452);
    DrawPageBackground(mem.dc(), page, origin);
    EXPECT_EQ(mem.surface().Pixel(0, 0), ColorOfId(bmp::kFrame)) << page;
    EXPECT_EQ(mem.surface().Pixel(origin.x - 1, origin.y), ColorOfId(bmp::kFrame)) << page;
    EXPECT_EQ(mem.surface().Pixel(origin.x, origin.y), ColorOfId(page)) << page;
    // The page is 337 by 300, so its last pixel is at offset (336, 299); one column further right
    // the frame must show again.
    EXPECT_EQ(mem.surface().Pixel(origin.x + 336, origin.y + 299), ColorOfId(page)) << page;
    EXPECT_EQ(mem.surface().Pixel(origin.x + 337, origin.y + 299), ColorOfId(bmp::kFrame)) << page;
  }
}

TEST_F(EnrollPaintTest, BannerOnlyOnTheFingerPageOnceFingersCount) {
  ModuleStateScope scope(pack_);
  const Point at = lay::Position(lay::kBanner);
  // All four combinations are tried, and the banner may appear only when the flag is set and the
  // page is the finger page.
  for (bool banner : {false, true}) {
    for (std::uint32_t page : {bmp::kPageFingers, bmp::kPageFinish}) {
      MemoryDC mem(381, 452);
      EnrollPageState s;
      s.page = page;
      s.show_banner = banner;
      DrawFingerBanner(mem.dc(), s);
      const bool drawn = mem.surface().Pixel(at.x, at.y) == ColorOfId(bmp::kFingerBanner);
      EXPECT_EQ(drawn, banner && page == bmp::kPageFingers) << page << " " << banner;
    }
  }
}

TEST_F(EnrollPaintTest, FinishMarksShowTheEnrolledFingersOnly) {
  ModuleStateScope scope(pack_);
  // Load takes the pictures from the skin selected at that moment, so the scope has to be open
  // before this call.
  const auto pictures = EnrollPictures::Load();
  MemoryDC mem(381, 452);
  const std::vector<int> fingers = {7, 1, 0, 11};  // ids outside 1..10 have no mark
  DrawFinishedFingers(mem.dc(), pictures, fingers);
  const Color mark = ColorOfId(bmp::kFinishMark);
  for (int finger = 1; finger <= 10; ++finger) {
    const Point at = lay::Position(lay::kFinishMarks + 2 * static_cast<std::uint32_t>(FingerLayoutIndex(finger)));
    const bool enrolled = finger == 7 || finger == 1;
    EXPECT_EQ(mem.surface().Pixel(at.x, at.y) == mark, enrolled) << finger;
    // Offset 4 is the far corner of the 5 by 5 mark, so a mark that is cut off or shifted fails
    // here.
    EXPECT_EQ(mem.surface().Pixel(at.x + 4, at.y + 4) == mark, enrolled) << finger;
  }
  int marked = 0;
  for (Color c : mem.surface().pixels()) marked += c == mark;
  // Two marks of 25 pixels make 50. The total also catches what the corner checks can't: a mark
  // drawn somewhere else for the ids 0 and 11.
  EXPECT_EQ(marked, 2 * 25);
}

TEST_F(EnrollPaintTest, VerifyResultsShowTheirPictures) {
  ModuleStateScope scope(pack_);
  const auto pictures = EnrollPictures::Load();
  const Point text = lay::Position(lay::kGuideText), result = lay::Position(lay::kResult),
              again = lay::Position(lay::kTryAgain);
  struct Case {
    std::uint32_t verify_state;
    bool exhausted;
    std::uint32_t text, result, again;  // 0: not drawn
  };
  // State 1 is a success and state 2 a failure. A failure shows its text alone until the attempts
  // are used up; then the crossed hand and the try-again text join it.
  const Case cases[] = {
      {0, false, 0, 0, 0},
      {1, false, bmp::kSuccessText, bmp::kSuccessPicture, 0},
      {2, false, bmp::kFailureText, 0, 0},
      {2, true, bmp::kFailureText, bmp::kCrossedHand, bmp::kTryAgainText},
  };
  for (const Case& c : cases) {
    MemoryDC mem(381, 452);
    EnrollPageState s;
    s.page = bmp::kPageCapture;
    s.verify_state = c.verify_state;
    s.attempts_exhausted = c.exhausted;
    DrawVerifyResult(mem.dc(), pictures, EnrollPicturePlaces::Read(), s);
    // The surface is made without a fill colour and is expected to read 0 wherever nothing was
    // drawn.
    auto expect = [](std::uint32_t id) { return id == 0 ? Color{0} : ColorOfId(id); };
    EXPECT_EQ(mem.surface().Pixel(text.x, text.y), expect(c.text)) << c.verify_state;
    EXPECT_EQ(mem.surface().Pixel(result.x, result.y), expect(c.result)) << c.verify_state;
    EXPECT_EQ(mem.surface().Pixel(again.x, again.y), expect(c.again)) << c.verify_state;
  }
}

TEST_F(EnrollPaintTest, HintLettersSitAboveTheirControlsOnTheHintColour) {
  SkinPackBuilder b = PictureSkin();
  // Strings 197 to 199 are the hint background, (10, 20, 30). String 200 is the red part of the
  // letter colour; green and blue aren't set and take the code's 0, giving (200, 0, 0).
  b.AddString(197, "10");
  b.AddString(198, "20");
  b.AddString(199, "30");
  b.AddString(200, "200");
  const auto pack = Pack(b);
  ModuleStateScope scope(pack);
  MemoryDC mem(381, 452, Rgb(1, 1, 1));
  const std::vector<HintLetter> hints = {{'C', {272, 339}}};
  DrawHotKeyHints(mem.dc(), hints);
  // The letter's cell starts 15 pixels above its control, so for a control at y 339 the top is at
  // 324.
  const Rect cell = platform::ui::TextExtent("C", 2).Offset(272, 339 - 15);
  int background = 0, text = 0;
  for (int y = cell.top; y < cell.bottom; ++y) {
    for (int x = cell.left; x < cell.right; ++x) {
      const Color c = mem.surface().Pixel(x, y);
      background += c == Rgb(10, 20, 30);
      text += c == Rgb(200, 0, 0);
    }
  }
  EXPECT_GT(text, 10);
  // Each pixel of the cell has to be exactly one of the two colours, so no blended edges and no
  // old surface may show through.
  EXPECT_EQ(background + text, cell.width() * cell.height());
  EXPECT_EQ(mem.surface().Pixel(cell.left, cell.bottom), Rgb(1, 1, 1));  // nothing below the cell
  EXPECT_EQ(mem.surface().Pixel(cell.left - 1, cell.top), Rgb(1, 1, 1));
}

TEST_F(EnrollPaintTest, MissingPicturesAreSkipped) {
  // A selected skin without pictures is not filled up from the library's own skin, which does hold
  // the frame.
  const auto empty = Pack(SkinPackBuilder{});
  ModuleStateScope scope(empty);
  const auto pictures = EnrollPictures::Load();
  EXPECT_FALSE(pictures.Has(bmp::kFinishMark));
  EXPECT_FALSE(BitmapResourceSize(bmp::kFrame));
  MemoryDC mem(50, 50, Rgb(9, 9, 9));
  DrawPageBackground(mem.dc(), bmp::kPageWelcome, {0, 0});
  DrawGuideStep(mem.dc(), pictures, EnrollPicturePlaces::Read(), 0, 0);
  const std::vector<int> fingers = {1};
  DrawFinishedFingers(mem.dc(), pictures, fingers);
  // ASSERT stops at the first changed pixel, where EXPECT could report up to 2500 failures.
  for (Color c : mem.surface().pixels()) ASSERT_EQ(c, Rgb(9, 9, 9));
}

// Skin bitmaps are outside input: one whose header claims more rows than its bytes hold,
// or a truncated one, is not drawn, and the window keeps its template size.
TEST(EnrollSkinInputTest, BitmapsWhoseBytesLieAreNotDrawn) {
  std::vector<std::uint8_t> tall = SolidDib(5, 5, Rgb(7, 7, 7));
  // Byte 8 is the low byte of the height. With a stride of 16 the header now claims 3200 bytes of
  // rows, while only 80 follow.
  tall[8] = 200;  // height 200 over 5 rows of bytes
  std::vector<std::uint8_t> frame = SolidDib(381, 452, Rgb(7, 7, 7));
  // The header stays whole and still claims 452 rows, but about half of their bytes are gone.
  frame.resize(frame.size() / 2);
  SkinPackBuilder b;
  b.AddBitmap(bmp::kFinishMark, tall);
  b.AddBitmap(bmp::kFrame, frame);
  // The page ids merely carry two sound bitmaps to FrameWindowSize: one a single pixel over the
  // limit, which is refused, and one exactly at it, which is accepted.
  b.AddBitmap(bmp::kPageFingers, SolidDib(kMaxWindowSide + 1, 1, Rgb(7, 7, 7)));
  b.AddBitmap(bmp::kPageFinish, SolidDib(kMaxWindowSide, 2, Rgb(7, 7, 7)));
  const auto pack = Pack(b);
  ModuleStateScope scope(pack);
  const auto pictures = EnrollPictures::Load();
  EXPECT_FALSE(pictures.Has(bmp::kFinishMark));
  EXPECT_FALSE(BitmapResourceSize(bmp::kFrame));
  EXPECT_FALSE(FrameWindowSize(bmp::kFrame));
  // A frame wider than a window may be is refused as the window's size.
  EXPECT_FALSE(FrameWindowSize(bmp::kPageFingers));
  EXPECT_EQ(FrameWindowSize(bmp::kPageFinish), Rect::FromSize(0, 0, kMaxWindowSide, 2));
  MemoryDC mem(381, 452, Rgb(9, 9, 9));
  DrawPageBackground(mem.dc(), bmp::kPageWelcome, {0, 0});
  const std::vector<int> fingers = {1, 2, 3};
  DrawFinishedFingers(mem.dc(), pictures, fingers);
  for (Color c : mem.surface().pixels()) ASSERT_EQ(c, Rgb(9, 9, 9));
}

// ---------------------------------------------------------------------------------------
// The library's own skin

// With no skin selected the lookups read the library's own table, whose values differ
// from the code's in places; a skin that lacks them gets the code's.
TEST(EnrollOwnSkinTest, OwnTableAgainstTheCodeDefaults) {
  struct Case {
    std::uint32_t id;
    int own, code;
  };
  const Case cases[] = {{150, 6, 4},     {147, 50, 51},   {108, 41, 198}, {107, 339, 229}, {164, 339, 38},
                        {166, 250, 258}, {155, 1, 255},   {160, 252, 0},  {178, 186, 176}, {196, 182, 172},
                        {100, 22, 22},   {288, 255, 255}, {208, 280, 280}};
  // This loop has to run before the scope below selects a skin, since the own table is read only
  // while none is selected.
  for (const Case& c : cases) EXPECT_EQ(lay::Value(c.id), c.own) << c.id;
  const auto empty = Pack(SkinPackBuilder{});
  ModuleStateScope scope(empty);
  for (const Case& c : cases) EXPECT_EQ(lay::Value(c.id), c.code) << c.id;
}

// Every picture the wizard draws exists in the library's own skin and, placed where the
// layout puts it, lies within the window; the page pictures and the capture page's
// pictures stay inside the page, and the guide pictures inside the guide area.
TEST(EnrollOwnSkinTest, EveryPictureFitsWhereTheLayoutPutsIt) {
  const auto window = BitmapResourceSize(bmp::kFrame);
  // The window size is dereferenced below, so a missing frame must end the test here.
  ASSERT_TRUE(window);
  const EnrollPicturePlaces places = EnrollPicturePlaces::Read();
  const Rect page =
      BitmapResourceSize(bmp::kPageWelcome).value_or(Rect{}).Offset(places.page_origin.x, places.page_origin.y);
  ASSERT_FALSE(page.empty());
  // A rectangle lies inside another exactly when intersecting the two gives it back unchanged; the
  // checks below use the same idiom.
  EXPECT_EQ(page.Intersect(*window), page);
  const Rect guide_area = GuideTextArea(places);
  auto placed = [](std::uint32_t id, Point at) {
    const auto size = BitmapResourceSize(id);
    // A missing picture becomes an empty rectangle, which the loop over the cases reports by its
    // id.
    return size ? size->Offset(at.x, at.y) : Rect{};
  };
  struct Case {
    std::uint32_t id;
    Point at;
    Rect within;
  };
  std::vector<Case> cases;
  for (std::uint32_t id : {bmp::kPageFingers, bmp::kPageCapture, bmp::kPageFinish})
    cases.push_back({id, places.page_origin, page});
  cases.push_back({bmp::kFingerBanner, lay::Position(lay::kBanner), page});
  for (std::uint32_t id : {bmp::kGuidePlace, bmp::kGuideHold, bmp::kGuideRemove, bmp::kGuidePlaceAgain,
                           bmp::kSuccessText, bmp::kFailureText}) {
    cases.push_back({id, places.guide_text, guide_area});
  }
  for (std::uint32_t id : {bmp::kHandOnSensor0, bmp::kHandOnSensor1, bmp::kHandLifted0, bmp::kHandLifted1}) {
    cases.push_back({id, places.hand, guide_area});
  }
  for (std::uint32_t id : {bmp::kInfoSecondScan, bmp::kInfoAdjust}) cases.push_back({id, places.info, guide_area});
  for (std::uint32_t id : {bmp::kSuccessPicture, bmp::kStopHand, bmp::kCrossedHand})
    cases.push_back({id, places.result, guide_area});
  cases.push_back({bmp::kTryAgainText, places.try_again, guide_area});
  for (int i = 0; i < 10; ++i) {
    cases.push_back({bmp::kFinishMark, lay::Position(lay::kFinishMarks + 2 * static_cast<std::uint32_t>(i)), page});
    cases.push_back({bmp::kFingerNormal, lay::Position(lay::kFingerButtons + 2 * static_cast<std::uint32_t>(i)), page});
  }
  for (int i = 0; i < bmp::kAnimationFrames; ++i) {
    const std::uint32_t id = bmp::kAnimationFirst + static_cast<std::uint32_t>(i);
    // The frames are placed at the corner of the very box they are checked against, so this in
    // effect tests their size.
    cases.push_back({id, lay::Position(lay::kFirstImage), lay::Box(lay::kFirstImage)});
  }
  for (const Case& c : cases) {
    const Rect r = placed(c.id, c.at);
    // This must come before the containment check, which an empty rectangle would pass.
    ASSERT_FALSE(r.empty()) << c.id << " is missing";
    EXPECT_EQ(r.Intersect(c.within), r) << c.id;
  }
  // The buttons of every page stay inside the window and clear of each other.
  for (bool embedded : {false, true}) {
    for (std::uint32_t p : {bmp::kPageWelcome, bmp::kPageFingers, bmp::kPageCapture, bmp::kPageFinish}) {
      EnrollPageState state;
      state.page = p;
      state.embedded = embedded;
      // With Next visible, Back takes its left-hand place. Otherwise the code defaults would put
      // both buttons at (198, 339) and they would overlap.
      state.next_visible = true;
      std::vector<Rect> rects;
      // The capture and finish pages keep Cancel where the earlier pages put it.
      if (p == bmp::kPageCapture || p == bmp::kPageFinish) {
        // PageButtonPlaces leaves Cancel out on these two pages, so it is added by hand to be
        // checked against the others.
        rects.push_back(placed(TrackButtonImagesOf(B::kCancel, embedded).normal, lay::Position(lay::kCancel)));
      }
      for (const ButtonPlace& place : PageButtonPlaces(state)) {
        rects.push_back(placed(TrackButtonImagesOf(place.button, embedded).normal, place.at));
      }
      for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_EQ(rects[i].Intersect(*window), rects[i]) << p;
        // Starting j at i + 1 compares each pair once and never a button with itself.
        for (std::size_t j = i + 1; j < rects.size(); ++j) EXPECT_TRUE(rects[i].Intersect(rects[j]).empty()) << p;
      }
    }
  }
}

}  // namespace
}  // namespace vexa::ui
