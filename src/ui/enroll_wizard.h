// CNewEnrollDlg: the enrolment wizard, a skinned modal dialog (template 6020) that leads
// the user through four pages (welcome, finger choice, capture, finish), takes two scans of
// each finger chosen, matches them, and hands the finger table back to the enrolment flow.
//
// Every state change runs on the dialog's thread as a numbered command: a button, a hot
// key or a scan worker arms a window timer whose id is the command, and OnTimer kills the
// timer and executes it. Scan workers (enroll_scans.cpp) never change a page themselves.
//
// The class is written in three files: enroll_wizard.cpp (pages, commands, buttons, hot
// keys, the end), enroll_scans.cpp (the workers, the frame rule, matching, the order of the
// samples at the end) and enroll_wizard_layout.cpp (placement and painting).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/framework.h"
#include "ui/buttons/toggle_bitmap_button.h"
#include "ui/buttons/track_look_button.h"
#include "ui/callback_gate.h"
#include "ui/drawing/gradient_progress.h"
#include "ui/drawing/my_static.h"
#include "ui/enroll_records.h"
#include "ui/enroll_wizard_layout.h"
#include "vexa/capture.h"
#include "vexa/sensor_plugin.h"

namespace vexa::ui {

namespace enroll {

// Controls of dialog template 6020.
inline constexpr int kTemplateId = 6020;
inline constexpr int kIdOkButton = 1;  // never shown
inline constexpr int kIdCancelButton = 2;
inline constexpr int kIdFirstFingerButton = 1000;  // 1000..1009, table kFingerButtons
inline constexpr int kIdWelcomeBox = 1010;
inline constexpr int kIdNext = 1014;
inline constexpr int kIdBack = 1015;
inline constexpr int kIdDone = 1016;
inline constexpr int kIdAdjust = 1019;
inline constexpr int kIdFirstImage = 6025;
inline constexpr int kIdSecondImage = 6028;
inline constexpr int kIdFirstBar = 6029;
inline constexpr int kIdSecondBar = 6031;
inline constexpr int kIdRemovalFrame = 6041;  // never shown: the preview window of removal waits

// String table entries of the wizard's texts.
inline constexpr std::uint32_t kStringCaption = 1;
inline constexpr std::uint32_t kStringCancelPrompt = 2;
inline constexpr std::uint32_t kStringRemovePrompt = 3;

// Page ids: the resource id of each page's bitmap.
inline constexpr std::uint32_t kPageWelcome = 1081;
inline constexpr std::uint32_t kPageFingers = 1101;
inline constexpr std::uint32_t kPageCapture = 1106;
inline constexpr std::uint32_t kPageFinish = 1127;
inline constexpr std::uint32_t kNoPagePainted = 0xFFFF;
inline constexpr std::uint32_t kFrameBitmap = 1082;

// Timers of the wizard besides its commands (EnrollCommand, enroll_records.h).
enum Timer : std::uint32_t {
  kTimerAnimation = 152,
  kTimerFade = 153,
  kTimerMatchFailedAfterSecond = 154,
  kTimerMatchFailedAfterFirst = 155,
  kTimerStartFirstScan = 156,
  kTimerRepaint = 157,
  kTimerGuideStep = 158,
  kTimerGuidePlace = 159,  // 159..163 send VEXA_EVENT_PLACE_FINGER..VEXA_EVENT_SCANS_MATCHED
  kTimerGuideHold = 160,
  kTimerGuideRemove = 161,
  kTimerGuidePlaceAgain = 162,
  kTimerGuideAccepted = 163,
  kTimerFailureBlink = 164,  // the next picture of a failed match's blink
};
// No request is waiting (the request field is kept apart from the command armed last).
inline constexpr std::uint32_t kNoCommand = 0xFFFFFFFF;

// The accepted-scans animation: six frames, then the scans fade in steps of 25.
inline constexpr std::uint32_t kAnimationSteps = 6;
inline constexpr std::uint32_t kLastAnimationFrame = 1120;
inline constexpr std::uint32_t kFadeStep = 25;

// Guide states: what the user is asked to do.
enum GuideState : std::uint32_t {
  kGuidePlace = 0,
  kGuideHold = 1,
  kGuideRemove = 2,
  kGuidePlaceAgain = 3,
  kGuideAccepted = 4,
};

// Verify states of the capture page.
enum VerifyState : std::uint32_t { kVerifyScanning = 0, kVerifyMatched = 1, kVerifyFailed = 2 };

// The reader whose scans end at the first good frame and skip the removal wait.
inline constexpr std::uint16_t kSingleFrameDeviceId = 0x00A1;

// Hot keys (all with Alt): N, B, F, C, A, D, then the digits 1..9 and 0.
inline constexpr int kHotKeyNext = 1000;
inline constexpr int kHotKeyBack = 1001;
inline constexpr int kHotKeyFinish = 1002;
inline constexpr int kHotKeyCancel = 1003;
inline constexpr int kHotKeyAdjust = 1004;
inline constexpr int kHotKeyWelcomeBox = 1005;
inline constexpr int kHotKeyFirstDigit = 1006;  // 1006..1014 digits 1..9, 1015 digit 0
inline constexpr int kHotKeyLast = 1015;

// The finger buttons: control 1000 + index, its finger id, and the digit of its hot key.
struct FingerButton {
  int control_id;
  std::uint8_t finger_id;
  char digit;
};
inline constexpr std::array<FingerButton, 10> kFingerButtons{{
    {1000, 6, '5'},
    {1001, 7, '4'},
    {1002, 8, '3'},
    {1003, 9, '2'},
    {1004, 10, '1'},
    {1005, 1, '6'},
    {1006, 2, '7'},
    {1007, 3, '8'},
    {1008, 4, '9'},
    {1009, 5, '0'},
}};

// The message a finger button sends the wizard when a click has flipped it (wparam: the
// button's window).
inline constexpr std::uint32_t kMsgFingerButtonToggled = CToggleBitmapButton::kToggledMessage;

// Settings file and key of the welcome box.
inline constexpr const char* kSettingsFile = "TORVAN.ini";
inline constexpr const char* kSettingsSection = "VexaBSP";
inline constexpr const char* kSkipWelcomeKey = "SkipWelcomePage";

// The classes the wizard binds its controls to.
using ToggleButton = CToggleBitmapButton;  // finger buttons and the welcome box
using TrackButton = CTrackLookButton;      // Cancel, Next, Back, Done, Adjust, OK
using ScanImage = CMyStatic;               // the two scans
using QualityBar = CGradientProgressCtrl;  // their quality bars

}  // namespace enroll

class CNewEnrollDlg : public platform::ui::Dialog {
 public:
  // The defaults of the parameters; caption and cancel prompt from string table entries 1
  // and 2 (empty when absent).
  explicit CNewEnrollDlg(platform::ui::WindowId parent = 0);
  ~CNewEnrollDlg() override;

  // ---- Set by the flow before DoModal ----
  EnrollWizardParams params;
  EnrollFingerTable finger_table{};

  // Shows the wizard modally on the calling thread: kIdOk when it finished (Done, or Back
  // from the first page), kIdCancel when it was cancelled or failed, -1 when it could not
  // be created.
  std::intptr_t Run();

  // ---- Read by the flow after the wizard closed ----
  std::uint32_t finger_count() const { return finger_count_; }
  std::uint32_t last_command() const { return last_command_; }
  std::uint32_t last_quality() const { return last_quality_; }
  bool embedded() const { return params.parent_window != 0; }
  platform::ui::WindowId parent_window() const { return static_cast<platform::ui::WindowId>(params.parent_window); }

  // ---- State a test may read while the wizard runs (atomics or UI-thread values) ----
  std::uint32_t page() const { return page_; }
  std::uint32_t verify_state() const { return verify_state_; }
  std::uint32_t attempts() const { return attempts_; }
  bool attempts_exhausted() const { return attempts_exhausted_ != 0; }
  bool hints_shown() const { return hints_shown_ != 0; }
  bool worker_running() const { return worker_running_ != 0; }
  bool FingerToggled(std::uint8_t finger_id) const;
  bool WelcomeBoxToggled() const { return welcome_box_ && welcome_box_->GetToggle() != 0; }

 protected:
  void OnInitDialog() override;
  void OnOK() override {}  // Enter never closes the wizard
  void OnCancel() override;
  void OnDestroy() override;
  void OnTimer(std::uintptr_t id) override;
  bool OnCommand(int control_id, std::uint16_t notification) override;
  void OnPaint(platform::ui::DeviceContext& dc) override;
  void OnPaintOverChildren(platform::ui::DeviceContext& dc) override;  // enroll_wizard_layout.cpp
  void OnLButtonDown(platform::ui::Point at) override;
  std::intptr_t OnOtherMessage(const platform::ui::Message& m) override;
  bool PreTranslateMessage(const platform::ui::Message& m) override;

 private:
  // ---- enroll_wizard.cpp: pages, commands, buttons, hot keys, the end ----
  bool CreateControls();
  void ShowWelcomePage();
  void ShowFingerPage();
  void ShowFinishPage();
  void ShowFingerPageSteps();
  void UpdateFingerButtons();
  void ResetScanState();  // abort, verify state and attempts exhausted back to their start
  void OnNextCommand();
  void OnBackCommand();
  void OnNext();
  void OnBack();
  void OnDone();
  void OnAdjust();
  void RequestCommand(std::uint32_t command);
  void CaptureRequest(std::uint32_t command);
  static bool IsScanOutcome(std::uint32_t command);
  void ArmCommand(std::uint32_t command, std::uint32_t delay_ms);
  void RunCommand(std::uint32_t command);
  void EndWizard(std::uint32_t command);
  void RestoreParent();
  void CloseWizard(std::intptr_t result);
  void AdjustCommand();
  void OnFingerButtonToggled(std::uint8_t finger_id, platform::ui::WindowId button);
  void ConfirmRemoveFinger(std::uint8_t finger_id, enroll::ToggleButton& button);
  void NotifyEvent(std::uint32_t code);
  void RegisterHotKeys();
  void UnregisterHotKeys();
  bool HandleHotKey(int id);
  void SaveSkipWelcomePage();
  bool ReadSkipWelcomePage() const;
  void HideHints();
  void ShowButton(enroll::TrackButton* button, bool show);
  bool ButtonVisible(const platform::ui::Window* button) const;
  enroll::ToggleButton* GetFingerButton(std::uint8_t finger_id) const;
  std::uint8_t FingerIdOfButton(platform::ui::WindowId button) const;
  int FindSlot(std::uint8_t finger_id, bool enrolled_only) const;
  std::uint32_t EnrolledCount() const;
  void Repaint();

  // ---- enroll_scans.cpp: scans, workers, matching ----
  void StartFingerCapture(std::uint8_t finger_id);
  void ShowCapturePage();
  void StartFirstScan();
  void StartSecondScan();
  void StartRecapture(std::uint32_t command);
  void StartWorker(std::function<void()> body);
  void JoinFinishedWorker();
  void CaptureFirstScanThread();
  void CaptureSecondScanThread();
  void RecaptureThread(std::uint32_t command);
  // One capture call with a frame callback; the result of the registration or the capture.
  std::uint32_t RunCapture(FrameCallback callback, std::uint8_t* buffer, const platform::ui::Window* preview,
                           bool clear_result);
  std::uint32_t WaitForRemoval();
  void FinishWorker(std::uint32_t sensor_result);
  enum class FrameRule { kFirstScan, kSecondScan, kRemovalWait };
  std::uint32_t OnFrame(const FrameInfo* frame, FrameRule rule);
  std::uint32_t ScanFrame(const FrameInfo& frame, int which);
  std::uint32_t RemovalFrame(const FrameInfo& frame);
  static std::uint32_t VEXA_CALL FirstScanFrameCallback(void* context, FrameInfo* frame);
  static std::uint32_t VEXA_CALL SecondScanFrameCallback(void* context, FrameInfo* frame);
  static std::uint32_t VEXA_CALL RemovalWaitCallback(void* context, FrameInfo* frame);
  void ExtractTemplate(int which);
  void VerifySamples(std::uint32_t which);
  void ShowScansAccepted();
  void StepTemplateAnimation();
  void StepFade();
  void OnMatchFailedTimer(std::uint32_t id);
  void StepFailureBlink();
  void AfterFailureBlink();
  void FinishEnrollment();
  void ArmGuide(std::uint32_t state);
  EnrollFingerRecord& CurrentSlot() { return finger_table[current_slot_]; }
  // Shows a scan in an image control (null: none).
  static void ShowScan(enroll::ScanImage& control, const std::vector<std::uint8_t>* image);
  void SetScanOverlays(std::uint32_t bitmap, platform::ui::Point position);

  // ---- enroll_wizard_layout.cpp: placement and painting ----
  void LoadLayout();        // constructor: guide bitmaps and the layout values read once
  void LayoutWindow();      // OnInitDialog: window size, page rectangle, controls, colours
  void PlacePageButtons();  // buttons of the current page at their places
  bool OnEraseBkgnd(platform::ui::DeviceContext& dc);
  void ShowPageControls();
  void StepGuide(platform::ui::DeviceContext& dc);
  void DrawFinishedFingers(platform::ui::DeviceContext& dc);
  void DrawHotKeyHints(platform::ui::DeviceContext& dc);
  void DrawMatchFailedPicture(bool crossed_hand);  // the blink of a failed match
  void DrawAttemptsExhausted();                    // crossed hand and try-again text
  void DrawRemoveFingerGuide();                    // remove-finger text and hand
  void DrawAnimationFrame(std::uint32_t step);     // frame 1115 + step over both scans
  void InvalidateGuideText();
  EnrollPageState PageState() const;                                // what a paint of the current page depends on
  void ComposePage(platform::ui::DeviceContext& dc);                // steps of a paint into the off-screen context
  std::array<const platform::ui::Window*, 4> ScanControls() const;  // both images, both bars
  void ShowControlGroups(const PageControlGroups& groups, bool show);

  platform::ui::WindowId owner_ = 0;

  // ---- Fields, in the order of the wizard's own table ----
  // The command most recently requested or armed; the flow reads it after the wizard closed.
  std::atomic<std::uint32_t> last_command_{enroll::kNoCommand};
  // A command the user asked for while a worker ran: the worker arms it when it ends, in
  // place of its own outcome, so a Back, Cancel or Done is never lost to a frame.
  std::atomic<std::uint32_t> requested_command_{enroll::kNoCommand};
  // What the running scan decided (2, 3 or 4 for an accepted frame, 13 for a time-out or a
  // capture-callback stop), kept apart from the request.
  std::atomic<std::uint32_t> scan_outcome_{enroll::kNoCommand};
  std::uint32_t frame_bitmap_ = enroll::kFrameBitmap;
  platform::ui::Rect page_rect_{};
  std::atomic<std::uint32_t> page_{enroll::kPageWelcome};
  std::uint32_t painted_page_ = enroll::kNoPagePainted;
  std::uint32_t page_change_pending_ = 0;
  std::uint32_t finger_count_ = 0;
  std::uint32_t current_slot_ = 0;
  std::vector<std::uint8_t> spare_image_;
  std::atomic<std::uint32_t> last_quality_{0};
  std::atomic<std::uint32_t> attempts_{0};
  std::uint32_t max_attempts_ = 3;
  std::uint32_t blink_count_ = 5;
  // The failure blink: pictures shown so far, and the timer (154 or 155) it goes on from.
  std::uint32_t blink_step_ = 0;
  std::uint32_t blink_after_ = 0;
  std::atomic<std::uint32_t> first_scan_done_{0};
  std::atomic<std::uint32_t> second_scan_done_{0};
  std::uint32_t animation_step_ = 0;
  std::uint32_t fade_level_ = 0;
  std::atomic<std::uint32_t> prompt_open_{0};
  std::atomic<std::uint32_t> abort_{0};
  std::atomic<std::uint32_t> worker_running_{0};
  std::atomic<std::uint32_t> frame_held_{0};
  std::atomic<std::uint32_t> held_quality_{0};
  std::uint32_t guide_phase_ = 0;
  std::uint32_t first_guide_step_ = 1;
  std::atomic<std::uint32_t> verify_state_{enroll::kVerifyScanning};
  std::atomic<std::uint32_t> attempts_exhausted_{0};
  std::atomic<std::uint32_t> scan_start_tick_{0};
  std::uint32_t animation_period_ = 100;
  // Guide bitmaps and layout values (enroll_wizard_layout.cpp) are declared by the layout
  // code below this line.
  // The pictures kept for the wizard's life and the places read once, when it is made.
  EnrollPictures pictures_;
  EnrollPicturePlaces places_{};
  // What the capture page shows besides its verify state: the picture of a failed match's
  // blink at the result place, the try-again text once attempts are exhausted, and the
  // frame of the template animation over the scans (0: none).
  std::uint32_t result_overlay_ = 0;
  bool try_again_overlay_ = false;
  std::uint32_t animation_frame_ = 0;
  std::atomic<std::uint32_t> guide_state_{enroll::kGuidePlace};
  std::uint32_t alt_counter_ = 0;
  std::atomic<std::uint32_t> hints_shown_{0};
  std::uint32_t parent_to_hide_ = 0;
  platform::ui::WorkerThread worker_;
  // Frame callbacks pass it; the worker closes it after each capture call, so a late
  // callback of the driver never touches the wizard.
  CallbackGate gate_;
  // Set when the window goes: every frame callback stops its capture, and no new one starts.
  std::atomic<bool> closing_{false};
  // Runs on the worker right after its capture call returned (the second scan hides Back
  // and Adjust there).
  std::function<void()> after_capture_;

  // Controls of the template.
  std::shared_ptr<enroll::ToggleButton> welcome_box_;
  std::shared_ptr<enroll::TrackButton> adjust_button_, ok_button_, cancel_button_, next_button_, back_button_,
      done_button_;
  std::array<std::shared_ptr<enroll::ToggleButton>, 10> finger_buttons_{};
  std::shared_ptr<enroll::ScanImage> first_image_, second_image_;
  std::shared_ptr<enroll::QualityBar> first_bar_, second_bar_;
  std::shared_ptr<platform::ui::Static> removal_frame_;
};

}  // namespace vexa::ui
