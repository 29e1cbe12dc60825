// The enrolment wizard as it paints itself with the library's own art: the window's size
// and shape, each page's picture, where the controls go, the banner, the finish marks and
// the hot-key letters, checked by a few pixels of snapshots against the skin's bitmaps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "art.h"
#include "enroll_wizard_fixture.h"
#include "instance/instance.h"
#include "platform/clock.h"
#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/test_driver.h"
#include "support/shared_data.h"
#include "ui/enroll_wizard.h"
#include "ui/enroll_wizard_layout.h"
#include "ui/sensor_calls.h"

namespace vexa::ui {
namespace {

namespace pui = platform::ui;
namespace bmp = enroll_bitmap;
namespace lay = enroll_layout;
using pui::Color;
using pui::Point;
using pui::Rect;

class EnrollWizardPaintTest : public test::EnrollWizardFixture {
 protected:
  // Runs the wizard with one finger (right index, id 2) already enrolled, of two.
  void Start(const std::function<void(CNewEnrollDlg&)>& configure = {}) {
    EnrollWizardFixture::Start([configure](CNewEnrollDlg& w) {
      w.params.max_fingers = 2;
      w.finger_table[0].in_use = 1;
      w.finger_table[0].finger_id = 2;
      if (configure) configure(w);
    });
  }

  bool WaitUntil(const std::function<bool()>& done) { return StepUntil(done); }
  // A page is ready once it is current and has shown the controls it shows after its
  // first paint.
  bool WaitForPage(std::uint32_t page, int shown_control) {
    return WaitUntil([&] { return wizard_ && wizard_->page() == page && Visible(shown_control); });
  }
  // Opens the reader with a script, starts on the finger page with no finger enrolled,
  // picks the right index and waits for the capture page to show its scans.
  bool StartCapture(const std::string& script) {
    OpenReader(script);
    Start([](CNewEnrollDlg& w) {
      w.params.skip_welcome = 1;
      w.finger_table[0] = {};
    });
    return WaitForPage(enroll::kPageFingers, enroll::kIdFirstFingerButton + 6) &&
           pui::ClickControl(dialog_, enroll::kIdFirstFingerButton + 6) &&
           WaitUntil([&] { return wizard_->page() == enroll::kPageCapture && Visible(enroll::kIdFirstImage); });
  }
  Rect ControlRect(int control) { return pui::GetWindowRect(pui::GetChildById(dialog_, control)); }

  // A pixel of a bitmap of the skin.
  Color SkinPixel(std::uint32_t id, int x, int y) {
    platform::ModuleStateScope scope(skin_);
    const auto bitmap = pui::LoadBitmapResource(id);
    EXPECT_TRUE(bitmap) << id;
    return bitmap ? bitmap->surface().Pixel(x, y) : 0;
  }
  Point Layout(std::uint32_t x_id) {
    platform::ModuleStateScope scope(skin_);
    return lay::Position(x_id);
  }
  // Whether the snapshot shows the skin's picture at a place, by a 5 x 5 grid of its pixels.
  bool ShowsPicture(const pui::Surface& shot, std::uint32_t id, Point at) {
    platform::ModuleStateScope scope(skin_);
    const auto bitmap = pui::LoadBitmapResource(id);
    if (!bitmap) return false;
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        const int x = (bitmap->width() - 1) * i / 4, y = (bitmap->height() - 1) * j / 4;
        if (shot.Pixel(at.x + x, at.y + y) != bitmap->surface().Pixel(x, y)) return false;
      }
    }
    return true;
  }
};

TEST_F(EnrollWizardPaintTest, PagesPaintTheirPicturesAndPlaceTheirControls) {
  // Besides the enrolled right index, a right thumb that was enrolled and removed again.
  Start([](CNewEnrollDlg& w) {
    w.finger_table[1].in_use = 1;
    w.finger_table[1].removed = 1;
    w.finger_table[1].finger_id = 1;
  });
  ASSERT_TRUE(WaitForPage(enroll::kPageWelcome, enroll::kIdNext));
  const Point origin = Layout(lay::kPageOrigin);
  {
    const pui::Surface shot = pui::Snapshot(dialog_);
    // The window takes the frame's size and the region's rounded corners.
    EXPECT_EQ(shot.width(), 381);
    EXPECT_EQ(shot.height(), 380);
    EXPECT_EQ(shot.Pixel(0, 0), 0u);
    EXPECT_EQ(shot.Pixel(190, 5), SkinPixel(bmp::kFrame, 190, 5));
    EXPECT_EQ(shot.Pixel(origin.x + 300, origin.y + 100), SkinPixel(bmp::kPageWelcome, 300, 100));
    EXPECT_EQ(ControlRect(enroll::kIdWelcomeBox).left, 41);
    EXPECT_EQ(ControlRect(enroll::kIdWelcomeBox).top, 297);
    EXPECT_EQ(ControlRect(enroll::kIdNext), Rect::FromSize(198, 339, 70, 24));
    EXPECT_FALSE(Visible(enroll::kIdFirstFingerButton));
  }

  ASSERT_TRUE(pui::ClickControl(dialog_, enroll::kIdNext));
  ASSERT_TRUE(WaitForPage(enroll::kPageFingers, enroll::kIdFirstFingerButton));
  {
    const pui::Surface shot = pui::Snapshot(dialog_);
    EXPECT_EQ(shot.Pixel(origin.x + 10, origin.y + 60), SkinPixel(bmp::kPageFingers, 10, 60));
    // A finger counts, so the banner shows, Next is offered and Back moves beside it.
    const Point banner = Layout(lay::kBanner);
    EXPECT_EQ(shot.Pixel(banner.x + 3, banner.y + 3), SkinPixel(bmp::kFingerBanner, 3, 3));
    EXPECT_EQ(ControlRect(enroll::kIdBack).left, 125);
    EXPECT_EQ(ControlRect(1006), Rect::FromSize(236, 109, 16, 16));  // right index
    EXPECT_EQ(ControlRect(1004), Rect::FromSize(50, 133, 16, 16));   // left little
  }

  ASSERT_TRUE(pui::ClickControl(dialog_, enroll::kIdNext));
  ASSERT_TRUE(WaitForPage(enroll::kPageFinish, enroll::kIdDone));
  {
    const pui::Surface shot = pui::Snapshot(dialog_);
    const Color mark = SkinPixel(bmp::kFinishMark, 2, 2);
    const Point right_index = Layout(lay::kFinishMarks + 2 * 6);
    const Point right_thumb = Layout(lay::kFinishMarks + 2 * 5);
    EXPECT_EQ(shot.Pixel(right_index.x + 2, right_index.y + 2), mark);
    EXPECT_NE(shot.Pixel(right_thumb.x + 2, right_thumb.y + 2), mark) << "a removed finger has no mark";
    EXPECT_FALSE(Visible(enroll::kIdFirstFingerButton));
    EXPECT_EQ(ControlRect(enroll::kIdBack).left, 125);
  }
}

TEST_F(EnrollWizardPaintTest, AltHeldShowsTheHintLettersOnTheirColour) {
  Start();
  ASSERT_TRUE(WaitForPage(enroll::kPageWelcome, enroll::kIdNext));
  ASSERT_TRUE(pui::ClickControl(dialog_, enroll::kIdNext));
  ASSERT_TRUE(WaitForPage(enroll::kPageFingers, enroll::kIdFirstFingerButton));
  // A letter's cell starts 15 pixels above its control; its last column is background.
  auto cell_pixel = [](const pui::Surface& shot, Point at) { return shot.Pixel(at.x + 11, at.y - 14); };
  const Point cancel = Layout(lay::kCancel);
  const Point right_index = Layout(lay::kFingerButtons + 2 * 6);  // digit 7
  const Color hint_background = pui::Rgb(255, 255, 100);
  ASSERT_NE(cell_pixel(pui::Snapshot(dialog_), cancel), hint_background);

  // The keys go to the focus, which the page change may have moved to the wizard.
  ASSERT_TRUE(WaitUntil([] { return pui::GetFocus() != 0; }));
  for (int i = 0; i < 4; ++i) pui::InputKey(pui::kKeyAlt, pui::kModAlt, true);
  ASSERT_TRUE(WaitUntil([&] { return wizard_->hints_shown(); }));
  const pui::Surface shown = pui::Snapshot(dialog_);
  EXPECT_EQ(cell_pixel(shown, cancel), hint_background);
  EXPECT_EQ(cell_pixel(shown, right_index), hint_background);

  pui::InputKey(pui::kKeyAlt, pui::kModAlt, false);
  ASSERT_TRUE(WaitUntil([&] { return !wizard_->hints_shown(); }));
  EXPECT_NE(cell_pixel(pui::Snapshot(dialog_), cancel), hint_background);
}

// Below the minimum number of fingers the one enrolled finger does not count: no banner,
// Next hidden, Back alone at its single place, and the hint letters follow the buttons
// (B over Back where it is, no N).
TEST_F(EnrollWizardPaintTest, BelowTheMinimumNoBannerAndTheHintsFollowTheButtons) {
  Start([](CNewEnrollDlg& w) { w.params.min_fingers = 2; });
  ASSERT_TRUE(WaitForPage(enroll::kPageWelcome, enroll::kIdNext));
  ASSERT_TRUE(pui::ClickControl(dialog_, enroll::kIdNext));
  ASSERT_TRUE(WaitForPage(enroll::kPageFingers, enroll::kIdFirstFingerButton));
  EXPECT_FALSE(Visible(enroll::kIdNext));
  EXPECT_EQ(ControlRect(enroll::kIdBack).left, 198);

  // Next had the focus; once the page has hidden it the wizard takes the keys.
  ASSERT_TRUE(WaitUntil([] { return pui::GetFocus() != 0; }));
  for (int i = 0; i < 4; ++i) pui::InputKey(pui::kKeyAlt, pui::kModAlt, true);
  ASSERT_TRUE(WaitUntil([&] { return wizard_->hints_shown(); }));
  const pui::Surface shot = pui::Snapshot(dialog_);
  const Point banner = Layout(lay::kBanner);
  EXPECT_NE(shot.Pixel(banner.x + 3, banner.y + 3), SkinPixel(bmp::kFingerBanner, 3, 3));
  const Color hint_background = pui::Rgb(255, 255, 100);
  auto cell_pixel = [&](Point at) { return shot.Pixel(at.x + 11, at.y - 14); };
  EXPECT_EQ(cell_pixel(Layout(lay::kFingerBackAlone)), hint_background);
  EXPECT_NE(cell_pixel(Layout(lay::kFingerBackPaired)), hint_background);
  pui::InputKey(pui::kKeyAlt, pui::kModAlt, false);
}

// An embedded wizard opens at its parent's top-left corner and hides the parent once it
// has painted itself.
TEST_F(EnrollWizardPaintTest, EmbeddedWizardTakesItsParentsPlaceAndHidesIt) {
  const pui::WindowId parent =
      pui::CreateWindow({.class_name = "parent", .rect = Rect::FromSize(140, 60, 500, 400), .visible = true});
  ASSERT_NE(parent, 0u);
  Start([&](CNewEnrollDlg& wizard) { wizard.params.parent_window = parent; });
  ASSERT_TRUE(WaitForPage(enroll::kPageWelcome, enroll::kIdNext));
  ASSERT_TRUE(WaitUntil([&] { return !pui::IsWindowVisible(parent); }));
  const Rect rect = pui::GetWindowRect(dialog_);
  EXPECT_EQ(rect.left, 140);
  EXPECT_EQ(rect.top, 60);
  EXPECT_TRUE(Visible(enroll::kIdBack));
  EXPECT_EQ(ControlRect(enroll::kIdBack).left, 124);
}

// A scan waiting for the finger shows the place-finger guide and the Adjust hint.
TEST_F(EnrollWizardPaintTest, CapturePageWaitingForTheFingerShowsTheGuideAndTheAdjustHint) {
  ASSERT_TRUE(StartCapture("frame 0\nrepeat\n"));
  const Point guide_text = Layout(lay::kGuideText), info = Layout(lay::kInfo);
  EXPECT_TRUE(WaitUntil([&] {
    const pui::Surface shot = pui::Snapshot(dialog_);
    return ShowsPicture(shot, bmp::kGuidePlace, guide_text) && ShowsPicture(shot, bmp::kInfoAdjust, info);
  }));
}

// After the last failed match the capture page shows the failure text, the crossed hand
// and the try-again text until the user answers.
TEST_F(EnrollWizardPaintTest, CapturePageShowsTheFailurePictures) {
  // A blank print gives no template, so the two scans never match.
  const std::string flat = (dir_ / "flat.pgm").string();
  std::ofstream(flat, std::ios::binary) << "P5\n128 128\n255\n" << std::string(128 * 128, '\x80');
  const std::string touch = "frame 80 image " + flat + "\n";
  ASSERT_TRUE(StartCapture(touch + touch + "frame 0\nrepeat\n"));
  const Point guide_text = Layout(lay::kGuideText), result = Layout(lay::kResult);

  ASSERT_TRUE(WaitUntil([&] { return wizard_->attempts_exhausted(); }));
  const pui::Surface shot = pui::Snapshot(dialog_);
  EXPECT_TRUE(ShowsPicture(shot, bmp::kFailureText, guide_text));
  EXPECT_TRUE(ShowsPicture(shot, bmp::kCrossedHand, result));
  EXPECT_TRUE(ShowsPicture(shot, bmp::kTryAgainText, Layout(lay::kTryAgain)));
  EXPECT_FALSE(ShowsPicture(shot, bmp::kStopHand, result));
  // Back and Adjust wait at their capture-page places.
  EXPECT_EQ(ControlRect(enroll::kIdAdjust), Rect::FromSize(38, 339, 70, 24));
  EXPECT_EQ(ControlRect(enroll::kIdBack), Rect::FromSize(198, 339, 70, 24));
}

// The failure blink runs on the wizard's timers: while it blinks, the window paints, and
// its snapshots show the crossed hand and then the stop hand at the result place.
TEST_F(EnrollWizardPaintTest, TheFailureBlinkReachesTheSurfaceWhileItBlinks) {
  const std::string flat = (dir_ / "flat.pgm").string();
  std::ofstream(flat, std::ios::binary) << "P5\n128 128\n255\n" << std::string(128 * 128, '\x80');
  const std::string touch = "frame 80 image " + flat + "\n";
  ASSERT_TRUE(StartCapture(touch + touch + "frame 0\nrepeat\n"));
  const Point result = Layout(lay::kResult);
  auto blinking = [&](std::uint32_t picture) {
    return WaitUntil([&] {
      if (wizard_->attempts() != 1) return false;  // the first failed match, long before the last
      return ShowsPicture(pui::Snapshot(dialog_), picture, result);
    });
  };
  EXPECT_TRUE(blinking(bmp::kCrossedHand));
  EXPECT_TRUE(blinking(bmp::kStopHand));
  EXPECT_TRUE(blinking(bmp::kCrossedHand)) << "it blinks back";
  EXPECT_FALSE(wizard_->attempts_exhausted());
  // After the blink the finger is scanned again, and the pictures go.
  ASSERT_TRUE(WaitUntil([&] { return wizard_->worker_running(); }));
  ASSERT_TRUE(WaitUntil([&] {
    const pui::Surface shot = pui::Snapshot(dialog_);
    return !ShowsPicture(shot, bmp::kCrossedHand, result) && !ShowsPicture(shot, bmp::kStopHand, result);
  }));
}

// Two matching scans start the template animation: each of its frames is seen over the
// scans, drawn above the image controls, at the top-left corner of each.
TEST_F(EnrollWizardPaintTest, TemplateAnimationFramesShowOverTheScans) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  const std::string print = test::SharedPath("data/fvc2002/DB1_B/101_1.tif").string();
  const std::string frame = "frame 80 image " + print + "\n";
  const std::string touch = frame + frame + "frame 0\n";
  ASSERT_TRUE(StartCapture(touch + touch + "frame 0\nrepeat\n"));
  const Rect first = ControlRect(enroll::kIdFirstImage), second = ControlRect(enroll::kIdSecondImage);

  // A frame is told from the others by the length of its corner arm on its second row
  // (the last frame's arms meet, and the image controls draw it themselves as the scans fade).
  for (std::uint32_t id = bmp::kAnimationFirst; id < bmp::kAnimationFirst + bmp::kAnimationFrames - 1; ++id) {
    int arm = 0;
    while (arm < first.width() && SkinPixel(id, arm, 1) != pui::Rgb(255, 255, 255)) ++arm;
    ASSERT_GT(arm, 0) << id;
    ASSERT_LT(arm, first.width()) << id;
    const Color colour = SkinPixel(id, 0, 1);
    auto shows_frame = [&](const pui::Surface& shot, const Rect& at) {
      return shot.Pixel(at.left + arm - 1, at.top + 1) == colour && shot.Pixel(at.left + arm, at.top + 1) != colour;
    };
    ASSERT_TRUE(WaitUntil([&] {
      const pui::Surface shot = pui::Snapshot(dialog_);
      return shows_frame(shot, first) && shows_frame(shot, second);
    })) << "frame "
        << id;
  }
  ASSERT_TRUE(WaitUntil([&] { return wizard_->page() == enroll::kPageFingers; }));
}

}  // namespace
}  // namespace vexa::ui
