// The adjustment dialog's slider worked with the X pointer and keyboard, faked through
// XTest as a user's hand would move them: a drag of the thumb, an arrow key and a click
// in the channel move it, the reader's brightness follows, and the live preview on the
// X screen lightens and darkens with it. A screenshot taken during the drag is kept
// beside the snapshots. Skipped when Xvfb or XTest is missing.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "ui/adjust_dialog.h"
#include "ui/drawing/bitmap_slider.h"
#include "x_screen.h"

#ifdef VEXA_HAVE_XTEST
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace vexa::test {
namespace {

namespace win = platform::ui;
using win::Point;
using win::Rect;
using win::WindowId;

// The mean of the red, green and blue values over a picture.
double Lightness(const win::Surface& picture) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const win::Color c = picture.Pixel(x, y);
      sum += ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
    }
  return picture.width() * picture.height() > 0 ? sum / (3.0 * picture.width() * picture.height()) : 0;
}

bool Same(const win::Surface& a, const win::Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

class AdjustSliderOnXTest : public DialogFixture {
 protected:
  // The preview's frames come as the test moves time on (see AdjustDialogTest).
  AdjustSliderOnXTest() : DialogFixture(platform::ManualClock::SleepMode::kWaitForAdvance) {}
  void SetUp() override {
#ifndef VEXA_HAVE_XTEST
    GTEST_SKIP() << "built without XTest";
#else
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    screen_.emplace(dir_ / "lib");
    if (!screen_->ok()) GTEST_SKIP() << "Xvfb did not start";
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(screen_->display(), &event, &error, &major, &minor))
      GTEST_SKIP() << "the X server has no XTest";
    std::filesystem::create_directories(Screen::Folder());
#endif
  }

#ifdef VEXA_HAVE_XTEST
  void MovePointer(Point to) {
    XTestFakeMotionEvent(screen_->display(), 0, to.x, to.y, 0);
    XFlush(screen_->display());
  }
  void Button(bool down) {
    XTestFakeButtonEvent(screen_->display(), Button1, down ? True : False, 0);
    XFlush(screen_->display());
  }
  // A key pressed and let go, into the window under the pointer.
  void Key(KeySym key) {
    Display* const display = screen_->display();
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
  }
#endif

  std::optional<Screen> screen_;
};

TEST_F(AdjustSliderOnXTest, DragArrowKeyAndChannelClickMoveItAndThePreviewFollows) {
#ifdef VEXA_HAVE_XTEST
  // A print of soft stripes, so that the preview has shades to lighten and darken.
  {
    std::ofstream out(dir_ / "stripes.pgm", std::ios::binary);
    out << "P5\n64 64\n255\n";
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) out.put(static_cast<char>(y % 8 < 4 ? 70 : 170));
  }
  OpenSized("Plemar.dll", 0x0004, "frame 60 image " + (dir_ / "stripes.pgm").string() + "\nrepeat\n");
  FlowThread flow(clock_, [&] { return vexa::ui::AdjustDevice(host_, nullptr); });
  const WindowId dialog = flow.WaitForDialog(vexa::ui::kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  const WindowId slider = win::GetChildById(dialog, vexa::ui::kAdjustSlider);
  const auto control = std::dynamic_pointer_cast<vexa::ui::CBitmapSliderCtrl>(win::GetHandler(slider));
  ASSERT_NE(control, nullptr);
  const WindowId image = win::GetChildById(dialog, vexa::ui::kAdjustImage);
  const Rect preview = win::GetScreenRect(image);
  const Rect channel = win::GetScreenRect(slider);
  ASSERT_TRUE(flow.StepUntil([&] { return reader().Count("CaptureFrame image") >= 2; }));
  ASSERT_TRUE(screen_->Shows(dialog, "adjust-slider-at-50"));
  double lightness = Lightness(screen_->Shot(preview));

  // Whether the slider stands at pos, the reader has that brightness, and the screen
  // shows the preview as the dialog paints it now, lighter or darker than it was at
  // `before` (each step of the brightness moves the frame's grey by two); then before
  // holds the preview's lightness.
  auto follows = [&](int pos, double& before, bool lighter) {
    double now = 0;
    const bool followed = flow.StepUntil([&] {
      if (win::ReadControl(dialog, vexa::ui::kAdjustSlider).pos != pos) return false;
      if (reader().Count("SetBrightness " + std::to_string(pos)) == 0) return false;
      const win::Surface shown = screen_->Shot(preview);
      if (!Same(shown, win::Snapshot(image))) return false;
      now = Lightness(shown);
      return lighter ? now > before + 5 : now < before - 5;
    });
    before = now;
    return followed;
  };

  // The thumb taken at its middle and dragged right by a fifth of the track, in steps as
  // a hand moves: 70. Half-way the screen is kept.
  const Rect thumb = control->ThumbRect();
  const int track = channel.width() - thumb.width();
  const Point grip{channel.left + thumb.left + thumb.width() / 2, channel.top + channel.height() / 2};
  MovePointer(grip);
  Button(true);
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    MovePointer({grip.x + track / 5 * step / kSteps, grip.y});
    if (step == kSteps / 2) {
      ASSERT_TRUE(follows(60, lightness, true)) << "half-way";
      EXPECT_TRUE(screen_->Keep("adjust-slider-drag"));
    }
  }
  Button(false);
  ASSERT_TRUE(follows(70, lightness, true));
  EXPECT_EQ(win::GetFocus(), slider) << "the press gave the slider the focus";

  // The left arrow: one down (a step too small to judge on the screen).
  Key(XK_Left);
  ASSERT_TRUE(flow.StepUntil([&] {
    return win::ReadControl(dialog, vexa::ui::kAdjustSlider).pos == 69 && reader().Count("SetBrightness 69") > 0;
  }));

  // A click in the channel left of the thumb: a page (a fifth of 0..100) down, 49.
  MovePointer({channel.left + 2, grip.y});
  Button(true);
  Button(false);
  EXPECT_TRUE(follows(49, lightness, false));
  EXPECT_TRUE(screen_->Keep("adjust-slider-at-49"));

  ASSERT_TRUE(win::ClickControl(dialog, win::kIdOk));
  EXPECT_EQ(flow.Finish(), VEXA_OK);
  EXPECT_EQ(instance_.sensor_info().Brightness, 49u);
  EXPECT_EQ(instance_.CloseDevice(4), 0u);
#endif
}

}  // namespace
}  // namespace vexa::test
