// Skinned buttons driven through the window system's mouse and focus, painted into surfaces.
#include <vector>

#include <gtest/gtest.h>

#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "support/dib_bytes.h"
#include "ui/buttons/toggle_bitmap_button.h"
#include "ui/buttons/track_look_button.h"
#include "ui/winsys_fixture.h"

namespace vexa::ui {
namespace {

using namespace platform::ui;
using platform::ModuleStateScope;
using platform::SkinPack;
using platform::SkinPackBuilder;
using platform::ui::test::Drain;
using platform::ui::test::RecordingHandler;

// Drives toggle and track buttons with mouse, focus and window messages and finds out which
// picture they show by reading single pixels. The fixture packs pictures of one colour each into a
// skin, makes that skin current for the test and creates a parent that records what the buttons
// send. A test makes a button, loads its pictures by id or name, acts on it and compares the
// colours from Painted. Loading comes first, since it also gives the button its picture's size, on
// which hits inside and outside depend.
constexpr Color kWhite = Rgb(255, 255, 255), kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255),
                kYellow = Rgb(255, 255, 0), kCyan = Rgb(0, 255, 255), kPaper = Rgb(1, 2, 3);
// An id of 0 passed to LoadBitmaps means that no such picture is wanted; loading still succeeds.
constexpr std::uint32_t kNormal = 10, kSelected = 11, kFocus = 12, kDisabled = 13, kToggled = 14, kCorrupt = 15;
constexpr Point kParentAt{100, 100};
constexpr Point kButtonAt{10, 10};

// A 4 x 2 picture of one colour whose top-left pixel is white.
std::vector<std::uint8_t> Picture(Color c) {
  std::vector<std::uint32_t> pixels(8, c);
  // The white corner shows how a button treats white: a toggle button given a background colour
  // paints that colour there, a track button leaves it white.
  pixels[0] = kWhite;
  return vexa::test::MakeDib({4, 2, 24, pixels, {}});
}

class ButtonTest : public platform::ui::test::WinsysTest {
 protected:
  void SetUp() override {
    std::vector<std::uint8_t> corrupt = Picture(kRed);
    // One byte short: the pack still parses and the id is found, but the picture fails to load.
    corrupt.resize(corrupt.size() - 1);
    skin_ = SkinPack::Parse(SkinPackBuilder()
                                .AddBitmap(kNormal, Picture(kRed))
                                .AddBitmap(kSelected, Picture(kBlue))
                                .AddBitmap(kFocus, Picture(kGreen))
                                .AddBitmap(kDisabled, Picture(kCyan))
                                .AddBitmap(kToggled, Picture(kYellow))
                                .AddBitmap(kCorrupt, corrupt)
                                .AddNamedBitmap("NORMAL", Picture(kRed))
                                .AddNamedBitmap("HOVER", Picture(kGreen))
                                .Serialize());
    ASSERT_NE(skin_, nullptr);
    // Held in an optional so that the scope can start once the skin exists and end in TearDown.
    scope_.emplace(skin_);
    parent_ = Make(&parent_handler_, {.rect = Rect::FromSize(kParentAt.x, kParentAt.y, 100, 100), .visible = true});
  }
  void TearDown() override {
    // The base class tears down first, while the skin is still current.
    WinsysTest::TearDown();
    scope_.reset();
  }
  template <typename T>
  std::shared_ptr<T> MakeButton() {
    // Starts at 50 x 30, unlike the 4 x 2 pictures, so a test can tell whether loading resized the
    // button.
    return MakeControl<T>(parent_, 1001, Rect::FromSize(kButtonAt.x, kButtonAt.y, 50, 30));
  }
  // A mouse message at a point of the button's client area.
  static void Mouse(std::uint32_t id, Point p) {
    // Input takes screen coordinates: the button's point 1, 1 is 100 + 10 + 1 = 111 both ways.
    InputMouse(id, {kParentAt.x + kButtonAt.x + p.x, kParentAt.y + kButtonAt.y + p.y});
    // Queued messages are handled before returning, so a test can check the effect straight away.
    Drain();
  }
  // The colour the button paints at its (1, 0), and its white (0, 0) pixel.
  static std::pair<Color, Color> Painted(WindowId button) {
    MemoryDC mem(4, 2, 0);
    // Sent and not posted, so the painting is finished when the call returns. The button draws
    // into this surface, not on the screen, which also works while it is hidden.
    SendMessage(button, msg::kPaint, 0, reinterpret_cast<std::intptr_t>(&mem.dc()));
    return {mem.surface().Pixel(1, 0), mem.surface().Pixel(0, 0)};
  }

  std::shared_ptr<const SkinPack> skin_;
  std::optional<ModuleStateScope> scope_;
  std::shared_ptr<RecordingHandler> parent_handler_;
  WindowId parent_ = 0;
};

TEST_F(ButtonTest, ToggleLoadsImagesAndSizesItselfToTheNormalOne) {
  auto button = MakeButton<CToggleBitmapButton>();
  // No picture has the id 99.
  EXPECT_EQ(button->LoadBitmaps(99), 0);  // the normal image is required
  // A child's rectangle is relative to its parent, hence 10, 10 and not 110, 110.
  EXPECT_EQ(GetWindowRect(button->id()), Rect::FromSize(10, 10, 50, 30));
  EXPECT_EQ(button->LoadBitmaps(kNormal, kSelected, kCorrupt, kDisabled, kToggled), 0);
  // The call failed at the focus image, but the size had already been taken from the normal one.
  EXPECT_EQ(GetWindowRect(button->id()), Rect::FromSize(10, 10, 4, 2));
  // The selected image loaded before the failing focus image stays; nothing after it loaded.
  button->SetToggle(1);
  // The button is switched on but has no toggled picture, so it falls back to the normal one.
  EXPECT_EQ(Painted(button->id()).first, kRed);
  EXPECT_EQ(button->LoadBitmaps(kNormal, kSelected, kFocus, kDisabled, kToggled), 1);
  // The toggle state set before outlasts the reload, and now its picture exists.
  EXPECT_EQ(Painted(button->id()).first, kYellow);
}

TEST_F(ButtonTest, ToggleOnADisabledButtonIsRefusedAndAClickFlipsItTellingTheParentFirst) {
  auto button = MakeButton<CToggleBitmapButton>();
  ASSERT_EQ(button->LoadBitmaps(kNormal, 0, 0, kDisabled, kToggled), 1);
  button->SetBackgroundColor(kPaper);
  EnableWindow(button->id(), false);
  button->SetToggle(1);
  EXPECT_EQ(button->GetToggle(), 0u);
  EXPECT_EQ(Painted(button->id()), std::make_pair(kCyan, kPaper));
  Mouse(msg::kLButtonDown, {1, 1});  // a disabled button takes no clicks
  Mouse(msg::kLButtonUp, {1, 1});
  EXPECT_EQ(button->GetToggle(), 0u);

  EnableWindow(button->id(), true);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> heard;  // message, toggle state then
  parent_handler_->on_message = [&](const Message& m) {
    // Reads the state while the message is being handled. The 1 beside both messages below shows
    // that the button flips before it tells anyone.
    heard.emplace_back(m.id, button->GetToggle());
    return 0;
  };
  Mouse(msg::kLButtonDown, {1, 1});
  Mouse(msg::kLButtonUp, {1, 1});
  EXPECT_EQ(button->GetToggle(), 1u);
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{CToggleBitmapButton::kToggledMessage, 1},
                                                                         {msg::kCommand, 1}};
  // The lambda refers to locals of this test, while the handler lives on in the fixture and may
  // still hear messages during teardown.
  parent_handler_->on_message = nullptr;
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(parent_handler_->Seen(CToggleBitmapButton::kToggledMessage).at(0).wparam, button->id());
  EXPECT_EQ(Painted(button->id()), std::make_pair(kYellow, kPaper));
  // Released outside, a press flips nothing.
  Mouse(msg::kLButtonDown, {1, 1});
  // The button is only 4 pixels wide, so 40 lies outside it.
  Mouse(msg::kLButtonUp, {40, 1});
  EXPECT_EQ(button->GetToggle(), 1u);
}

TEST_F(ButtonTest, ToggleHoverNeedsAFocusImage) {
  auto plain = MakeButton<CToggleBitmapButton>();
  ASSERT_EQ(plain->LoadBitmaps(kNormal), 1);
  Mouse(msg::kMouseMove, {1, 1});
  EXPECT_FALSE(plain->hover());
  // Without a focus image there is nothing to show on hover, so the mouse is not captured either.
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(Painted(plain->id()).first, kRed);
  // The next button takes the same place, so this one must go for the mouse to reach the new one.
  DestroyWindow(plain->id());

  auto hovering = MakeButton<CToggleBitmapButton>();
  ASSERT_EQ(hovering->LoadBitmaps(kNormal, 0, kFocus), 1);
  Mouse(msg::kMouseMove, {1, 1});
  EXPECT_TRUE(hovering->hover());
  EXPECT_EQ(GetCapture(), hovering->id());
  EXPECT_EQ(GetFocus(), hovering->id());
  EXPECT_EQ(GetCursor(), Cursor::kHand);
  EXPECT_EQ(Painted(hovering->id()).first, kGreen);
  Mouse(msg::kMouseMove, {30, 1});  // captured, so the button hears of the move outside
  EXPECT_FALSE(hovering->hover());
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(Painted(hovering->id()).first, kRed);
}

TEST_F(ButtonTest, TrackButtonPicturesFollowTheMouse) {
  auto button = MakeButton<CTrackLookButton>();
  // The order differs from the toggle button's: normal, hover, disabled, pressed. The green
  // picture is the hover one here and the blue one the pressed.
  ASSERT_EQ(button->LoadBitmaps(kNormal, kFocus, kDisabled, kSelected), 1);
  EXPECT_EQ(GetWindowRect(button->id()), Rect::FromSize(10, 10, 4, 2));
  EXPECT_EQ(Painted(button->id()), std::make_pair(kRed, kWhite));
  Mouse(msg::kMouseMove, {1, 1});
  // The state is 2 under the mouse, 1 while pressed and 0 once the mouse has left.
  EXPECT_EQ(button->track_state(), 2u);
  EXPECT_EQ(Painted(button->id()).first, kGreen);
  Mouse(msg::kLButtonDown, {1, 1});
  EXPECT_EQ(button->track_state(), 1u);
  EXPECT_EQ(Painted(button->id()).first, kBlue);
  Mouse(msg::kLButtonUp, {1, 1});
  EXPECT_EQ(parent_handler_->Seen(msg::kCommand).size(), 1u);
  // After the release the mouse is still over the button, so the hover picture returns and not the
  // normal one.
  EXPECT_EQ(Painted(button->id()).first, kGreen);
  Mouse(msg::kMouseMove, {1, 1});  // captured again by the move
  Mouse(msg::kMouseMove, {30, 1});
  EXPECT_EQ(button->track_state(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(Painted(button->id()).first, kRed);
}

TEST_F(ButtonTest, TrackButtonDoubleClickPressesItAgain) {
  auto button = MakeButton<CTrackLookButton>();
  ASSERT_EQ(button->LoadBitmaps(kNormal), 1);
  // The second press of a double click arrives as a message of its own in place of a button-down.
  // The first click has given the button the focus, so it counts as a press and a second command
  // follows.
  for (std::uint32_t id : {msg::kLButtonDown, msg::kLButtonUp, msg::kLButtonDblClk, msg::kLButtonUp}) Mouse(id, {1, 1});
  EXPECT_EQ(GetFocus(), button->id());
  EXPECT_EQ(parent_handler_->Seen(msg::kCommand).size(), 2u);
  // Unfocused, a double click only takes the focus.
  SetFocus(parent_);
  Drain();
  Mouse(msg::kLButtonDblClk, {1, 1});
  Mouse(msg::kLButtonUp, {1, 1});
  EXPECT_EQ(GetFocus(), button->id());
  // Seen covers the whole test, so an unchanged 2 means that this double click sent no command.
  EXPECT_EQ(parent_handler_->Seen(msg::kCommand).size(), 2u);
}

TEST_F(ButtonTest, ToggleImagesShowTheirButtonGreysInTheControlFaceColour) {
  // Table greys 0xC0C0C0 and 0xDFDFDF become the face colour; 24-bit pixels stay as drawn.
  const std::vector<Color> table = {Rgb(0xC0, 0xC0, 0xC0), Rgb(0xDF, 0xDF, 0xDF), Rgb(0x80, 0x80, 0x80), kWhite};
  auto greys = SkinPack::Parse(
      SkinPackBuilder()
          .AddBitmap(1, vexa::test::MakeDib({4, 2, 8, {3, 0, 1, 2, 0, 0, 0, 0}, table, false, false, 4}))
          .AddBitmap(2, vexa::test::MakeDib({4, 2, 24, std::vector<std::uint32_t>(8, 0xC0C0C0), {}}))
          .Serialize());
  auto button = MakeButton<CToggleBitmapButton>();
  ASSERT_EQ(button->LoadBitmaps(1, 0, 0, 0, 0, greys), 1);
  MemoryDC mem(4, 2, 0);
  SendMessage(button->id(), msg::kPaint, 0, reinterpret_cast<std::intptr_t>(&mem.dc()));
  EXPECT_EQ(mem.surface().Pixel(1, 0), kControlFace);
  EXPECT_EQ(mem.surface().Pixel(2, 0), kControlFace);
  EXPECT_EQ(mem.surface().Pixel(3, 0), Rgb(0x80, 0x80, 0x80));
  ASSERT_EQ(button->LoadBitmaps(2, 0, 0, 0, 0, greys), 1);
  EXPECT_EQ(Painted(button->id()).first, Rgb(0xC0, 0xC0, 0xC0));
}

TEST_F(ButtonTest, ToggleReloadsItsImagesFromWhereTheyCameFrom) {
  auto button = MakeButton<CToggleBitmapButton>();
  ASSERT_EQ(button->LoadBitmaps(kNormal, 0, 0, 0, 0, skin_), 1);
  // Another skin with other pictures under the same ids is current when colours change.
  auto other = SkinPack::Parse(SkinPackBuilder().AddBitmap(kNormal, Picture(kBlue)).Serialize());
  // Ends with the test body, before TearDown resets the outer scope, so the two scopes nest
  // properly.
  ModuleStateScope use_other(other);
  SendMessage(button->id(), msg::kSysColorChange);
  // Red shows that the reload went back to the pack given at loading; the current skin would have
  // given blue.
  EXPECT_EQ(Painted(button->id()).first, kRed);
}

TEST_F(ButtonTest, HiddenTrackButtonIsDisabledAndDrawsItsDisabledPicture) {
  auto button = MakeButton<CTrackLookButton>();
  ASSERT_EQ(button->LoadBitmaps(kNormal, kFocus, kDisabled), 1);
  // Hiding also disables the button, and showing it enables it again.
  ShowWindow(button->id(), false);
  EXPECT_FALSE(IsWindowEnabled(button->id()));
  EXPECT_TRUE(button->disabled());
  EXPECT_EQ(Painted(button->id()).first, kCyan);
  ShowWindow(button->id(), true);
  EXPECT_TRUE(IsWindowEnabled(button->id()));
  EXPECT_EQ(Painted(button->id()).first, kRed);
  // Without a disabled picture a disabled button shows its normal one.
  ASSERT_EQ(button->LoadBitmaps(kNormal, kFocus), 1);
  EnableWindow(button->id(), false);
  EXPECT_EQ(Painted(button->id()).first, kRed);
}

TEST_F(ButtonTest, TrackButtonLoadsByNameAndFailsOnAMissingPicture) {
  auto button = MakeButton<CTrackLookButton>();
  // A picture that fails after the normal one leaves the button its size.
  EXPECT_EQ(button->LoadBitmaps(kNormal, 99), 0);
  // Unlike the toggle button, this one changes its size only when every requested picture has
  // loaded.
  EXPECT_EQ(GetWindowRect(button->id()), Rect::FromSize(kButtonAt.x, kButtonAt.y, 50, 30));
  EXPECT_EQ(button->LoadBitmaps("normal", "hover"), 1);  // names ignore case
  Mouse(msg::kMouseMove, {1, 1});
  EXPECT_EQ(Painted(button->id()).first, kGreen);
  EXPECT_EQ(button->LoadBitmaps("NORMAL", "NOSUCH"), 0);
  // The mouse has not moved away, so a hover picture left over from the previous load would still
  // show green.
  EXPECT_EQ(Painted(button->id()).first, kRed);  // the hover picture was released
  EXPECT_EQ(button->LoadBitmaps(kCorrupt), 0);
  // Without pictures it paints as a plain button of its size does.
  auto plain = MakeControl<Button>(parent_, 1002, GetWindowRect(button->id()));
  EXPECT_EQ(Painted(button->id()), Painted(plain->id()));
}

}  // namespace
}  // namespace vexa::ui
