// The enrolment flow with a scripted wizard: its checks and codes, the parameters it
// hands the wizard, the pre-fill from a stored FIR, and the template and audit FIRs it
// makes, on real prints where matching matters.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "algorithm/extract/feature_extractor.h"
#include "algorithm/quality/quality_estimator.h"
#include "capture_fixture.h"
#include "fake_enroll_wizard.h"
#include "fir/fir_engine.h"
#include "platform/last_error.h"
#include "platform/skin_pack.h"
#include "platform/ui/windows.h"
#include "support/grey_tiff.h"
#include "support/shared_data.h"
#include "ui/enroll_flow.h"
#include "ui/skin_library.h"

namespace vexa::ui {
namespace {

using fir::FIRRecord;
using platform::ui::kIdCancel;
using platform::ui::kIdOk;
using test::FakeEnrollWizard;
using test::WizardEnd;
using test::WizardSeen;

// Gives a view into the record without taking ownership, so the reference dies with the handle. It
// dereferences at once and must not be given null or the kUnset marker.
const FIRRecord& Record(FIRHandle handle) { return *fir::ToRecord(handle); }

// Runs Enroll with a fake wizard in place of the dialog. A test sets the inputs as members (Store,
// payload_, timeout_, with_audit_), and Run turns them into a request whose script plays the user:
// it edits the finger table and says how the wizard ended. What the wizard was given is kept in
// seen_, and what Enroll made lands in new_fir_ and audit_.
class EnrollFlowTest : public test::CaptureFixture {
 protected:
  ~EnrollFlowTest() override {
    // The marker value is no real handle, so it is skipped along with null; freeing it would touch
    // address 1.
    for (FIRHandle handle : {new_fir_, audit_, stored_})
      if (handle && handle != kUnset) fir::CFIREngine::FreeFIRHandle(handle);
  }

  std::uint32_t Run(FakeEnrollWizard::Script script, const WindowOption* window = nullptr, std::uint32_t lp_flag = 0) {
    EnrollRequest request;
    // Without a call to Store the request has no stored FIR, and the wizard starts with an empty
    // table.
    request.stored = stored_ ? &stored_input_ : nullptr;
    request.new_fir = &new_fir_;
    request.payload = payload_;
    request.timeout = timeout_;
    // A null output pointer is how a caller declines the audit FIR.
    request.audit = with_audit_ ? &audit_ : nullptr;
    request.window = window;
    request.lp_flag = lp_flag;
    return Enroll(host_, request, FakeEnrollWizard::Factory(std::move(script), seen_));
  }

  // A stored template FIR of the given fingers, each sample's template `length` bytes
  // of (finger id x 16 + sample).
  void Store(std::initializer_list<std::uint8_t> ids, std::uint8_t samples, std::size_t length = 40,
             std::vector<std::uint8_t> payload = {}) {
    auto record = instance_.NewRecord(VEXA_FIR_DATA_PROCESSED, VEXA_PURPOSE_ENROLL, 70,
                                      static_cast<std::uint8_t>(ids.size()), 0, samples);
    // Runs over the templates as they are added, 4 bytes plus the length for each. For Store({2,
    // 7}, 2) with 40-byte templates, finger 2 starts at 0, finger 7 at 88, and the total is 176.
    std::uint32_t offset = 0;
    for (std::uint8_t id : ids) {
      record->fingers.push_back({id, offset});
      for (std::uint8_t j = 0; j < samples; ++j) {
        // The fill byte identifies finger and sample: finger 7's second sample is filled with 113.
        // The highest id used here, 10, gives at most 162 with three samples, so the value fits a
        // byte.
        record->templates.emplace_back(length, static_cast<std::uint8_t>(id * 16 + j));
        offset += 4 + static_cast<std::uint32_t>(length);
      }
    }
    record->payload = std::move(payload);
    fir::UpdateFIRDataLength(*record, offset);
    // The handle now owns the record. An earlier value of stored_ is overwritten and not freed, so
    // a test that stores repeatedly frees the old handle first.
    stored_ = fir::ToHandle(record.release());
    stored_input_ = HandleInput(&stored_);
  }

  // The outputs stay untouched and null after a failure.
  void ExpectNoFIR() {
    // Null and not kUnset: Run leaves the marker in place beforehand, so this proves that Enroll
    // reset the outputs itself.
    EXPECT_EQ(new_fir_, nullptr);
    EXPECT_EQ(audit_, nullptr);
  }

  // A value that is only ever compared, never dereferenced. It tells "Enroll did not write this
  // output" apart from "Enroll set it to null".
  static inline const FIRHandle kUnset = reinterpret_cast<FIRHandle>(0x1);
  FIRHandle new_fir_ = kUnset;  // not null, so a reset shows
  FIRHandle audit_ = kUnset;
  bool with_audit_ = true;
  FIRHandle stored_ = nullptr;
  InputFIR stored_input_{};
  const FIRPayload* payload_ = nullptr;
  std::int32_t timeout_ = VEXA_CAPTURE_TIMEOUT_DEFAULT;
  WizardSeen seen_;
};

// A script that enrols nothing and ends as given.
FakeEnrollWizard::Script EndsWith(std::intptr_t result, std::uint32_t last_command) {
  // The arguments are captured by value because the script runs after this function has returned.
  // The table is left alone, so any stored fingers stay as they were filled in.
  return [=](EnrollWizardParams&, EnrollFingerTable&) { return WizardEnd{result, last_command, 0}; };
}

// A script that marks the given slots enrolled with scans of recognisable bytes.
FakeEnrollWizard::Script Scans(std::vector<std::pair<std::size_t, std::uint8_t>> slots,
                               std::uint32_t last_command = kEnrollDone) {
  return [=](EnrollWizardParams& params, EnrollFingerTable& table) {
    for (auto [index, id] : slots) {
      EnrollFingerRecord& slot = table[index];
      // Must come before the writes below, which index straight into the image and template
      // buffers.
      slot.AllocateMissingBuffers(std::size_t{params.width} * params.height);
      slot.in_use = 1;
      slot.finger_id = id;
      for (std::size_t j = 0; j < 2; ++j) {
        std::fill(slot.images[j].begin(), slot.images[j].end(), static_cast<std::uint8_t>(id + j));
        // The two lengths differ, 20 and 21, so a mix-up of samples shows in sizes and offsets as
        // well as in the bytes.
        slot.template_lengths[j] = 20 + static_cast<std::uint32_t>(j);
        slot.templates[j][0] = static_cast<std::uint8_t>(id * 16 + j);
        slot.qualities[j] = 0;  // not rated: the order stays as scanned
      }
    }
    // 77 is the quality the wizard ends with, and it reappears as the header's Quality in the FIR.
    return WizardEnd{kIdOk, last_command, 77};
  };
}

TEST_F(EnrollFlowTest, RefusesBeforeShowingTheWizard) {
  struct Case {
    const char* name;
    bool open, new_output, null_payload_data, no_wizard;
    std::uint32_t code;
  };
  // Each row breaks one condition and leaves the others met, so the code that comes back can be
  // traced to that condition.
  for (const Case& c : {
           Case{"no new-FIR output", true, false, false, false, VEXA_ERROR_NULL_ARGUMENT},
           Case{"payload bytes without data", true, true, true, false, VEXA_ERROR_NULL_ARGUMENT},
           Case{"no open reader", false, true, false, false, VEXA_ERROR_DEVICE_NOT_OPEN},
           Case{"no wizard window", true, true, false, true, VEXA_ERROR_FAILED},
       }) {
    SCOPED_TRACE(c.name);
    // The reader is opened or closed only when the row needs a change: opened for the first row,
    // kept for the second, closed for the third and opened again for the fourth.
    if (c.open && !instance_.opened_device_id()) OpenPlemar("frame 0\nend\n");
    if (!c.open && instance_.opened_device_id()) {
      ASSERT_EQ(instance_.CloseDevice(instance_.opened_device_id()), 0u);
    }
    seen_ = {};
    new_fir_ = audit_ = kUnset;
    // A length of 3 without data is refused. A length of 0 without data is allowed, as the payload
    // test further down shows.
    const FIRPayload payload{3, nullptr};
    EnrollRequest request;
    request.new_fir = c.new_output ? &new_fir_ : nullptr;
    request.audit = &audit_;
    request.payload = c.null_payload_data ? &payload : nullptr;
    // The null-returning lambda is wrapped explicitly so that both branches of the conditional
    // yield a factory.
    const EnrollWizardFactory factory =
        c.no_wizard ? EnrollWizardFactory{[] { return nullptr; }} : FakeEnrollWizard::Factory(Scans({{0, 2}}), seen_);
    // A value that is none of the expected codes, so the check below proves that Enroll set the
    // last error in this round.
    platform::SetLastError(0xDEAD);
    EXPECT_EQ(Enroll(host_, request, factory), c.code);
    EXPECT_EQ(platform::GetLastError(), c.code);
    EXPECT_FALSE(seen_.shown);
    // With no new-FIR output the call stops before it touches any output, so the audit handle must
    // still hold the marker; in the other rows both outputs have been reset to null.
    if (c.new_output)
      ExpectNoFIR();
    else
      EXPECT_EQ(audit_, kUnset) << "nothing is written before the new output is known";
  }
  new_fir_ = audit_ = nullptr;
}

TEST_F(EnrollFlowTest, AWizardThatDidNotFinishGivesItsCodeAndNoFIR) {
  OpenPlemar("frame 0\nend\n");
  struct Case {
    std::intptr_t result;
    std::uint32_t last_command, code;
  };
  // The outcome depends on the result and the last command together. The same cancel result gives
  // three different codes depending on the command, while -1 gives a failure although its command
  // is a cancel.
  for (const Case& c : {
           Case{kIdCancel, kEnrollCancel, VEXA_CANCELLED},
           Case{kIdCancel, kEnrollReaderFailure, VEXA_ERROR_DEVICE_LOST},
           Case{kIdCancel, kEnrollWorkerStartFailure, VEXA_ERROR_FAILED},
           Case{-1, kEnrollCancel, VEXA_ERROR_FAILED},   // the window could not be made: not a cancel
           Case{kIdOk, kEnrollDone, VEXA_ERROR_FAILED},  // finished without a finger
           Case{kIdOk, kEnrollBackFromFirstPage, VEXA_ENROLL_BACK},
       }) {
    SCOPED_TRACE(testing::Message() << c.result << " after command " << c.last_command);
    new_fir_ = audit_ = kUnset;
    EXPECT_EQ(Run(EndsWith(c.result, c.last_command)), c.code);
    EXPECT_EQ(platform::GetLastError(), c.code);
    EXPECT_TRUE(seen_.shown);
    ExpectNoFIR();
  }
}

TEST_F(EnrollFlowTest, TheLibrarysWizardInASkinWithoutItsTemplateFailsCleanly) {
  OpenPlemar("frame 0\nend\n");
  const std::string skin = (dir_ / "empty.skin").string();
  {
    // A pack serialised from a builder to which nothing was added: a readable skin file, but one
    // with no dialog template in it.
    const std::vector<std::uint8_t> bytes = platform::SkinPackBuilder().Serialize();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the skin is loaded from it.
    std::ofstream(skin, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(theApp().SetSkinResourceA(skin.c_str()), 1);
  EnrollRequest request;
  request.new_fir = &new_fir_;
  request.audit = &audit_;
  // No factory is passed, so this call uses the library's own wizard and not the fake.
  EXPECT_EQ(Enroll(host_, request), VEXA_ERROR_FAILED);
  EXPECT_EQ(platform::GetLastError(), VEXA_ERROR_FAILED);
  // The skin is set on the shared application object, so it is put back before other tests run.
  theApp().SetSkinResourceA(nullptr);
  ExpectNoFIR();
}

TEST_F(EnrollFlowTest, HandsTheWizardTheSettingsAndTheWindowOption) {
  OpenPlemar("frame 0\nend\n");
  InitInfo0 info0{};
  // The settings are read, changed and written back, so the fields not named here keep their
  // values.
  ASSERT_EQ(instance_.GetInitInfo(0, &info0), 0u);
  info0.MaxFingersForEnroll = 4;
  info0.EnrollImageQuality = 65;
  info0.DefaultTimeout = 7000;
  ASSERT_EQ(instance_.SetInitInfo(0, &info0), 0u);
  InitInfo1 info1{};
  info1.StructureType = 1;
  ASSERT_EQ(instance_.GetInitInfo(1, &info1), 0u);
  info1.EnrollSecurityLevel = 7;
  info1.MinFingersForEnroll = 2;
  ASSERT_EQ(instance_.SetInitInfo(1, &info1), 0u);

  // The wizard is expected to get this very address, so the object has to live until the runs that
  // use it are over.
  const WindowOption2 options{};
  WindowOption window = Windowless();
  window.Style = VEXA_STYLE_AT_PARENT | VEXA_STYLE_SKIP_WELCOME | VEXA_STYLE_NOT_TOPMOST;
  // The parent is one of the library's windows; a handle that names no window is none.
  const platform::ui::WindowId parent = platform::ui::CreateWindow({.class_name = "application"});
  window.ParentWindow = parent;
  window.Caption = "Enrol";
  window.CancelPrompt = "Stop?";
  window.Options = &options;
  // The script cancels at once; the parameters it was handed are all this test needs, and no FIR
  // is made.
  ASSERT_EQ(Run(EndsWith(kIdCancel, kEnrollCancel), &window), VEXA_CANCELLED);
  const EnrollWizardParams& p = seen_.params;
  EXPECT_EQ(p.host, &host_);
  EXPECT_NE(p.sensor, nullptr);
  EXPECT_EQ(p.device_id, 0x0004);
  EXPECT_EQ(p.width, test::kImageSide);
  EXPECT_EQ(p.height, test::kImageSide);
  EXPECT_EQ(p.template_size, 1024u);
  EXPECT_EQ(p.extractor, instance_.fir_engine().Extractor());
  EXPECT_NE(p.extractor, nullptr);
  EXPECT_EQ(p.matcher, instance_.fir_engine().Matcher());
  EXPECT_EQ(p.quality_threshold, 65u);
  EXPECT_EQ(p.max_fingers, 4u);
  EXPECT_EQ(p.min_fingers, 2u);
  EXPECT_EQ(p.match_level, 7u);
  EXPECT_EQ(p.timeout, 7000u) << "-1 is the instance's DefaultTimeout";
  EXPECT_EQ(p.parent_window, parent);
  EXPECT_EQ(p.topmost, 0u);
  // The parameter carries the style bit itself rather than 1, unlike topmost, which is compared
  // with 0 and 1.
  EXPECT_EQ(p.skip_welcome, VEXA_STYLE_SKIP_WELCOME);
  EXPECT_EQ(p.caption, "Enrol");
  EXPECT_EQ(p.cancel_prompt, "Stop?");
  EXPECT_EQ(p.finger_options, &options);
  ASSERT_NE(p.capture_callback, nullptr);
  EXPECT_EQ(seen_.capture_callback.UserParam, window.CaptureCallback.UserParam);
  EXPECT_EQ(seen_.event_callback.Function, window.EventCallback.Function);
  EXPECT_EQ(p.lp_flag, 0u);
  // Destroyed after the first run, which needed a live window. The next value, 0x77, names no
  // window, so the same style bits then lead to no embedding.
  platform::ui::DestroyWindow(parent);
  window.ParentWindow = 0x77;
  ASSERT_EQ(Run(EndsWith(kIdCancel, kEnrollCancel), &window), VEXA_CANCELLED);
  EXPECT_EQ(seen_.params.parent_window, 0u) << "no window: the wizard is not embedded";

  // Without a window option: topmost, not embedded, the wizard's own texts.
  timeout_ = 2500;
  ASSERT_EQ(Run(EndsWith(kIdCancel, kEnrollCancel), nullptr, 1), VEXA_CANCELLED);
  EXPECT_EQ(seen_.params.topmost, 1u);
  EXPECT_EQ(seen_.params.parent_window, 0u);
  EXPECT_EQ(seen_.params.skip_welcome, 0u);
  // With no window option Enroll leaves the texts the wizard already had.
  EXPECT_EQ(seen_.params.caption, "wizard caption");
  EXPECT_EQ(seen_.params.cancel_prompt, "wizard prompt");
  EXPECT_EQ(seen_.capture_callback.Function, nullptr);
  // An explicit timeout is passed on as given, without a look at the 7000 set as the default
  // above.
  EXPECT_EQ(seen_.params.timeout, 2500u);
  EXPECT_EQ(seen_.params.lp_flag, 1u);

  // A parent window counts only with the style that embeds the wizard.
  window.Style = 0;
  ASSERT_EQ(Run(EndsWith(kIdCancel, kEnrollCancel), &window), VEXA_CANCELLED);
  EXPECT_EQ(seen_.params.parent_window, 0u);
  // Topmost is the default; the earlier 0 came from the VEXA_STYLE_NOT_TOPMOST bit, which is now
  // cleared.
  EXPECT_EQ(seen_.params.topmost, 1u);
  new_fir_ = audit_ = nullptr;
}

TEST_F(EnrollFlowTest, PreFillsTheStoredFingersAndKeepsThemAndTheirPayload) {
  OpenPlemar("frame 0\nend\n");
  Store({2, 7}, 2, 40, {'a', 'b', 'c'});
  ASSERT_EQ(Run(EndsWith(kIdOk, kEnrollDone)), VEXA_OK);

  // What the wizard opened with.
  for (std::size_t i = 0; i < 2; ++i) {
    const EnrollFingerRecord& slot = seen_.fingers[i];
    EXPECT_TRUE(slot.IsEnrolled());
    EXPECT_EQ(slot.finger_id, i == 0 ? 2 : 7);
    for (std::size_t j = 0; j < 2; ++j) {
      // A stored template FIR has no images, so the slots get blank ones of the sensor's size, and
      // these go into the audit FIR as they are.
      EXPECT_EQ(slot.images[j], std::vector<std::uint8_t>(test::kImageSide * test::kImageSide, 0));
      // The buffer keeps its full 1024 bytes while the length says how many count. Index 39 is
      // therefore the last stored byte, and index 40 the first of the zero fill.
      ASSERT_EQ(slot.templates[j].size(), 1024u);
      EXPECT_EQ(slot.template_lengths[j], 40u);
      EXPECT_EQ(slot.templates[j][39], slot.finger_id * 16 + j);
      EXPECT_EQ(slot.templates[j][40], 0u);
      EXPECT_EQ(slot.qualities[j], 0u);
    }
  }
  EXPECT_FALSE(seen_.fingers[2].in_use);

  const FIRRecord& made = Record(new_fir_);
  const FIRRecord& stored = Record(stored_);
  EXPECT_EQ(made.header.DataType, VEXA_FIR_DATA_PROCESSED);
  EXPECT_EQ(made.header.Purpose, VEXA_PURPOSE_ENROLL);
  EXPECT_EQ(made.header.Quality, 0u);
  EXPECT_EQ(made.fingerCount, 2u);
  EXPECT_EQ(made.samplesPerFinger, 2u);
  // The pre-filled samples have quality 0, so they count as unrated and keep their stored order.
  EXPECT_EQ(made.templates, stored.templates) << "the stored templates unchanged";
  EXPECT_EQ(made.fingers, stored.fingers);
  EXPECT_EQ(made.payload, stored.payload);
  // Three payload bytes, 8 for each of two fingers, 32 more, and four templates of 40 + 4 bytes: 3
  // + 16 + 32 + 176 = 227.
  EXPECT_EQ(made.header.DataLength, 3 + 8 * 2 + 32 + 4 * 44u);

  const FIRRecord& audit = Record(audit_);
  EXPECT_EQ(audit.header.DataType, VEXA_FIR_DATA_RAW);
  EXPECT_EQ(audit.header.Purpose, VEXA_PURPOSE_AUDIT);
  EXPECT_EQ(audit.fingerCount, 2u);
  for (const auto& image : audit.templates)
    EXPECT_EQ(image, std::vector<std::uint8_t>(test::kImageSide * test::kImageSide, 0)) << "blank images";
  EXPECT_TRUE(audit.payload.empty());
}

TEST_F(EnrollFlowTest, AStoredFingerWithOneSampleGetsAOneByteSecondTemplate) {
  OpenPlemar("frame 0\nend\n");
  Store({5}, 1);
  ASSERT_EQ(Run(EndsWith(kIdOk, kEnrollDone)), VEXA_OK);
  const FIRRecord& made = Record(new_fir_);
  ASSERT_EQ(made.templates.size(), 2u);
  EXPECT_EQ(made.templates[0], Record(stored_).templates[0]);
  // The FIR made here has two samples for each finger, so the missing second one is filled by a
  // single zero byte; the braces make a vector of one element, not an empty one.
  EXPECT_EQ(made.templates[1], std::vector<std::uint8_t>{0});
}

TEST_F(EnrollFlowTest, StoredFIRsBeyondTheWizardsTableAreRefusedUnshown) {
  OpenPlemar("frame 0\nend\n");
  struct Case {
    const char* name;
    std::initializer_list<std::uint8_t> ids;
    std::uint8_t samples;
    std::size_t length;
    std::uint32_t code;
  };
  // Each row goes one step past a limit: 11 fingers against 10, 3 samples against 2, 1025 bytes
  // against 1024.
  for (const Case& c : {
           Case{"11 fingers", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1}, 2, 40, VEXA_ERROR_TOO_MANY_FINGERS},
           Case{"3 samples", {1}, 3, 40, VEXA_ERROR_SAMPLE_COUNT_DIFFERS},
           Case{"a 1025-byte template", {1, 2}, 2, 1025, VEXA_ERROR_TEMPLATE_LENGTH},
       }) {
    SCOPED_TRACE(c.name);
    // Store overwrites the handle, so the FIR of the previous row is freed here first.
    if (stored_) fir::CFIREngine::FreeFIRHandle(stored_);
    Store(c.ids, c.samples, c.length);
    seen_ = {};
    // The script would enrol a finger if it ran, so the refusal can only come from the stored FIR.
    EXPECT_EQ(Run(Scans({{0, 1}})), c.code);
    EXPECT_FALSE(seen_.shown);
    ExpectNoFIR();
  }
  // The largest that fits: ten fingers of two 1024-byte templates.
  fir::CFIREngine::FreeFIRHandle(stored_);
  Store({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, 1024);
  ASSERT_EQ(Run(EndsWith(kIdOk, kEnrollDone)), VEXA_OK);
  EXPECT_EQ(Record(new_fir_).templates, Record(stored_).templates);

  InputFIR unknown_form{};
  unknown_form.Form = 9;
  EnrollRequest request;
  // Starts as the marker so that the null afterwards shows a reset, even though the input FIR was
  // refused for its form.
  FIRHandle out = kUnset;
  request.new_fir = &out;
  request.stored = &unknown_form;
  EXPECT_EQ(Enroll(host_, request, FakeEnrollWizard::Factory(Scans({{0, 1}}), seen_)), VEXA_ERROR_INPUT_FIR_FORM);
  EXPECT_EQ(out, nullptr);
}

TEST_F(EnrollFlowTest, TheCallersPayloadReplacesTheStoredOne) {
  OpenPlemar("frame 0\nend\n");
  Store({2}, 2, 40, {'o', 'l', 'd'});
  std::uint8_t bytes[] = {'n', 'e', 'w', '!'};
  struct Case {
    FIRPayload payload;
    std::vector<std::uint8_t> bound;
  };
  // A payload with length 0 removes the stored bytes, whether or not it has a data pointer. That
  // differs from passing no payload at all, which keeps them.
  for (const Case& c : {Case{{4, bytes}, {'n', 'e', 'w', '!'}}, Case{{0, bytes}, {}}, Case{{0, nullptr}, {}}}) {
    payload_ = &c.payload;
    // Run stores new handles over the old ones, so those of the previous round are freed first. In
    // the first round both still hold the marker and are skipped.
    if (new_fir_ && new_fir_ != kUnset) fir::CFIREngine::FreeFIRHandle(new_fir_);
    if (audit_ && audit_ != kUnset) fir::CFIREngine::FreeFIRHandle(audit_);
    ASSERT_EQ(Run(EndsWith(kIdOk, kEnrollDone)), VEXA_OK);
    EXPECT_EQ(Record(new_fir_).payload, c.bound);
    // With one finger of two 40-byte templates this is 4 + 8 + 32 + 88 = 132 for the new payload
    // and 128 for the empty ones.
    EXPECT_EQ(Record(new_fir_).header.DataLength, c.bound.size() + 8 + 32 + 2 * 44);
  }
}

TEST_F(EnrollFlowTest, RemovedFingersLeaveNoGapAndBackWithFingersStillMakesTheFIR) {
  OpenPlemar("frame 0\nend\n");
  with_audit_ = false;
  auto script = [](EnrollWizardParams& params, EnrollFingerTable& table) {
    // Enrols three fingers first and then marks the middle one as removed, so that the FIR has a
    // gap to close.
    WizardEnd end = Scans({{0, 3}, {1, 8}, {2, 9}}, kEnrollBackFromFirstPage)(params, table);
    table[1].removed = 1;  // the user took finger 8 back
    return end;
  };
  // Going back with fingers enrolled returns the same code as going back with none, but here a FIR
  // is made, so a caller cannot tell from the code alone whether there is one to free.
  ASSERT_EQ(Run(script, nullptr, 1), VEXA_ENROLL_BACK);
  EXPECT_EQ(platform::GetLastError(), VEXA_ENROLL_BACK);
  EXPECT_EQ(audit_, kUnset) << "no audit output was asked for";
  audit_ = nullptr;
  const FIRRecord& made = Record(new_fir_);
  // The lp_flag of 1 passed to Run selects this data type; with 0 it is VEXA_FIR_DATA_PROCESSED.
  EXPECT_EQ(made.header.DataType, VEXA_FIR_DATA_PROCESSED_LP);
  EXPECT_EQ(made.header.Quality, 77u);
  ASSERT_EQ(made.fingerCount, 2u);
  EXPECT_EQ(made.fingers[0], (fir::FingerEntry{3, 0}));
  // Finger 9 moves up from slot 2 to entry 1. Its offset covers finger 3's two samples and nothing
  // of the removed finger: 4 + 20 + 4 + 21 = 49.
  EXPECT_EQ(made.fingers[1], (fir::FingerEntry{9, 4 + 20 + 4 + 21}));
  EXPECT_EQ(made.Template(1, 0).size(), 20u);
  EXPECT_EQ(made.Template(1, 1).size(), 21u);
  EXPECT_EQ(made.Template(1, 1)[0], 9 * 16 + 1);
  // Two fingers at 8 bytes, 32 more and two sample pairs of 49 bytes: 16 + 32 + 98 = 146, with no
  // payload.
  EXPECT_EQ(made.header.DataLength, 8 * 2 + 32 + 2 * (4 + 20 + 4 + 21u));
}

// Two fingers enrolled from real prints as the wizard scans them.
class EnrollPrintsTest : public EnrollFlowTest {
 protected:
  static std::string PrintPath(const std::string& print) {
    return test::SharedPath("data/fvc2002/DB1_B/" + print + ".tif").string();
  }
  static std::vector<std::uint8_t> Pixels(const std::string& print) {
    return test::ReadGreyTiff(PrintPath(print)).pixels;
  }

  // A script that scans finger `id` into slot `index` from two prints, the better-rated
  // scan first, and remembers that scan's template.
  using Finger = std::tuple<std::size_t, std::uint8_t, std::string, std::string>;
  // The script keeps a pointer to the fixture and fills better_ and better_images_ when it runs,
  // so the tests may read those only after Run.
  FakeEnrollWizard::Script ScanPrints(std::vector<Finger> fingers) {
    return [this, fingers](EnrollWizardParams& params, EnrollFingerTable& table) {
      const auto w = static_cast<std::int32_t>(params.width), h = static_cast<std::int32_t>(params.height);
      for (const auto& [index, id, first, second] : fingers) {
        EnrollFingerRecord& slot = table[index];
        // Sizes the template buffers that the extractor writes into below. The images are replaced
        // by the prints' own pixels afterwards.
        slot.AllocateMissingBuffers(std::size_t{params.width} * params.height);
        slot.finger_id = id;
        slot.images = {Pixels(first), Pixels(second)};
        for (std::size_t j = 0; j < 2; ++j) {
          EXPECT_EQ(params.extractor->ExtractFeatures(slot.images[j].data(), params.device_id, w, h,
                                                      slot.templates[j].data(), &slot.template_lengths[j], 0),
                    0);
          // Not zero, so these scans count as rated, unlike the ones Scans makes.
          slot.qualities[j] = 60 + static_cast<std::uint32_t>(j);
        }
        auto score = [&](std::size_t j) {
          return algorithm::EstimateImageQuality(w, h, slot.images[j].data(), slot.images[j].size(),
                                                 slot.templates[j].data(), slot.template_lengths[j]);
        };
        // Puts the scan with the higher rating into position 0. Equal ratings leave the order as
        // scanned.
        if (score(0) < score(1)) slot.SwapScans();
        better_.push_back(slot.templates[0]);
        // Cuts the copy from the full buffer down to the template's real length, because the FIR's
        // templates hold just those bytes.
        better_.back().resize(slot.template_lengths[0]);
        better_images_.push_back(slot.images[0]);
        slot.in_use = 1;
      }
      return WizardEnd{kIdOk, kEnrollDone, 61};
    };
  }

  // 1 when a fresh capture of the print matches the template FIR.
  std::uint32_t Verify(const std::string& print) {
    fir::CFIREngine& engine = instance_.fir_engine();
    const std::vector<std::uint8_t> image = Pixels(print);
    FIRHandle captured = nullptr;
    EXPECT_EQ(engine.CreateFIRFromImages(image.data(), VEXA_PURPOSE_VERIFY, 80, &captured, nullptr, 0), 0u);
    const InputFIR captured_input = HandleInput(&captured), stored = HandleInput(&new_fir_);
    // Starts at a value that means neither match nor mismatch, so an unwritten result fails both
    // kinds of check.
    std::uint32_t result = 0xEE;
    EXPECT_EQ(engine.VerifyMatch(&captured_input, &stored, &result, nullptr, 0), 0u);
    fir::CFIREngine::FreeFIRHandle(captured);
    return result;
  }

  // Filled in the order of the fingers given to ScanPrints, so entry 0 belongs to the first finger
  // and not to finger id 0.
  std::vector<std::vector<std::uint8_t>> better_, better_images_;
};

TEST_F(EnrollPrintsTest, TwoEnrolledFingersVerifyAFreshCaptureWithTheBetterScanAsSampleTwo) {
  VEXA_REQUIRE_SHARED("data/fvc2002/DB1_B/101_1.tif");
  OpenSized("Plemar.dll", 0x0004, "frame 80 image " + PrintPath("101_1") + "\nend\n");
  ASSERT_EQ(Run(ScanPrints({{0, 2, "101_1", "101_2"}, {1, 7, "102_1", "102_2"}})), VEXA_OK);

  const FIRRecord& made = Record(new_fir_);
  EXPECT_EQ(made.header.DataType, VEXA_FIR_DATA_PROCESSED);
  EXPECT_EQ(made.header.Purpose, VEXA_PURPOSE_ENROLL);
  EXPECT_EQ(made.header.Quality, 61u);
  ASSERT_EQ(made.fingerCount, 2u);
  EXPECT_EQ(made.fingers[0].fingerId, 2u);
  EXPECT_EQ(made.fingers[1].fingerId, 7u);
  // The slot holds the better scan at index 0, yet the FIR has it at index 1: Enroll turns the
  // order round when it builds the record.
  EXPECT_EQ(made.Template(0, 1), better_[0]) << "the better-rated scan is sample 2";
  EXPECT_EQ(made.Template(1, 1), better_[1]);
  const FIRRecord& audit = Record(audit_);
  // Images and templates have to be reordered together, or sample j of the audit FIR would no
  // longer be the source of template j.
  EXPECT_EQ(audit.Template(0, 1), better_images_[0]) << "the audit FIR keeps the same order";
  EXPECT_EQ(audit.Template(1, 1), better_images_[1]);

  EXPECT_EQ(Verify("101_3"), 1u) << "a fresh impression of finger 2";
  EXPECT_EQ(Verify("102_4"), 1u) << "a fresh impression of finger 7";
  EXPECT_EQ(Verify("103_1"), 0u) << "another finger";
}

}  // namespace
}  // namespace vexa::ui
