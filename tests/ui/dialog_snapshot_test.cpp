// Every dialog as a user sees it: each opened in its main states with the library's own
// skin under a virtual X server, written as PNGs into the build tree (the window
// system's snapshot of the dialog, and the X screen), and checked for what must hold
// whatever the art: every control inside its dialog and its shape, no two shown
// controls on top of each other, text inside its box, the live image painted, and the
// screen showing what the window system drew. Nothing is compared pixel for pixel with
// a stored picture. Skipped when Xvfb is missing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "enroll_wizard_fixture.h"
#include "platform/ui/font.h"
#include "platform/ui/presenter.h"
#include "support/scoped_env.h"
#include "support/shared_data.h"
#include "ui/adjust_dialog.h"
#include "ui/capture_dialog.h"
#include "ui/capture_flow.h"
#include "ui/enroll_wizard_layout.h"
#include "ui/skinned_dialog.h"
#include "x_screen.h"

namespace vexa::test {
namespace {

namespace win = platform::ui;
using win::Color;
using win::Point;
using win::Rect;
using win::Surface;
using win::WindowId;
using namespace std::chrono_literals;

const std::filesystem::path kOut = VEXA_SNAPSHOT_DIR;

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// What must hold of any dialog: its shown controls inside its rectangle and its shape
// (all four corners), none on another; then its snapshot is kept as <name>.png.
void CheckAndKeep(WindowId dialog, const std::string& name) {
  SCOPED_TRACE(name);
  const Rect window = win::GetWindowRect(dialog);
  const Rect client{0, 0, window.width(), window.height()};
  const std::optional<win::Region> shape = win::GetWindowRegion(dialog);
  std::vector<std::pair<WindowId, Rect>> shown;
  for (WindowId child : win::GetChildren(dialog)) {
    const Rect r = win::GetWindowRect(child);
    if (!win::IsWindowVisible(child) || r.empty()) continue;  // an empty control shows nothing
    const std::string what = win::GetClassName(child) + " " + std::to_string(win::GetControlId(child));
    EXPECT_TRUE(Inside(r, client)) << what << " runs out of the dialog";
    if (shape) {
      for (Point corner : {Point{r.left, r.top}, Point{r.right - 1, r.top}, Point{r.left, r.bottom - 1},
                           Point{r.right - 1, r.bottom - 1}})
        EXPECT_TRUE(shape->Contains(corner)) << what << " has a corner outside the dialog's shape: " << r.left << ","
                                             << r.top << " " << r.width() << "x" << r.height();
    }
    for (const auto& [other, o] : shown)
      EXPECT_TRUE(r.Intersect(o).empty()) << what << " lies on control " << win::GetControlId(other);
    shown.emplace_back(child, r);
  }
  EXPECT_FALSE(shown.empty());
  ASSERT_TRUE(win::SnapshotToPng(dialog, (kOut / (name + ".png")).string()));
}

// Whether the dialog shows a print in r: many shades, not a flat well.
bool ShowsAPrint(WindowId dialog, const Rect& r) {
  const Surface own = win::Snapshot(dialog);
  std::set<Color> shades;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) shades.insert(own.Pixel(x, y));
  return shades.size() >= 32;
}

// Whether the print fills r to its edges: each strip along its four sides shows shades
// of the print, where a print drawn at its own size or padded would leave a flat well.
bool FillsItsBox(WindowId dialog, const Rect& r) {
  constexpr int kStrip = 3;
  const Surface own = win::Snapshot(dialog);
  for (const Rect& strip :
       {Rect{r.left, r.top, r.right, r.top + kStrip}, Rect{r.left, r.bottom - kStrip, r.right, r.bottom},
        Rect{r.left, r.top, r.left + kStrip, r.bottom}, Rect{r.right - kStrip, r.top, r.right, r.bottom}}) {
    std::set<Color> shades;
    for (int y = strip.top; y < strip.bottom; ++y)
      for (int x = strip.left; x < strip.right; ++x) shades.insert(own.Pixel(x, y));
    if (shades.size() < 8) return false;
  }
  return true;
}

Rect ImageOf(WindowId dialog, int image_control) {
  return win::GetWindowRect(win::GetChildById(dialog, image_control));
}

// A message box: its text and button labels inside their controls; then kept.
void CheckMessageBox(WindowId box, const std::string& name) {
  const win::Font font = win::UiFont(platform::FontFace::kText);
  for (WindowId child : win::GetChildren(box)) {
    const Rect r = win::GetWindowRect(child);
    const Rect text = font.Extent(win::GetWindowText(child));
    EXPECT_LE(text.width(), r.width()) << win::GetWindowText(child);
    EXPECT_LE(text.height(), r.height()) << win::GetWindowText(child);
  }
  CheckAndKeep(box, name);
}

// Boxes of connected pixels (8-neighbourhood) in which two pictures of a dialog differ:
// what a change shows a user, such as the hint letters that Alt brings up.
std::vector<Rect> ChangedBoxes(const Surface& before, const Surface& after) {
  const int width = before.width(), height = before.height();
  std::vector<bool> seen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  auto changed = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && before.Pixel(x, y) != after.Pixel(x, y);
  };
  auto visit = [&](int x, int y) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    const bool first = !seen[at];
    seen[at] = true;
    return first;
  };
  std::vector<Rect> boxes;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!changed(x, y) || !visit(x, y)) continue;
      Rect box{x, y, x + 1, y + 1};
      std::vector<Point> todo{{x, y}};
      while (!todo.empty()) {
        const Point p = todo.back();
        todo.pop_back();
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x + 1),
               std::max(box.bottom, p.y + 1)};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (changed(p.x + dx, p.y + dy) && visit(p.x + dx, p.y + dy)) todo.push_back({p.x + dx, p.y + dy});
      }
      boxes.push_back(box);
    }
  }
  return boxes;
}

// Whether two neighbouring pixels differ as across a drawn line (beyond any gradient or
// the soft edge of a picture's paper).
bool LineBetween(Color a, Color b) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > 48) return true;
  }
  return false;
}

// What must hold of hint letters, found as what Alt changed in the dialog: as many as the
// dialog has letters (two that touch would count as one), clear of each other, inside the
// dialog, each beside a shown control, and none across a line of the dialog's frame. The
// frame is what the dialog shows outside its page picture (`page`, empty for a dialog
// without one): a letter lies wholly on the page or wholly off it, and off it the dialog
// without letters shows no line under the letter's box. The controls' own pixels are left
// out, since a letter may touch the control it names.
void CheckHintLetters(WindowId dialog, const Surface& without, const Surface& with, std::size_t letters,
                      const Rect& page) {
  const Rect window = win::GetWindowRect(dialog);
  const Rect client{0, 0, window.width(), window.height()};
  std::vector<Rect> controls;
  for (WindowId child : win::GetChildren(dialog))
    if (win::IsWindowVisible(child)) controls.push_back(win::GetWindowRect(child));
  auto frame = [&](int x, int y) {
    return !page.Contains({x, y}) && std::none_of(controls.begin(), controls.end(), [&](const Rect& r) {
      return r.Contains({x, y});
    });
  };
  const std::vector<Rect> boxes = ChangedBoxes(without, with);
  EXPECT_EQ(boxes.size(), letters) << "hint letters seen";
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Rect& box = boxes[i];
    const std::string where = std::to_string(box.left) + "," + std::to_string(box.top) + " " +
                              std::to_string(box.width()) + "x" + std::to_string(box.height());
    EXPECT_TRUE(Inside(box, client)) << "the letter at " << where << " runs out of the dialog";
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_TRUE(box.Intersect(boxes[j]).empty()) << "the letter at " << where << " lies on another";
    const Rect near{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
    EXPECT_TRUE(
        std::any_of(controls.begin(), controls.end(), [&](const Rect& r) { return !near.Intersect(r).empty(); }))
        << "the letter at " << where << " stands beside no control";
    if (!page.empty()) {
      EXPECT_TRUE(Inside(box, page) || box.Intersect(page).empty())
          << "the letter at " << where << " lies across the page's edge";
    }
    auto line = [&](int x, int y, int nx, int ny) {
      return nx < box.right && ny < box.bottom && frame(x, y) && frame(nx, ny) &&
             LineBetween(without.Pixel(x, y), without.Pixel(nx, ny));
    };
    bool across = false;
    for (int y = box.top; y < box.bottom && !across; ++y) {
      for (int x = box.left; x < box.right && !across; ++x) {
        across = line(x, y, x + 1, y) || line(x, y, x, y + 1);
        if (across)
          ADD_FAILURE() << "the letter at " << where << " lies across a line of the frame at " << x << "," << y;
      }
    }
  }
}

// Stripes a little like ridges, so that the live image has shades to show.
void WriteRidges(const std::filesystem::path& file) {
  constexpr int kSide = 128;
  std::ofstream out(file, std::ios::binary);
  out << "P5\n" << kSide << " " << kSide << "\n255\n";
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      out.put(static_cast<char>(128 + 100 * std::sin(0.05 * (x * x + y * y) / 12.0 + 0.3 * y)));
}

class DialogSnapshotTest : public DialogFixture {
 protected:
  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    screen_.emplace(dir_ / "lib");
    if (!screen_->ok()) GTEST_SKIP() << "Xvfb did not start";
    std::filesystem::create_directories(kOut);
    WriteRidges(dir_ / "ridges.pgm");
  }
  void OpenWithRidges(const std::string& script) {
    std::string s = script;
    for (auto at = s.find("@R"); at != std::string::npos; at = s.find("@R")) s.replace(at, 2, Ridges());
    OpenSized("Plemar.dll", 0x0004, s);
  }
  std::string Ridges() const { return (dir_ / "ridges.pgm").string(); }
  // Holds Alt down until the dialog shows its hint letters.
  void HoldAlt(FlowThread& flow, const std::function<bool()>& shown) {
    for (int repeat = 0; repeat < 4; ++repeat) win::InputKey(win::kKeyAlt, win::kModAlt, true);
    ASSERT_TRUE(flow.StepUntil(shown));
  }
  void ReleaseAlt() { win::InputKey(win::kKeyAlt, win::kModAlt, false); }

  std::optional<Screen> screen_;
};

TEST_F(DialogSnapshotTest, CaptureDialogWithoutAndWithAFingerAndItsHints) {
  // The capture dialog paints the live image itself, at its layout's image rectangle.
  const Rect kCaptureImageRect = vexa::ui::LayoutRect(274, 82, 71, 79, 88);
  // No finger for a while, then a finger too faint to end the capture for a long while;
  // the reader's frames are the print's size.
  std::string script = "size 128 128\nframe 0\nframe 0\nframe 0\nframe 0\n";
  for (int frame = 0; frame < 400; ++frame) script += "frame 20 image @R\n";
  OpenWithRidges(script + "repeat\n");
  FIRHandle captured = nullptr;
  FlowThread flow(clock_,
                  [&] { return vexa::ui::CaptureEx(host_, fir_, 2, &captured, 0, nullptr, nullptr, nullptr, 0); });
  const WindowId dialog = flow.WaitForDialog(vexa::ui::kCaptureDialogTemplate);
  ASSERT_NE(dialog, 0u);
  const auto object = DialogObject<vexa::ui::CNewCaptureDlg>(dialog);
  CheckAndKeep(dialog, "capture-no-finger");
  EXPECT_TRUE(screen_->Shows(dialog, "capture-no-finger"));

  ASSERT_TRUE(flow.StepUntil([&] { return !object->finger_absent() && ShowsAPrint(dialog, kCaptureImageRect); }))
      << "the live image is painted";
  EXPECT_TRUE(FillsItsBox(dialog, kCaptureImageRect)) << "the live image is stretched into its rectangle";
  CheckAndKeep(dialog, "capture-finger");
  EXPECT_TRUE(screen_->Shows(dialog, "capture-finger"));

  HoldAlt(flow, [&] { return object->hot_key_hints_shown(); });
  CheckAndKeep(dialog, "capture-hints");
  ReleaseAlt();
  win::PressKey(win::kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

TEST_F(DialogSnapshotTest, AdjustmentDialogWithTheLiveImageAndItsHints) {
  OpenWithRidges("frame 60 image @R\nrepeat\n");
  FlowThread flow(clock_, [&] { return vexa::ui::AdjustDevice(host_, nullptr); });
  const WindowId dialog = flow.WaitForDialog(vexa::ui::kAdjustDialogTemplate);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(flow.StepUntil([&] { return ShowsAPrint(dialog, ImageOf(dialog, vexa::ui::kAdjustImage)); }))
      << "the live image is painted";
  EXPECT_TRUE(FillsItsBox(dialog, ImageOf(dialog, vexa::ui::kAdjustImage)))
      << "the live image is stretched into its control";
  CheckAndKeep(dialog, "adjust");
  EXPECT_TRUE(screen_->Shows(dialog, "adjust"));

  const auto object = DialogObject<vexa::ui::CNewAdjustDlg>(dialog);
  HoldAlt(flow, [&] { return object->hot_key_hints_shown(); });
  CheckAndKeep(dialog, "adjust-hints");
  ReleaseAlt();
  win::PressKey(win::kKeyEscape);
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
}

class WizardSnapshotTest : public EnrollWizardFixture {
 protected:
  WizardSnapshotTest() { skin_ = nullptr; }  // the library's own skin
  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    screen_.emplace(dir_ / "lib");
    if (!screen_->ok()) GTEST_SKIP() << "Xvfb did not start";
    std::filesystem::create_directories(kOut);
  }
  bool WaitForPage(std::uint32_t page) {
    return StepUntil([&] { return wizard_->page() == page && !wizard_->worker_running(); });
  }
  void ClickWhenShown(int control) {
    ASSERT_TRUE(StepUntil([&] { return Visible(control) && Enabled(control); })) << control;
    ASSERT_TRUE(win::ClickControl(dialog_, control)) << control;
  }
  void Keep(const std::string& name) {
    CheckAndKeep(dialog_, name);
    EXPECT_TRUE(screen_->Shows(dialog_, name));
  }
  // Holds Alt until the page shows its hint letters, keeps that as <name>, checks the
  // letters against the page without them, and lets Alt go.
  void KeepHints(const std::string& name, std::size_t letters) {
    const Surface without = win::Snapshot(dialog_);
    for (int repeat = 0; repeat < 4; ++repeat) win::InputKey(win::kKeyAlt, win::kModAlt, true);
    ASSERT_TRUE(StepUntil([&] { return wizard_->hints_shown(); }));
    Keep(name);
    // The page picture at the page origin, as the wizard places it.
    const Point origin = vexa::ui::enroll_layout::Position(vexa::ui::enroll_layout::kPageOrigin);
    const Rect page =
        vexa::ui::BitmapResourceSize(vexa::ui::enroll_bitmap::kPageWelcome).value_or(Rect{}).Offset(origin.x, origin.y);
    CheckHintLetters(dialog_, without, win::Snapshot(dialog_), letters, page);
    win::InputKey(win::kKeyAlt, win::kModAlt, false);
    ASSERT_TRUE(StepUntil([&] { return !wizard_->hints_shown(); }));
  }

  std::optional<Screen> screen_;
};

TEST_F(WizardSnapshotTest, EveryPageTheHintsAndTheCancelPrompt) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  const std::string print = SharedPath("data/fvc2002/DB1_B/101_1.tif").string();
  // Two touches of two good frames each, the finger lifted between them for a while.
  const std::string touch = "frame 80 image " + print + "\nframe 80 image " + print + "\n";
  std::string lifted;
  for (int frame = 0; frame < 40; ++frame) lifted += "frame 0\n";
  OpenReader(lifted + touch + lifted + touch + "frame 0\nrepeat\n");
  Start();
  namespace e = vexa::ui::enroll;
  ASSERT_TRUE(WaitForPage(e::kPageWelcome));
  Keep("wizard-welcome");
  KeepHints("wizard-welcome-hints", 3);  // D, C and N

  ClickWhenShown(e::kIdNext);
  ASSERT_TRUE(WaitForPage(e::kPageFingers));
  Keep("wizard-fingers");
  KeepHints("wizard-fingers-hints", 12);  // C, B and the ten digits

  ClickWhenShown(1006);  // the right index finger
  ASSERT_TRUE(StepUntil([&] { return wizard_->page() == e::kPageCapture; }));
  Keep("wizard-capture-place");
  ASSERT_TRUE(StepUntil([&] {
    return Visible(e::kIdFirstImage) && ShowsAPrint(dialog_, ImageOf(dialog_, e::kIdFirstImage));
  })) << "the first scan is painted";
  Keep("wizard-capture-first-scan");

  ASSERT_TRUE(StepUntil([&] { return wizard_->page() == e::kPageFingers; }));
  ASSERT_TRUE(StepUntil([&] { return Visible(e::kIdNext); }));
  Keep("wizard-fingers-done");
  ClickWhenShown(e::kIdNext);
  ASSERT_TRUE(WaitForPage(e::kPageFinish));
  Keep("wizard-finish");
  KeepHints("wizard-finish-hints", 3);  // C, B and F

  ClickWhenShown(win::kIdCancel);
  const WindowId box = win::WaitForDialog(win::kMessageBoxTemplate);
  ASSERT_NE(box, 0u);
  CheckMessageBox(box, "wizard-cancel-prompt");
  EXPECT_TRUE(screen_->Shows(box, "wizard-cancel-prompt"));
  ASSERT_TRUE(win::AnswerMessageBox(win::kIdNo));
  ASSERT_TRUE(StepUntil([] { return win::FindDialog(win::kMessageBoxTemplate) == 0; }));
  win::PressKey('F', win::kModAlt);
  EXPECT_EQ(Finish(), win::kIdOk);
}

}  // namespace
}  // namespace vexa::test
