// The enrolment wizard driven headless: a simulated reader scripted frame by frame, the
// wizard on a thread of its own, the test clicking and pressing keys as a user would.
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "enroll_wizard_fixture.h"
#include "platform/profile.h"
#include "support/shared_data.h"
#include "support/wait_deadline.h"
#include "winsys_fixture.h"

namespace vexa::test {
namespace {

namespace ui = platform::ui;
using ui::kModAlt;
using vexa::ui::CNewEnrollDlg;
using namespace vexa::ui::enroll;

// Finger button ids run on from 1000, and a button's Alt digit is its offset plus one: 1002 is
// offset 2, so Alt+3, and 1006 is offset 6, so Alt+7. The finger ids follow another order, which
// is why each constant notes its own.
constexpr int kRightIndex = 1006;  // finger 2
constexpr int kLeftIndex = 1001;   // finger 7
constexpr int kLeftMiddle = 1002;  // finger 8, Alt+3

class EnrollWizardTest : public EnrollWizardFixture {
 protected:
  // The base class has set up dir_ by now, and Flat() only names the file, so the blank image has
  // to be written before a test puts it in a script.
  EnrollWizardTest() { WriteFlat("flat.pgm", 128, 128); }

  // Also waits for the worker to stop, so a page counts as reached only when no scan is still
  // winding down behind it. wizard_ can be used without a null check after a successful Start: the
  // wizard's thread sets it before Run opens the dialog that Start waits for.
  bool WaitForPage(std::uint32_t page) {
    return StepUntil([&] { return wizard_->page() == page && !wizard_->worker_running(); });
  }
  void Click(int control) { ASSERT_TRUE(ui::ClickControl(dialog_, control)) << control; }
  // Clicks once the control can take the click (a page shows its controls once painted).
  void ClickWhenShown(int control) {
    // The clock has to move during this wait, since the wizard shows and enables controls from its
    // own thread.
    ASSERT_TRUE(StepUntil([&] { return Visible(control) && Enabled(control); })) << control;
    Click(control);
  }
  // Answers the message box and waits until it has gone.
  void Answer(int answer) {
    ASSERT_TRUE(ui::AnswerMessageBox(answer));
    // Without this wait a following click or answer could still meet the old box, which the
    // wizard's thread takes down in its own time.
    ASSERT_TRUE(StepUntil([] { return ui::FindDialog(ui::kMessageBoxTemplate) == 0; }));
  }
  // Lets time pass for the wizard's timers.
  void StepFor(std::uint32_t ms) {
    // The sum may wrap past 32 bits, so the end is judged by the sign of the difference. From
    // 0xFFFFFFF0, 100 ms ends at 84: the difference starts at -100 and reaches 0 on time, where a
    // plain comparison would stop at once. StepUntil moves in steps of 10, so the wait can run
    // slightly over.
    const std::uint32_t until = clock_.NowMs() + ms;
    StepUntil([&] { return static_cast<std::int32_t>(clock_.NowMs() - until) >= 0; });
  }
  // Picks a finger on the finger page and waits for its capture page.
  void PickFinger(int control) {
    ClickWhenShown(control);
    // Looks at the page alone and not at the worker as WaitForPage does, because on the capture
    // page a running scan is the normal state.
    ASSERT_TRUE(StepUntil([&] { return wizard_->page() == kPageCapture; }));
  }
  // Finish joins the wizard's thread, so after this call the test can read the wizard's fields
  // with no other thread changing them. wizard_ keeps the object alive until the next Start
  // replaces it.
  void CancelWizard() {
    Click(ui::kIdCancel);
    ASSERT_TRUE(ui::AnswerMessageBox(ui::kIdYes));
    EXPECT_EQ(Finish(), ui::kIdCancel);
  }

  std::filesystem::path TorvanIni() const { return dir_ / "appdata" / "TORVAN.ini"; }
  std::string SkipWelcomeSetting() const {
    // The default "absent" tells a setting that was never written from one written as "0".
    return platform::GetProfileString(TorvanIni(), "VexaBSP", "SkipWelcomePage", "absent");
  }

  void WriteFlat(const std::string& name, int width, int height, std::uint8_t value = 0x80) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << "P5\n"
        << width << " " << height << "\n255\n"
        << std::string(static_cast<std::size_t>(width) * height, static_cast<char>(value));
  }
  std::string Flat() const { return (dir_ / "flat.pgm").string(); }
};

// A touch of a finger: two good frames of an image, then the finger lifted.
std::string Touch(const std::string& image, int quality = 80) {
  // Quality 70 gives two "frame 70 image ..." lines and a "frame 0". Two frames are needed because
  // an ordinary reader's scan chooses between two good ones, and the closing frame of quality 0
  // lets the wizard see the finger leave before the next scan. Each line ends in a newline, so
  // touches can be joined into one script.
  const std::string frame = "frame " + std::to_string(quality) + " image " + image + "\n";
  return frame + frame + "frame 0\n";
}

TEST_F(EnrollWizardTest, ASkinWithoutTheWizardEndsItAsAFailure) {
  // Replaces the skin for this thread only while the scope lives. The wizard runs right here and
  // not through Start, which would install the full skin and wait for a dialog that never opens.
  platform::ModuleStateScope empty(platform::SkinPack::Parse(platform::SkinPackBuilder().Serialize()));
  auto wizard = std::make_shared<CNewEnrollDlg>();
  EXPECT_TRUE(wizard->params.caption.empty()) << "texts the skin lacks stay empty";
  EXPECT_EQ(wizard->Run(), ui::kIdCancel);
  EXPECT_EQ(wizard->last_command(), vexa::ui::kEnrollWorkerStartFailure) << "the flow answers 4";
}

TEST_F(EnrollWizardTest, NextAndBackMoveBetweenWelcomeAndFingerPages) {
  OpenReader("frame 0\nrepeat\n");
  Start();
  EXPECT_EQ(wizard_->page(), kPageWelcome);
  EXPECT_TRUE(Visible(kIdNext));
  EXPECT_FALSE(Visible(kIdBack)) << "a wizard that is not embedded has no page before the welcome page";
  EXPECT_TRUE(Visible(kIdWelcomeBox));

  Click(kIdNext);
  ASSERT_TRUE(WaitForPage(kPageFingers));
  // The page number changes first, its buttons a moment later on the wizard's thread,
  // and the finger buttons after its first paint.
  EXPECT_TRUE(StepUntil([&] { return Visible(kRightIndex); })) << "the finger buttons show once the page is painted";
  EXPECT_FALSE(Visible(kIdNext)) << "no finger is enrolled yet";
  EXPECT_TRUE(Visible(kIdBack));
  EXPECT_FALSE(Visible(kIdWelcomeBox));

  Click(kIdBack);
  ASSERT_TRUE(WaitForPage(kPageWelcome));
  ui::PressKey('N', kModAlt);
  ASSERT_TRUE(WaitForPage(kPageFingers));

  CancelWizard();
  EXPECT_EQ(wizard_->last_command(), vexa::ui::kEnrollCancel);
  EXPECT_EQ(events_.Count(0x201), 1u);
  EXPECT_EQ(SkipWelcomeSetting(), "0");
}

TEST_F(EnrollWizardTest, CancelPromptAnsweredNoKeepsTheWizardOpen) {
  OpenReader("frame 0\nrepeat\n");
  Start([](CNewEnrollDlg& w) { w.params.cancel_prompt = "Really stop?"; });
  Click(ui::kIdCancel);
  ASSERT_NE(ui::WaitForDialog(ui::kMessageBoxTemplate), 0u);
  EXPECT_EQ(ui::MessageBoxText(), "Really stop?");
  // Had the key got through, the wizard would be on the finger page. The time stepped after the
  // answer gives a late key the chance to show itself before the page is checked.
  ui::PressKey('N', kModAlt);  // the wizard takes no hot key while its prompt is up
  Answer(ui::kIdNo);
  StepFor(100);
  EXPECT_EQ(wizard_->page(), kPageWelcome);
  Click(kIdNext);
  ASSERT_TRUE(WaitForPage(kPageFingers)) << "the wizard goes on after No";
  ui::PressKey('C', kModAlt);
  ASSERT_TRUE(ui::AnswerMessageBox(ui::kIdYes));
  EXPECT_EQ(Finish(), ui::kIdCancel);
  // Two prompts were answered, No and then Yes, and only the Yes may report the cancel.
  EXPECT_EQ(events_.Count(0x201), 1u);
}

TEST_F(EnrollWizardTest, SavedWelcomeBoxStartsOnTheFingerPage) {
  OpenReader("frame 0\nrepeat\n");
  // The file must be in place before Start, because the setting decides which page the wizard
  // opens on.
  std::filesystem::create_directories(TorvanIni().parent_path());
  std::ofstream(TorvanIni()) << "[VexaBSP]\nSkipWelcomePage=1\n";
  Start();
  EXPECT_EQ(wizard_->page(), kPageFingers);
  EXPECT_TRUE(Visible(kIdBack));
  Click(kIdBack);
  ASSERT_TRUE(WaitForPage(kPageWelcome));
  EXPECT_TRUE(wizard_->WelcomeBoxToggled());
  // Alt+D toggles the welcome box. It starts ticked from the saved 1, so one press clears it and
  // the wizard has to save 0.
  ui::PressKey('D', kModAlt);
  ASSERT_TRUE(StepUntil([&] { return !wizard_->WelcomeBoxToggled(); }));
  CancelWizard();
  EXPECT_EQ(SkipWelcomeSetting(), "0") << "the setting follows the welcome box as it stood at the end";
}

TEST_F(EnrollWizardTest, EmbeddedWizardGoesBackFromItsFirstPage) {
  OpenReader("frame 0\nrepeat\n");
  const ui::WindowId parent = ui::CreateWindow({.class_name = "parent",
                                                .rect = ui::Rect::FromSize(40, 30, 300, 200),
                                                .visible = true,
                                                .handler = std::make_shared<ui::test::RecordingHandler>()});
  ASSERT_NE(parent, 0u);
  Start([&](CNewEnrollDlg& w) { w.params.parent_window = parent; });
  EXPECT_EQ(ui::GetWindowRect(dialog_).left, 40);
  EXPECT_EQ(ui::GetWindowRect(dialog_).top, 30);
  EXPECT_FALSE(ui::IsWindowVisible(parent)) << "the wizard takes the parent's place once it has painted";
  EXPECT_TRUE(Visible(kIdBack));
  Click(kIdBack);
  EXPECT_EQ(Finish(), ui::kIdOk);
  EXPECT_EQ(wizard_->last_command(), vexa::ui::kEnrollBackFromFirstPage);
  EXPECT_EQ(wizard_->finger_count(), 0u);
  EXPECT_EQ(events_.Count(0x202), 1u);
  EXPECT_TRUE(ui::IsWindowVisible(parent));
}

// Two enrolled fingers (2 and 7) as the flow pre-fills them from a stored FIR.
void PreFill(CNewEnrollDlg& w) {
  for (std::size_t i = 0; i < 2; ++i) {
    auto& slot = w.finger_table[i];
    slot.in_use = 1;
    slot.finger_id = i == 0 ? 2 : 7;
    slot.AllocateMissingBuffers(static_cast<std::size_t>(w.params.width) * w.params.height);
  }
  w.params.skip_welcome = 1;
}

TEST_F(EnrollWizardTest, FingerChoiceStopsAtTheMaximumAndRemovingReopensIt) {
  OpenReader("frame 0\nrepeat\n");
  Start([](CNewEnrollDlg& w) {
    PreFill(w);
    w.params.max_fingers = 2;
  });
  ASSERT_TRUE(StepUntil([&] { return Visible(kRightIndex); }));
  for (const FingerButton& b : kFingerButtons) {
    const bool enrolled = b.finger_id == 2 || b.finger_id == 7;
    EXPECT_EQ(Enabled(b.control_id), enrolled) << b.control_id;
    EXPECT_EQ(wizard_->FingerToggled(b.finger_id), enrolled) << b.control_id;
  }
  EXPECT_TRUE(Visible(kIdNext));

  Click(kLeftIndex);  // finger 7 is enrolled: the wizard asks before removing it
  Answer(ui::kIdNo);
  ASSERT_TRUE(StepUntil([&] { return wizard_->FingerToggled(7); })) << "No leaves the finger enrolled";
  Click(kLeftIndex);
  Answer(ui::kIdYes);
  ASSERT_TRUE(StepUntil([&] { return !wizard_->FingerToggled(7); }));
  // The buttons are enabled again right after the toggle, on the wizard's thread.
  StepUntil([&] {
    return std::all_of(kFingerButtons.begin(), kFingerButtons.end(),
                       [&](const FingerButton& b) { return Enabled(b.control_id); });
  });
  for (const FingerButton& b : kFingerButtons) EXPECT_TRUE(Enabled(b.control_id)) << b.control_id;

  Click(kIdNext);
  ASSERT_TRUE(WaitForPage(kPageFinish));
  Click(kIdDone);
  EXPECT_EQ(Finish(), ui::kIdOk);
  EXPECT_EQ(wizard_->finger_count(), 1u);
  EXPECT_EQ(wizard_->finger_table[1].removed, 1u);
}

TEST_F(EnrollWizardTest, ANewFingerWithoutAFreeSlotIsRefused) {
  OpenReader("frame 0\nrepeat\n");
  Start([](CNewEnrollDlg& w) {
    // A pre-filled table whose ten slots all hold removed fingers of ids the wizard has no
    // button for.
    for (std::size_t i = 0; i < w.finger_table.size(); ++i) {
      w.finger_table[i].in_use = 1;
      w.finger_table[i].removed = 1;
      w.finger_table[i].finger_id = static_cast<std::uint8_t>(20 + i);
    }
    w.params.skip_welcome = 1;
  });
  ClickWhenShown(kRightIndex);
  // The click is served on the wizard's thread: the button toggles on, and the wizard
  // turns it off again when it finds no slot. Time passes for any timer it might arm.
  ASSERT_TRUE(ui::WaitUntilServed(dialog_));
  StepFor(100);
  ASSERT_TRUE(ui::WaitUntilServed(dialog_));
  EXPECT_EQ(wizard_->page(), kPageFingers);
  EXPECT_FALSE(wizard_->FingerToggled(2));
  CancelWizard();
}

TEST_F(EnrollWizardTest, FingerOptionsKeepAFingerOffUnlessEnrolled) {
  OpenReader("frame 0\nrepeat\n");
  // The array is indexed by finger id minus one. The wizard gets only a pointer to this local,
  // which stays valid because CancelWizard joins the wizard's thread before the test returns.
  WindowOption2 options{};
  options.DisabledFingers[3 - 1] = 1;  // right middle
  options.DisabledFingers[2 - 1] = 1;  // right index, enrolled below
  Start([&](CNewEnrollDlg& w) {
    PreFill(w);
    // Five leaves room beside the two enrolled fingers, so a disabled button can only come from
    // the options.
    w.params.max_fingers = 5;
    w.params.finger_options = &options;
  });
  ASSERT_TRUE(StepUntil([&] { return Visible(kRightIndex); }));
  EXPECT_FALSE(Enabled(1007)) << "finger 3 is not offered";
  EXPECT_TRUE(Enabled(kRightIndex)) << "finger 2 is not offered but is enrolled, so it can be removed";
  EXPECT_TRUE(Enabled(1008));
  CancelWizard();
}

TEST_F(EnrollWizardTest, MinimumFingersKeepsNextHidden) {
  OpenReader("frame 0\nrepeat\n");
  Start([](CNewEnrollDlg& w) {
    PreFill(w);
    // Empties the second pre-filled slot, leaving finger 2 alone: one finger against a minimum of
    // two.
    w.finger_table[1] = {};
    w.params.max_fingers = 3;
    w.params.min_fingers = 2;
  });
  ASSERT_TRUE(StepUntil([&] { return Visible(kRightIndex); }));
  EXPECT_FALSE(Visible(kIdNext)) << "one finger counts for nothing while two are required";
  CancelWizard();
}

TEST_F(EnrollWizardTest, DigitHotKeysPickFingersOnlyOnTheFingerPage) {
  // Quality 20 is below what a scan accepts, so the capture page stays up without ever completing
  // a scan.
  OpenReader("frame 20\nrepeat\n");
  Start();
  ui::PressKey('3', kModAlt);  // welcome page: nothing
  ui::PressKey('N', kModAlt);
  ASSERT_TRUE(WaitForPage(kPageFingers));
  ASSERT_TRUE(StepUntil([&] { return Enabled(kLeftMiddle) && Visible(kLeftMiddle); }));
  ui::PressKey('3', kModAlt);
  ASSERT_TRUE(StepUntil([&] { return wizard_->page() == kPageCapture; }));
  EXPECT_TRUE(wizard_->FingerToggled(8)) << "Alt+3 is the left middle finger";
  CancelWizard();
}

TEST_F(EnrollWizardTest, HoldingAltShowsTheHintLetters) {
  OpenReader("frame 0\nrepeat\n");
  Start();
  // The clicked Next button takes the focus and is then hidden: the keys still reach the wizard.
  Click(kIdNext);
  ASSERT_TRUE(WaitForPage(kPageFingers));
  // Keys go to the window with the focus, so they are sent only after the wizard has taken it over
  // from the hidden button.
  ASSERT_TRUE(StepUntil([&] { return ui::GetFocus() == dialog_; }));
  // Three Alt presses and the Q make the four keys; the last shows that a key other than Alt
  // counts too.
  for (int i = 0; i < 3; ++i) ui::InputKey(ui::kKeyAlt, kModAlt, true);
  ui::InputKey('Q', kModAlt, true);
  ASSERT_TRUE(StepUntil([&] { return wizard_->hints_shown(); })) << "the fourth key with Alt held shows them";
  ui::InputKey(ui::kKeyAlt, kModAlt, false);
  ASSERT_TRUE(StepUntil([&] { return !wizard_->hints_shown(); }));
  CancelWizard();
}

TEST_F(EnrollWizardTest, TwoMatchingScansEnrolTheFinger) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  const std::string print = SharedPath("data/fvc2002/DB1_B/101_1.tif").string();
  // The different qualities show which scan landed where: 70 must end up in the first place of the
  // slot and 90 in the second.
  OpenReader(Touch(print, 70) + Touch(print, 90) + "frame 0\nrepeat\n");
  Start([](CNewEnrollDlg& w) { w.params.skip_welcome = 1; });
  PickFinger(kRightIndex);
  ASSERT_TRUE(StepUntil([&] { return wizard_->page() == kPageFingers; }));
  EXPECT_TRUE(wizard_->FingerToggled(2));
  ASSERT_TRUE(StepUntil([&] { return Visible(kIdNext); }));
  Click(kIdNext);
  ASSERT_TRUE(WaitForPage(kPageFinish));
  ui::PressKey('F', kModAlt);
  EXPECT_EQ(Finish(), ui::kIdOk);

  EXPECT_EQ(wizard_->finger_count(), 1u);
  const auto& slot = wizard_->finger_table[0];
  EXPECT_TRUE(slot.IsEnrolled());
  EXPECT_EQ(slot.finger_id, 2);
  EXPECT_EQ(slot.qualities[0], 70u);
  EXPECT_EQ(slot.qualities[1], 90u);
  EXPECT_EQ(wizard_->last_quality(), 90u);
  EXPECT_GT(slot.template_lengths[0], 80u);
  // Both scans saw the same picture, so their templates come out equally long.
  EXPECT_EQ(slot.template_lengths[0], slot.template_lengths[1]);
  for (std::uint32_t code : {0x205u, 0x207u, 0x208u, 0x209u}) EXPECT_GE(events_.Count(code), 1u) << code;
  EXPECT_EQ(events_.Count(0x20A), 0u);
  EXPECT_EQ(events_.Count(0), 1u) << "the end of the wizard";
}

TEST_F(EnrollWizardTest, FingersOnTheLPPathNeverMatch) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  const std::string print = SharedPath("data/fvc2002/DB1_B/101_1.tif").string();
  // One touch repeated gives both scans the same print, which matches without lp_flag, so the flag
  // alone accounts for the failure.
  OpenReader(Touch(print) + "repeat\n");
  Start([](CNewEnrollDlg& w) {
    w.params.skip_welcome = 1;
    w.params.lp_flag = 1;
  });
  PickFinger(kRightIndex);
  ASSERT_TRUE(StepUntil([&] { return events_.Count(0x20A) > 0; })) << "the same print twice does not match";
  EXPECT_EQ(events_.Count(0x209), 0u);
  CancelWizard();
}

TEST_F(EnrollWizardTest, ThreeFailedMatchesWaitForBack) {
  // A blank print gives no template, so the two scans never match.
  OpenReader(Touch(Flat()) + "repeat\n");
  Start([](CNewEnrollDlg& w) { w.params.skip_welcome = 1; });
  PickFinger(kRightIndex);
  ASSERT_TRUE(StepUntil([&] { return wizard_->attempts_exhausted(); }));
  // The script would go on for ever, so the scans stop because of the limit and not for want of
  // frames.
  EXPECT_EQ(wizard_->attempts(), 3u);
  EXPECT_EQ(events_.Count(0x20A), 3u);
  EXPECT_EQ(wizard_->page(), kPageCapture) << "the failure stays until the user answers it";
  EXPECT_FALSE(wizard_->worker_running());

  ClickWhenShown(kIdBack);
  ASSERT_TRUE(WaitForPage(kPageFingers));
  EXPECT_FALSE(wizard_->FingerToggled(2));
  EXPECT_FALSE(Visible(kIdNext));
  CancelWizard();
  EXPECT_EQ(wizard_->finger_count(), 0u);
}

TEST_F(EnrollWizardTest, AdjustAfterFailedMatchesScansTheFingerAfresh) {
  OpenReader(Touch(Flat()) + "repeat\n");
  Start([](CNewEnrollDlg& w) { w.params.skip_welcome = 1; });
  PickFinger(kRightIndex);
  ASSERT_TRUE(StepUntil([&] { return wizard_->attempts_exhausted(); }));
  ClickWhenShown(kIdAdjust);
  ASSERT_TRUE(StepUntil([] { return ui::FindDialog(1065) != 0; })) << "the adjustment dialog opens over the wizard";
  const ui::WindowId adjust = ui::WaitForDialog(1065);
  // Escape leaves the adjustment dialog without setting anything; closing it is enough to start
  // the scans again.
  ui::PressKey(ui::kKeyEscape);
  ASSERT_TRUE(StepUntil([&] { return !ui::IsWindow(adjust); }));
  // Exhausted attempts end the scans; a fourth failed match shows the finger scanned afresh.
  EXPECT_TRUE(StepUntil([&] { return events_.Count(0x20A) > 3; }));
  EXPECT_EQ(wizard_->page(), kPageCapture);
  CancelWizard();
}

// Back or Adjust pressed on the capture page before its first scan has begun (the clock
// has not moved, so the scan's start timer has not fired): the scan must not keep the
// request waiting for a good frame that may never come.
TEST_F(EnrollWizardTest, ARequestBeforeTheFirstScanBeginsIsCarriedOut) {
  for (const int press : {kIdAdjust, kIdBack}) {
    SCOPED_TRACE(press);
    OpenReader("frame 10\nrepeat\n");
    Start([](CNewEnrollDlg& w) { w.params.skip_welcome = 1; });
    ClickWhenShown(kRightIndex);
    const auto deadline = test::WaitDeadline(10);
    while (!(wizard_->page() == kPageCapture && Visible(press) && Enabled(press)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_FALSE(wizard_->worker_running()) << "the scan has not begun";
    Click(press);
    if (press == kIdAdjust) {
      ASSERT_TRUE(StepUntil([] { return ui::FindDialog(1065) != 0; })) << "the adjustment dialog opens";
      const ui::WindowId adjust = ui::WaitForDialog(1065);
      ui::PressKey(ui::kKeyEscape);
      ASSERT_TRUE(StepUntil([&] { return !ui::IsWindow(adjust); }));
      EXPECT_TRUE(StepUntil([&] { return wizard_->page() == kPageCapture && wizard_->worker_running(); }))
          << "the finger is scanned afresh";
    } else {
      ASSERT_TRUE(WaitForPage(kPageFingers));
      EXPECT_FALSE(wizard_->FingerToggled(2));
    }
    CancelWizard();
    instance_.CloseDevice(0x0004);
  }
}

// The wizard's frame rule over the frames of a first scan: which frame and quality it keeps.
TEST_F(EnrollWizardTest, FirstScanKeepsTheBetterOfTwoGoodFrames) {
  WriteFlat("a.pgm", 128, 128, 30);
  WriteFlat("b.pgm", 128, 128, 200);
  const std::string a = (dir_ / "a.pgm").string(), b = (dir_ / "b.pgm").string();
  struct Case {
    const char* name;
    std::string frames;
    std::uint16_t device_id;  // 0: the reader's own
    std::uint32_t quality;
    std::uint8_t pixel;
  };
  const Case cases[] = {
      {"the better second frame", "frame 60 image " + a + "\nframe 70 image " + b + "\n", 0, 70, 200},
      {"the better first frame", "frame 70 image " + a + "\nframe 60 image " + b + "\n", 0, 70, 30},
      {"no end at 95", "frame 99 image " + a + "\nframe 80 image " + b + "\n", 0, 99, 30},
      {"one frame on reader 0x00A1", "frame 50 image " + a + "\nframe 90 image " + b + "\n", 0x00A1, 50, 30},
      {"a frame with status 60 does not count",
       "frame 90 status 60 image " + b + "\nframe 70 image " + a + "\nframe 70 image " + a + "\n", 0, 70, 30},
      {"a frame below the threshold drops the held one",
       "frame 90 image " + b + "\nframe 20 image " + b + "\nframe 60 image " + a + "\nframe 60 image " + a + "\n", 0,
       60, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenReader(c.frames + "frame 0\nrepeat\n");
    Start([&](CNewEnrollDlg& w) {
      w.params.skip_welcome = 1;
      if (c.device_id) w.params.device_id = c.device_id;
    });
    PickFinger(kRightIndex);
    ASSERT_TRUE(StepUntil([&] { return events_.Count(0x207) > 0; })) << "the first scan was accepted";
    // While the prompt is up the scans ignore every frame, so the slot holds still.
    Click(ui::kIdCancel);
    ASSERT_NE(ui::WaitForDialog(ui::kMessageBoxTemplate), 0u);
    const auto& slot = wizard_->finger_table[0];
    EXPECT_EQ(slot.qualities[0], c.quality);
    EXPECT_EQ(slot.images[0][0], c.pixel);
    Answer(ui::kIdYes);
    EXPECT_EQ(Finish(), ui::kIdCancel);
    events_.Clear();
    instance_.CloseDevice(0x0004);
  }
}

TEST_F(EnrollWizardTest, AFrameWithStatus60EndsTheWaitForTheLiftedFinger) {
  WriteFlat("b.pgm", 128, 128, 200);
  const std::string b = (dir_ / "b.pgm").string();
  // No frame of quality 0 between the scans: only the status-60 frame says the finger left.
  // Had the wait gone on, it would have taken the second scan's frames and met the end.
  OpenReader("frame 80 image " + Flat() + "\nframe 80 image " + Flat() + "\nframe 90 status 60 image " + b +
             "\nframe 80 image " + b + "\nframe 80 image " + b + "\nend 0x35\n");
  Start([](CNewEnrollDlg& w) { w.params.skip_welcome = 1; });
  PickFinger(kRightIndex);
  // Also stops when the wizard has ended, so a scan that went wrong fails on the count below
  // instead of using up the whole time limit.
  ASSERT_TRUE(StepUntil([&] { return events_.Count(0x20A) > 0 || finished_; }));
  EXPECT_EQ(events_.Count(0x20A), 1u) << "the second scan was taken and compared";
  ASSERT_TRUE(StepUntil([&] { return finished_.load(); }));
  EXPECT_EQ(Finish(), ui::kIdCancel);
  EXPECT_EQ(wizard_->last_command(), vexa::ui::kEnrollReaderFailure) << "the stream's end is a lost reader";
}

// A scan that never gets a good frame, and what ends it.
TEST_F(EnrollWizardTest, ScanWithoutAGoodFrameEnds) {
  struct Case {
    const char* name;
    std::string script;
    std::uint32_t timeout;
    std::uint32_t event;       // an event that must come during the scan
    int press;                 // control clicked once it came, or 0
    std::uint32_t page_after;  // or 0 when the wizard ends
  };
  // The event shows that the scan got far enough for the case to mean something: Back is clicked
  // only after 0x206 has come, and the lost reader must report 0x10B before the wizard ends.
  const Case cases[] = {
      {"Back during the scan", "frame 20\nrepeat\n", 0, 0x206, kIdBack, kPageFingers},
      {"time-out", "frame 10\nrepeat\n", 5000, 0x205, 0, kPageFingers},
      {"reader lost", "frame 20\nframe 20\nend 0x35\n", 0, 0x10B, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenReader(c.script);
    Start([&](CNewEnrollDlg& w) {
      w.params.skip_welcome = 1;
      w.params.timeout = c.timeout;
    });
    // Taken before the click, so the measured time covers the whole scan and cannot come out
    // shorter than the time-out.
    const std::uint32_t started = clock_.NowMs();
    ClickWhenShown(kRightIndex);
    ASSERT_TRUE(StepUntil([&] { return events_.Count(c.event) > 0; }));
    if (c.press) Click(c.press);
    if (c.page_after) {
      ASSERT_TRUE(WaitForPage(c.page_after));
      // An abandoned scan must not leave its finger marked as enrolled.
      EXPECT_FALSE(wizard_->FingerToggled(2));
      if (c.timeout) {
        EXPECT_GE(clock_.NowMs() - started, c.timeout);
      }
      CancelWizard();
    } else {
      EXPECT_EQ(Finish(), ui::kIdCancel);
      EXPECT_EQ(wizard_->last_command(), vexa::ui::kEnrollReaderFailure);
    }
    events_.Clear();
    instance_.CloseDevice(0x0004);
  }
}

// The caller's capture callback holds the frame that completes the first scan until the
// user has confirmed Cancel: the scan then ends with an accepted frame, and the Cancel
// must still end the wizard.
struct HeldFrame {
  // Guards the fields below, which the callback and the test use from different threads.
  std::mutex mutex;
  std::condition_variable changed;
  int good_frames = 0;
  bool reached = false;
  bool released = false;

  static std::uint32_t VEXA_CALL OnFrame(void* data, void* user) {
    auto& held = *static_cast<HeldFrame*>(user);
    // Lets the frames of a lifted finger through uncounted, so that only good frames lead up to
    // the hold.
    if (static_cast<CaptureCallbackData*>(data)->Quality < 50) return 0;
    std::unique_lock lock(held.mutex);
    // Touch supplies two good frames per scan, so the second completes the first scan. The count
    // goes on to 3 and beyond, so later frames are not held.
    if (++held.good_frames == 2) {
      held.reached = true;
      held.changed.notify_all();
      // The wait gives up the mutex while it sleeps, which lets the test call Reached and Release.
      // The condition covers stray wake-ups and a release that came first.
      held.changed.wait(lock, [&] { return held.released; });
    }
    return 0;
  }
  bool Reached() {
    std::lock_guard lock(mutex);
    return reached;
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

TEST_F(EnrollWizardTest, CancelWhileAFrameIsAcceptedIsNotLost) {
  OpenReader(Touch(Flat()) + "repeat\n");
  // The wizard's callback works on these two locals, so they must outlast its thread; Finish joins
  // it before they go out of scope.
  HeldFrame held;
  const CallbackInfo capture{VEXA_CALLBACK_CAPTURE, &HeldFrame::OnFrame, &held};
  Start([&](CNewEnrollDlg& w) {
    w.params.skip_welcome = 1;
    w.params.capture_callback = &capture;
  });
  PickFinger(kRightIndex);
  ASSERT_TRUE(StepUntil([&] { return held.Reached(); }));
  Click(ui::kIdCancel);
  ASSERT_TRUE(ui::AnswerMessageBox(ui::kIdYes));
  // The Cancel must be recorded before the frame is let go. Released earlier, the scan might
  // finish first, and the test would no longer show a Cancel meeting an accepted frame.
  ASSERT_TRUE(StepUntil([&] { return wizard_->last_command() == vexa::ui::kEnrollCancel; }));
  held.Release();
  EXPECT_EQ(Finish(), ui::kIdCancel);
  // Checked again after the end, because the accepted scan reports its own result once it is
  // released and must not replace the Cancel.
  EXPECT_EQ(wizard_->last_command(), vexa::ui::kEnrollCancel);
  EXPECT_EQ(events_.Count(0x201), 1u);
}

}  // namespace
}  // namespace vexa::test
