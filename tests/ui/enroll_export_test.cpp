// Enrolment from end to end: VexaAPI_Enroll on a thread of its own (an
// application's UI thread) shows the library's own wizard, the test clicks
// through it as a user would while the simulated reader serves two impressions
// of a real finger, and the template FIR that comes back verifies a fresh
// impression of that finger and refuses another.
#include <gtest/gtest.h>

#include <vector>

#include "algorithm/quality/quality_estimator.h"
#include "dialog_fixture.h"
#include "enroll_wizard_fixture.h"
#include "fir/fir_engine.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"
#include "ui/adjust_dialog.h"
#include "ui/capture_flow.h"
#include "ui/engine_fir_ops.h"
#include "ui/enroll_wizard.h"

namespace vexa::ui {
namespace {

namespace wui = platform::ui;
using fir::CFIREngine;

// The FIR checks below rely on this button's finger being recorded as fingerId 2.
constexpr int kRightIndexButton = 1006;  // finger 2

std::string PrintPath(const std::string& print) {
  return test::SharedPath("data/fvc2002/DB1_B/" + print + ".tif").string();
}

// One touch of a finger: two good frames of the print, then the finger lifted.
std::string Touch(const std::string& print, int quality) {
  // Touch("101_1", 70) gives two lines starting with "frame 70 image", then "frame 0". The quality
  // is a parameter so that a test can tell from the FIR which scan a value came from.
  const std::string frame = "frame " + std::to_string(quality) + " image " + PrintPath(print) + "\n";
  return frame + frame + "frame 0\n";
}

// Holds the FIRs an enrolment returns and frees them when the test ends, also after a failed
// assertion. Verify compares against made_, so it is of use only once an enrolment has filled that
// handle.
class EnrollExportTest : public test::DialogFixture {
 protected:
  ~EnrollExportTest() override {
    // Null handles are skipped because a cancelled enrolment, or one without an audit output,
    // leaves them null. The tests must not free these two themselves, or they would be freed
    // twice.
    for (FIRHandle handle : {made_, audit_})
      if (handle) CFIREngine::FreeFIRHandle(handle);
  }

  // The public API takes the instance as an opaque handle, so its address is cast. The exported
  // function thus works on the same instance whose engine Verify uses.
  VexaHandle handle() { return reinterpret_cast<VexaHandle>(&instance_); }

  // 1 when a fresh capture of the print matches the enrolled FIR.
  std::uint32_t Verify(const std::string& print) {
    // The pixels go straight from the file to the engine, so this check needs neither the
    // simulated reader nor a dialog and can run after the wizard has closed.
    const std::vector<std::uint8_t> image = test::ReadGreyTiff(PrintPath(print)).pixels;
    FIRHandle captured = nullptr;
    EXPECT_EQ(instance_.fir_engine().CreateFIRFromImages(image.data(), VEXA_PURPOSE_VERIFY, 80, &captured, nullptr, 0),
              0u);
    const InputFIR probe = HandleInput(&captured), stored = HandleInput(&made_);
    // 0xEE is neither 0 nor 1, so a match call that never wrote its result could not pass for "no
    // match".
    std::uint32_t result = 0xEE;
    EXPECT_EQ(instance_.fir_engine().VerifyMatch(&probe, &stored, &result, nullptr, 0), 0u);
    // Only the probe is freed. The enrolled FIR stays for the next call and belongs to the
    // fixture.
    CFIREngine::FreeFIRHandle(captured);
    return result;
  }

  // Clicks the control once it shows and takes clicks (a page shows its controls once painted).
  static void ClickWhenShown(test::FlowThread& flow, wui::WindowId dialog, int control) {
    // Both states are needed, since a control can be visible while still disabled. A failed ASSERT
    // returns from this helper and not from the test, and it needs a void function; the control id
    // is printed to show which click got stuck.
    ASSERT_TRUE(flow.StepUntil([&] {
      const wui::ControlState state = wui::ReadControl(dialog, control);
      return state.visible && state.enabled;
    })) << control;
    ASSERT_TRUE(wui::ClickControl(dialog, control)) << control;
  }

  FIRHandle made_ = nullptr;
  FIRHandle audit_ = nullptr;
};

TEST_F(EnrollExportTest, AUserEnrolsAFingerThroughTheWizardAndTheFIRVerifiesIt) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  // The two scans have different qualities, 70 and 90, so the header check below can tell that the
  // value was taken from the second one.
  OpenSized("Plemar.dll", 0x0004, Touch("101_1", 70) + Touch("101_2", 90) + "frame 0\nrepeat\n");
  std::uint8_t bound[] = {'k', 'e', 'y'};
  const FIRPayload payload{sizeof bound, bound};
  // The wizard's callback receives the address of this log, so the log is declared before the flow
  // thread and outlives it.
  test::EnrollEventLog events;
  WindowOption window{};
  window.Length = sizeof window;
  window.EventCallback = {VEXA_CALLBACK_EVENT, &test::EnrollEventLog::OnEvent, &events};

  // The call runs on the flow's thread and refers to payload, window and the handles by reference.
  // They must stay in place, and the outputs must not be read, until Finish has returned.
  test::FlowThread flow(clock_, [&] {
    return VexaAPI_Enroll(handle(), nullptr, &made_, &payload, VEXA_CAPTURE_TIMEOUT_DEFAULT, &audit_, &window);
  });
  const wui::WindowId wizard = flow.WaitForDialog(enroll::kTemplateId);
  ASSERT_NE(wizard, 0u) << "the library's own skin shows the wizard";
  ClickWhenShown(flow, wizard, enroll::kIdNext);    // welcome page
  ClickWhenShown(flow, wizard, kRightIndexButton);  // finger page: the right index, scanned twice
  ClickWhenShown(flow, wizard, enroll::kIdNext);    // back on the finger page with the finger enrolled
  ClickWhenShown(flow, wizard, enroll::kIdDone);    // finish page
  EXPECT_EQ(flow.Finish(), VEXA_OK);
  EXPECT_EQ(flow.last_error(), VEXA_OK);
  for (std::uint32_t code :
       {VEXA_EVENT_PLACE_FINGER, VEXA_EVENT_REMOVE_FINGER, VEXA_EVENT_PLACE_AGAIN, VEXA_EVENT_SCANS_MATCHED})
    EXPECT_GE(events.Count(code), 1u) << code;
  // Stops the test on an empty list, because back() on an empty vector is undefined.
  ASSERT_FALSE(events.codes.empty());
  EXPECT_EQ(events.codes.back(), VEXA_OK) << "the wizard's end reaches the event callback";

  ASSERT_NE(made_, nullptr);
  // This reference points into the record behind made_, so it is valid only as long as the handle
  // is not freed.
  const fir::FIRRecord& made = *fir::ToRecord(made_);
  EXPECT_EQ(made.header.DataType, VEXA_FIR_DATA_PROCESSED);
  EXPECT_EQ(made.header.Purpose, VEXA_PURPOSE_ENROLL);
  EXPECT_EQ(made.header.Quality, 90u) << "the last accepted scan";
  ASSERT_EQ(made.fingerCount, 1u);
  EXPECT_EQ(made.fingers[0].fingerId, 2u);
  EXPECT_EQ(made.samplesPerFinger, 2u);
  EXPECT_EQ(made.payload, std::vector<std::uint8_t>(bound, bound + sizeof bound));
  ASSERT_NE(audit_, nullptr);
  const fir::FIRRecord& audit = *fir::ToRecord(audit_);
  EXPECT_EQ(audit.header.Purpose, VEXA_PURPOSE_AUDIT);
  // One finger with two samples makes two entries; in an audit FIR these hold the scanned images
  // instead of features.
  ASSERT_EQ(audit.templates.size(), 2u);
  // Rates image j of the audit FIR together with template j of the enrolled FIR. That makes sense
  // only because both FIRs keep the samples in the same order.
  auto score = [&](std::size_t j) {
    return algorithm::EstimateImageQuality(made.imageWidth, made.imageHeight, audit.Template(0, j).data(),
                                           audit.Template(0, j).size(), made.Template(0, j).data(),
                                           made.Template(0, j).size());
  };
  // Samples count from 0 here, so score(1) is sample 2. Equal ratings pass, as they favour neither
  // order.
  EXPECT_GE(score(1), score(0)) << "the scan the estimator rates higher is sample 2";

  EXPECT_EQ(Verify("101_3"), 1u) << "a fresh impression of the enrolled finger";
  EXPECT_EQ(Verify("103_1"), 0u) << "another finger";
}

TEST_F(EnrollExportTest, AStoredFIRsFingersComeBackUnchangedWhenTheUserOnlyConfirms) {
  // The script has no image frames, so whatever comes back in the FIR must stem from the stored
  // one.
  OpenPlemar("frame 0\nrepeat\n");
  // A stored template of fingers 2 and 7, two samples each, with a payload.
  std::unique_ptr<fir::FIRRecord> record =
      instance_.NewRecord(VEXA_FIR_DATA_PROCESSED, VEXA_PURPOSE_ENROLL, 70, 2, 0, 2);
  // Counts 4 bytes plus the template's 100 for each sample. Finger 2 therefore starts at 0, finger
  // 7 at 208, and the total is 416.
  std::uint32_t offset = 0;
  for (std::uint8_t id : {2, 7}) {
    record->fingers.push_back({id, offset});
    for (std::uint8_t j = 0; j < 2; ++j) {
      // Every sample gets its own fill byte, 32 and 33 for finger 2, 112 and 113 for finger 7, so
      // a swapped finger or sample would show in the comparison below.
      record->templates.emplace_back(100, static_cast<std::uint8_t>(id * 16 + j));
      offset += 4 + 100;
    }
  }
  record->payload = {'o', 'l', 'd'};
  // Done last, when the fingers, templates and payload are all in place.
  fir::UpdateFIRDataLength(*record, offset);
  // Ownership passes from the unique_ptr to the raw handle, which the test frees at its end.
  FIRHandle stored = fir::ToHandle(record.release());
  const InputFIR stored_input = HandleInput(&stored);
  WindowOption window{};
  window.Length = sizeof window;
  window.Style = VEXA_STYLE_SKIP_WELCOME;

  test::FlowThread flow(clock_, [&] {
    // The null payload argument means "keep what is stored", which the payload check below relies
    // on.
    return VexaAPI_Enroll(handle(), &stored_input, &made_, nullptr, VEXA_CAPTURE_TIMEOUT_DEFAULT, nullptr, &window);
  });
  const wui::WindowId wizard = flow.WaitForDialog(enroll::kTemplateId);
  ASSERT_NE(wizard, 0u);
  auto object = DialogObject<CNewEnrollDlg>(wizard);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->FingerToggled(2) && object->FingerToggled(7)) << "the stored fingers show as enrolled";
  // No finger button is clicked. With the welcome page skipped, Next on the finger page leads
  // straight to the finish page because stored fingers already count as enrolled.
  ClickWhenShown(flow, wizard, enroll::kIdNext);
  ClickWhenShown(flow, wizard, enroll::kIdDone);
  // The test lets go of the dialog object before it waits for the flow to end.
  object.reset();
  EXPECT_EQ(flow.Finish(), VEXA_OK);

  ASSERT_NE(made_, nullptr);
  const fir::FIRRecord& made = *fir::ToRecord(made_);
  EXPECT_EQ(made.templates, fir::ToRecord(stored)->templates);
  EXPECT_EQ(made.fingers, fir::ToRecord(stored)->fingers);
  EXPECT_EQ(made.header.Quality, 0u) << "no scan was taken";
  EXPECT_EQ(made.payload, fir::ToRecord(stored)->payload);
  CFIREngine::FreeFIRHandle(stored);
}

TEST_F(EnrollExportTest, EnrolmentByCaptureIgnoresTheCaptureOptionAndBindsNoPayload) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  OpenSized("Plemar.dll", 0x0004, Touch("101_1", 70) + Touch("101_2", 90) + "frame 0\nrepeat\n");
  CaptureOption option{};
  option.VerificationMode = VEXA_CAPTURE_UNTIL_MATCH;  // a capture refuses this without a FIR to compare
  WindowOption window{};
  window.Length = sizeof window;
  window.Style = VEXA_STYLE_SKIP_WELCOME;
  // Declared before the flow thread, which uses it by reference until Finish.
  EngineFirOps fir(instance_.fir_engine());

  test::FlowThread flow(clock_, [&] {
    // A purpose of 4 makes the capture call open the enrolment wizard, and the resulting FIR
    // carries VEXA_PURPOSE_ENROLL. This call has no payload parameter, hence the empty payload
    // checked below.
    return CaptureEx(host_, fir, 4, &made_, VEXA_CAPTURE_TIMEOUT_DEFAULT, nullptr, &window, &option, 0);
  });
  const wui::WindowId wizard = flow.WaitForDialog(enroll::kTemplateId);
  ASSERT_NE(wizard, 0u);
  ClickWhenShown(flow, wizard, kRightIndexButton);
  ClickWhenShown(flow, wizard, enroll::kIdNext);
  ClickWhenShown(flow, wizard, enroll::kIdDone);
  EXPECT_EQ(flow.Finish(), VEXA_OK);

  ASSERT_NE(made_, nullptr);
  const fir::FIRRecord& made = *fir::ToRecord(made_);
  EXPECT_EQ(made.header.Purpose, VEXA_PURPOSE_ENROLL);
  EXPECT_EQ(made.fingerCount, 1u);
  EXPECT_TRUE(made.payload.empty());
  EXPECT_EQ(Verify("101_3"), 1u);
}

TEST_F(EnrollExportTest, AdjustDuringAScanShowsTheAdjustmentDialogAndThenScansTheFingerAgain) {
  OpenPlemar("frame 0\nrepeat\n");
  WindowOption window{};
  window.Length = sizeof window;
  window.Style = VEXA_STYLE_SKIP_WELCOME;
  test::FlowThread flow(clock_, [&] {
    // Without a timeout the scan cannot run out while the test is still clicking; with no finger
    // in the script it cannot succeed either, so it lasts until it is interrupted.
    return VexaAPI_Enroll(handle(), nullptr, &made_, nullptr, VEXA_CAPTURE_TIMEOUT_NONE, nullptr, &window);
  });
  const wui::WindowId wizard = flow.WaitForDialog(enroll::kTemplateId);
  ASSERT_NE(wizard, 0u);
  auto object = DialogObject<CNewEnrollDlg>(wizard);
  ASSERT_NE(object, nullptr);
  ClickWhenShown(flow, wizard, kRightIndexButton);
  // Waits for the worker first, so that the Adjust click lands during a scan and not before it.
  ASSERT_TRUE(flow.StepUntil([&] { return object->worker_running(); })) << "the first scan runs";
  ClickWhenShown(flow, wizard, enroll::kIdAdjust);

  const wui::WindowId adjust = flow.WaitForDialog(kAdjustDialogTemplate);
  ASSERT_NE(adjust, 0u) << "the instance's adjustment dialog opens over the wizard";
  ClickWhenShown(flow, adjust, wui::kIdCancel);
  // All three conditions have to hold at once: the adjustment dialog is gone, the wizard is on its
  // capture page, and a worker is running there. One alone would not show that scanning had
  // resumed.
  ASSERT_TRUE(flow.StepUntil([&] {
    return wui::FindDialog(kAdjustDialogTemplate) == 0 && object->page() == enroll::kPageCapture &&
           object->worker_running();
  })) << "the finger is scanned again";
  object.reset();

  ClickWhenShown(flow, wizard, wui::kIdCancel);
  // Cancelling the wizard asks for confirmation, and the flow ends only after Yes.
  ASSERT_TRUE(wui::AnswerMessageBox(wui::kIdYes));
  EXPECT_EQ(flow.Finish(), VEXA_CANCELLED);
  EXPECT_EQ(made_, nullptr);
}

}  // namespace
}  // namespace vexa::ui
