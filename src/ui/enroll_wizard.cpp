// The enrolment wizard's pages, commands, buttons, hot keys and end.
#include "ui/enroll_wizard.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/queue.h"
#include "platform/ui/windows.h"
#include "ui/adjust_dialog.h"
#include "vexa/result.h"

namespace vexa::ui {

namespace ui = platform::ui;
using namespace enroll;

namespace {

// The wizard's window size until the layout has sized it to its frame bitmap.
constexpr int kDefaultWidth = 370;
constexpr int kDefaultHeight = 380;

// An entry the resources lack becomes empty text, so a missing string does not stop the wizard.
std::string WizardString(std::uint32_t id) { return platform::CurrentResources().FindString(id).value_or(""); }

// Gives no path when the platform reports no common data folder; the setting then reads as off and
// is not saved.
std::optional<std::filesystem::path> SettingsPath() {
  std::optional<std::filesystem::path> folder = platform::CommonAppDataDir();
  if (!folder) return std::nullopt;
  return *folder / kSettingsFile;
}

}  // namespace

CNewEnrollDlg::CNewEnrollDlg(ui::WindowId owner) : ui::Dialog(kTemplateId), owner_(owner) {
  params.caption = WizardString(kStringCaption);
  params.cancel_prompt = WizardString(kStringCancelPrompt);
  LoadLayout();
}

CNewEnrollDlg::~CNewEnrollDlg() = default;

std::intptr_t CNewEnrollDlg::Run() {
  // Opened at its frame's size, so it is centred as it shows; an embedded wizard is owned by
  // its parent, whose place it then takes.
  const ui::Rect size =
      FrameWindowSize(frame_bitmap_).value_or(ui::Rect::FromSize(0, 0, kDefaultWidth, kDefaultHeight));
  ui::WindowId owner = owner_;
  // An owner given at construction wins. The parent is used only while it is still a window.
  if (owner == 0 && embedded() && ui::IsWindow(parent_window())) owner = parent_window();
  return DoModal(owner, size, params.caption);
}

bool CNewEnrollDlg::FingerToggled(std::uint8_t finger_id) const {
  // GetFingerButton answers an unknown id with the right thumb, so an id such as 0 reports the
  // thumb's state here.
  const ToggleButton* button = GetFingerButton(finger_id);
  return button && button->GetToggle() != 0;
}

// ---- Initialisation and controls ----

bool CNewEnrollDlg::CreateControls() {
  const platform::DialogTemplate* dialog = platform::CurrentResources().FindDialog(kTemplateId);
  if (!dialog) return false;
  for (const platform::DialogControl& c : dialog->controls) {
    const ui::Rect rect = ui::Rect::FromSize(c.x, c.y, c.width, c.height);
    std::shared_ptr<ui::Window> made;
    // Fills the typed member and keeps the same control in made, so the code after the switch can
    // set visibility and state without knowing its type.
    auto make = [&]<typename T>(std::shared_ptr<T>& slot) {
      slot = ui::MakeControl<T>(id(), static_cast<int>(c.id), rect, c.text);
      made = slot;
    };
    switch (c.id) {
      case kIdWelcomeBox: make(welcome_box_); break;
      case kIdAdjust: make(adjust_button_); break;
      case kIdOkButton: make(ok_button_); break;
      case kIdCancelButton: make(cancel_button_); break;
      case kIdNext: make(next_button_); break;
      case kIdBack: make(back_button_); break;
      case kIdDone: make(done_button_); break;
      case kIdFirstImage: make(first_image_); break;
      case kIdSecondImage: make(second_image_); break;
      case kIdFirstBar: make(first_bar_); break;
      case kIdSecondBar: make(second_bar_); break;
      case kIdRemovalFrame: make(removal_frame_); break;
      default:
        // Ten consecutive ids map to the array by offset: kIdFirstFingerButton + 3 fills
        // finger_buttons_[3]. An id outside the range leaves made null and the control is skipped.
        if (c.id >= kIdFirstFingerButton && c.id < kIdFirstFingerButton + 10) {
          make(finger_buttons_[c.id - kIdFirstFingerButton]);
        }
        break;
    }
    if (made) {
      ui::ShowWindow(made->id(), c.visible);
      ui::EnableWindow(made->id(), c.enabled);
    }
  }
  // Every control the wizard binds must be in the template.
  for (const auto& b : finger_buttons_) {
    if (!b) return false;
  }
  // The pages dereference these members without testing them, so one missing control fails the
  // whole creation.
  return welcome_box_ && adjust_button_ && ok_button_ && cancel_button_ && next_button_ && back_button_ &&
         done_button_ && first_image_ && second_image_ && first_bar_ && second_bar_ && removal_frame_;
}

void CNewEnrollDlg::OnInitDialog() {
  if (!CreateControls()) {
    // A skin without the wizard's template cannot show it: the wizard ends as a failure.
    last_command_ = kEnrollWorkerStartFailure;
    EndDialog(ui::kIdCancel);
    return;
  }
  // One byte per pixel. ScanFrame keeps the first good frame here and WaitForRemoval captures into
  // it, so it must have its size before a worker starts.
  spare_image_.assign(static_cast<std::size_t>(params.width) * params.height, 0);
  LayoutWindow();
  if (embedded()) {
    const ui::Rect parent = ui::GetWindowRect(parent_window());
    const ui::Rect self = ui::GetWindowRect(id());
    ui::MoveWindow(id(), ui::Rect::FromSize(parent.left, parent.top, self.width(), self.height()));
    parent_to_hide_ = 1;
  }
  // Shows the fingers pre-filled before the wizard opened; a slot marked removed stays off.
  for (const EnrollFingerRecord& slot : finger_table) {
    if (slot.IsEnrolled()) {
      if (ToggleButton* button = GetFingerButton(slot.finger_id)) button->SetToggle(true);
    }
  }
  for (auto* bar : {first_bar_.get(), second_bar_.get()}) {
    bar->SetRange(0, 100);
    bar->SetPos(0);
  }
  RegisterHotKeys();
  if (params.topmost != 0) ui::SetTopmost(id(), true);
  // The saved setting only switches the box on. The welcome page then appears only if neither the
  // style nor the box asks to skip it.
  if (ReadSkipWelcomePage()) welcome_box_->SetToggle(true);
  if (params.skip_welcome == 0 && welcome_box_->GetToggle() == 0) {
    ShowWelcomePage();
  } else {
    ResetScanState();
    ShowFingerPage();
  }
}

void CNewEnrollDlg::OnDestroy() {
  // No worker may outlive the wizard: stop the running scan at its next frame and wait.
  closing_ = true;
  // closing_ has to be set before this: OnFrame returns VEXA_FRAME_STOP once it sees the flag,
  // which lets the capture end. Waiting first could block on a scan that was not told to stop.
  worker_.Stop();
  UnregisterHotKeys();
}

// ---- Pages ----

void CNewEnrollDlg::ShowButton(TrackButton* button, bool show) {
  if (button) ui::ShowWindow(button->id(), show);
}

bool CNewEnrollDlg::ButtonVisible(const ui::Window* button) const {
  return button && ui::IsWindowVisible(button->id());
}

void CNewEnrollDlg::ShowWelcomePage() {
  page_ = kPageWelcome;
  first_scan_done_ = 0;
  second_scan_done_ = 0;
  ShowButton(cancel_button_.get(), true);
  ShowButton(next_button_.get(), true);
  ShowButton(adjust_button_.get(), false);
  ShowButton(done_button_.get(), false);
  ui::ShowWindow(welcome_box_->id(), true);
  // Only an embedded wizard has somewhere to go back to from here: OnBackCommand ends it with
  // kEnrollBackFromFirstPage.
  ShowButton(back_button_.get(), embedded());
  if (embedded()) ui::EnableWindow(back_button_->id(), true);
  PlacePageButtons();
  Repaint();
}

void CNewEnrollDlg::ShowFingerPageSteps() {
  page_ = kPageFingers;
  ShowButton(cancel_button_.get(), true);
  // Hidden only for the moment: UpdateFingerButtons below shows Next again when enough fingers are
  // enrolled.
  ShowButton(next_button_.get(), false);
  ShowButton(adjust_button_.get(), false);
  ui::ShowWindow(welcome_box_->id(), false);
  UpdateFingerButtons();
  Repaint();
}

void CNewEnrollDlg::ShowFingerPage() { ShowFingerPageSteps(); }

void CNewEnrollDlg::ShowFinishPage() {
  page_ = kPageFinish;
  ResetScanState();
  ShowButton(cancel_button_.get(), true);
  ShowButton(done_button_.get(), true);
  ShowButton(back_button_.get(), true);
  ShowButton(next_button_.get(), false);
  ShowButton(adjust_button_.get(), false);
  PlacePageButtons();
  Repaint();
}

void CNewEnrollDlg::ResetScanState() {
  // A stop meant for the last scan would otherwise end the next one at its first frame. The count
  // in attempts_ is left alone; StartFingerCapture resets it for a new finger.
  abort_ = 0;
  verify_state_ = kVerifyScanning;
  attempts_exhausted_ = 0;
}

std::uint32_t CNewEnrollDlg::EnrolledCount() const {
  std::uint32_t n = 0;
  for (const EnrollFingerRecord& slot : finger_table) n += slot.IsEnrolled() ? 1 : 0;
  return n;
}

// Works in passes, the later ones overriding the earlier: the limit first, then the toggles, then
// the caller's finger options. With max_fingers 1 and one finger enrolled, all ten buttons go off
// and the enrolled one comes back on, so that it can still be removed.
void CNewEnrollDlg::UpdateFingerButtons() {
  const std::uint32_t n = EnrolledCount();
  // Compared as signed numbers, so a limit of 0, or one that reads as negative, offers no new
  // finger.
  const bool below_maximum = static_cast<std::int32_t>(n) < static_cast<std::int32_t>(params.max_fingers);
  for (const auto& button : finger_buttons_) ui::EnableWindow(button->id(), below_maximum);
  if (!below_maximum) {
    for (const EnrollFingerRecord& slot : finger_table) {
      if (slot.finger_id >= 1 && slot.finger_id <= 10 && slot.IsEnrolled())
        ui::EnableWindow(GetFingerButton(slot.finger_id)->id(), true);
    }
  }
  for (const EnrollFingerRecord& slot : finger_table) {
    // An unused slot holds id 0, for which GetFingerButton returns the right thumb. Without the
    // range check an empty slot would switch off the toggle of an enrolled thumb.
    if (slot.finger_id >= 1 && slot.finger_id <= 10) GetFingerButton(slot.finger_id)->SetToggle(slot.IsEnrolled());
  }
  if (const WindowOption2* options = params.finger_options) {
    for (std::uint8_t f = 1; f <= 10; ++f) {
      const int slot = FindSlot(f, false);
      const bool slot_enrolled = slot >= 0 && finger_table[slot].IsEnrolled();
      // A finger the caller disabled stays pressable while it is enrolled, so the user can remove
      // it; once removed, it goes off at the next update. At the maximum the next line leaves only
      // enrolled fingers on.
      bool enable = options->DisabledFingers[f - 1] == 0 || slot_enrolled;
      if (!below_maximum) enable = enable && slot_enrolled;
      ui::EnableWindow(GetFingerButton(f)->id(), enable);
    }
  }
  page_ = kPageFingers;
  ShowButton(done_button_.get(), false);

  // m decides whether Next shows. With min_fingers 2, one enrolled finger gives m = 0 and hides
  // Next, and two give m = 2 and show it. With min_fingers 0 a single finger is enough.
  std::uint32_t m = n;
  if (params.min_fingers != 0 && params.min_fingers > n) m = 0;
  // With the welcome page skipped, the finger page is the first one, and a wizard that is not
  // embedded has nothing before it.
  if (params.skip_welcome != 0 && !embedded()) {
    ShowButton(back_button_.get(), false);
  } else {
    ShowButton(back_button_.get(), true);
    ui::EnableWindow(back_button_->id(), true);
  }
  // Next hides whenever no finger counts, with the skip-welcome style too: a wizard that
  // cannot go back offers Cancel alone until a finger counts.
  ShowButton(next_button_.get(), m > 0);
  if (m > 0) ui::EnableWindow(next_button_->id(), true);
  PlacePageButtons();
  Repaint();
}

// ---- Commands ----

void CNewEnrollDlg::ArmCommand(std::uint32_t command, std::uint32_t delay_ms) { ui::SetTimer(id(), command, delay_ms); }

// With no worker running, the command goes through a short timer. Otherwise the worker is asked to
// stop, and FinishWorker arms the request in place of the scan's own outcome, unless the reader
// failed.
void CNewEnrollDlg::RequestCommand(std::uint32_t command) {
  last_command_ = command;
  if (worker_running_) {
    // Stored before abort_ is raised: a worker that stops on the flag must find the request, or
    // FinishWorker would take its outcome from elsewhere and could fall back to kEnrollBack.
    requested_command_ = command;
    abort_ = 1;
  } else {
    ArmCommand(command, 10);
  }
}

void CNewEnrollDlg::OnNext() { RequestCommand(kEnrollNext); }
void CNewEnrollDlg::OnDone() { RequestCommand(kEnrollDone); }

void CNewEnrollDlg::OnBack() {
  // Only the capture page has workers, pauses between them and the accepted animation to consider,
  // so the other pages take the plain route.
  if (page_ != kPageCapture) return RequestCommand(kEnrollBack);
  last_command_ = kEnrollBack;
  CaptureRequest(kEnrollBack);
}

void CNewEnrollDlg::OnAdjust() {
  if (page_ != kPageCapture) return RequestCommand(kEnrollAdjust);
  last_command_ = kEnrollAdjust;
  CaptureRequest(kEnrollAdjust);
}

// Decides by the state of the capture page. A running worker is stopped; between workers the
// request waits until StartWorker, OnTimer or AfterFailureBlink picks it up.
void CNewEnrollDlg::CaptureRequest(std::uint32_t command) {
  if (worker_running_) {
    requested_command_ = command;
    abort_ = 1;
  } else if (attempts_exhausted_) {
    // With the attempts used up no further worker is started to collect a stored request, so the
    // command is armed directly.
    ArmCommand(command, 10);
  } else if (verify_state_ != kVerifyMatched) {
    // Between two workers of one finger: the next worker's outcome gives way to it.
    requested_command_ = command;
  }
  // While the accepted scans animate, Back and Adjust do nothing.
}

void CNewEnrollDlg::OnCancel() {
  // The hot key tests only that the button is visible; this also refuses a disabled one.
  if (!ButtonVisible(cancel_button_.get()) || !ui::IsWindowEnabled(cancel_button_->id())) return;
  HideHints();
  // While this is set OnFrame passes frames by unexamined, so no scan is accepted behind the
  // question. The scan's clock keeps running, so time spent here counts towards its time-out.
  prompt_open_ = 1;
  const int answer = ui::MessageBox(id(), params.cancel_prompt, params.caption, ui::MessageBoxButtons::kYesNo);
  prompt_open_ = 0;
  if (answer == ui::kIdYes) RequestCommand(kEnrollCancel);
}

void CNewEnrollDlg::OnNextCommand() {
  // The page is looked at when the timer fires, not when the button was pressed, so a Next that
  // arrives on the capture or finish page does nothing.
  if (page_ == kPageWelcome) {
    ResetScanState();
    ShowFingerPage();
  } else if (page_ == kPageFingers) {
    ShowFinishPage();
  }
}

// Goes one page back: finish to fingers, capture to fingers without the finger, fingers to
// welcome. A scan time-out and a stop asked by the capture callback end up here too.
void CNewEnrollDlg::OnBackCommand() {
  const std::uint32_t page = page_;
  if (page == kPageWelcome) {
    // A command of its own, so that FinishEnrollment reports VEXA_ENROLL_BACK instead of VEXA_OK
    // while the dialog still closes with IDOK.
    last_command_ = kEnrollBackFromFirstPage;
    ArmCommand(kEnrollBackFromFirstPage, 10);
    return;
  }
  if (page == kPageFingers) {
    // Here the finger page is the wizard's first, so Back leaves the wizard.
    if (embedded() && params.skip_welcome != 0) {
      last_command_ = kEnrollBackFromFirstPage;
      ArmCommand(kEnrollBackFromFirstPage, 10);
    } else {
      ShowWelcomePage();
    }
    return;
  }
  if (page == kPageCapture) {
    EnrollFingerRecord& slot = CurrentSlot();
    if (ToggleButton* button = GetFingerButton(slot.finger_id)) button->SetToggle(false);
    // Drops the unfinished finger. The slot keeps its finger_id, so StartFingerCapture finds the
    // same slot if the user picks this finger again.
    slot.in_use = 0;
  }
  ResetScanState();
  ShowFingerPageSteps();
}

// These commands make sense only on the capture page. kEnrollBack is not among them because the
// other pages use it as well.
bool CNewEnrollDlg::IsScanOutcome(std::uint32_t command) {
  switch (command) {
    case kEnrollFirstScanAccepted:
    case kEnrollSecondScanAccepted:
    case kEnrollFirstScanAgain:
    case kEnrollRetryBothScans:
    case kEnrollRetrySecondScan: return true;
    default: return false;
  }
}

void CNewEnrollDlg::OnTimer(std::uintptr_t timer) {
  // A window timer repeats until it is killed, and a command must run once.
  ui::KillTimer(id(), timer);
  std::uint32_t command = static_cast<std::uint32_t>(timer);
  if (IsScanOutcome(command) || command == kEnrollBack) {
    // FinishWorker clears worker_running_ before it arms the command, so the thread is at its end
    // here and can be joined before another one starts.
    JoinFinishedWorker();
    // A scan's outcome belongs to the capture page it was started on; the user's request
    // made while it ran comes first.
    const std::uint32_t request = requested_command_.exchange(kNoCommand);
    // Example: the second scan is accepted, and Back is pressed before this timer fires.
    // CaptureRequest has stored kEnrollBack, so the wizard goes back instead of comparing the
    // scans.
    if (request != kNoCommand) {
      abort_ = 0;
      last_command_ = request;
      command = request;
    } else if (IsScanOutcome(command) && page_ != kPageCapture) {
      return;
    }
  }
  RunCommand(command);
}

// Commands and page timers share one set of timer identifiers, so their values must not overlap.
void CNewEnrollDlg::RunCommand(std::uint32_t command) {
  switch (command) {
    case kEnrollCancel:
    case kEnrollReaderFailure:
    case kEnrollWorkerStartFailure: JoinFinishedWorker(); return EndWizard(command);
    case kEnrollBackFromFirstPage:
    case kEnrollDone: JoinFinishedWorker(); return FinishEnrollment();
    case kEnrollFirstScanAccepted:
    case kEnrollRetrySecondScan: return StartSecondScan();
    // The argument names the scan that was already there: 0 after a new second scan, 1 after a new
    // first scan. VerifySamples adds it to kTimerMatchFailedAfterSecond, which later decides
    // whether both scans or only the second are repeated.
    case kEnrollSecondScanAccepted: return VerifySamples(0);
    case kEnrollFirstScanAgain: return VerifySamples(1);
    // ShowCapturePage arms the timer that starts the first scan, so no worker is started here.
    case kEnrollRetryBothScans: return ShowCapturePage();
    case kEnrollAdjust: JoinFinishedWorker(); return AdjustCommand();
    case kEnrollNext: return OnNextCommand();
    case kEnrollBack: return OnBackCommand();
    case kTimerAnimation: return StepTemplateAnimation();
    case kTimerFade: return StepFade();
    case kTimerMatchFailedAfterSecond:
    case kTimerMatchFailedAfterFirst: return OnMatchFailedTimer(command);
    case kTimerFailureBlink: return StepFailureBlink();
    case kTimerStartFirstScan: return StartFirstScan();
    case kTimerRepaint: return Repaint();
    case kTimerGuideStep: {
      ui::Surface surface(ui::GetWindowRect(id()).width(), ui::GetWindowRect(id()).height());
      ui::DeviceContext dc(surface);
      return StepGuide(dc);
    }
    default:
      // The guide states and the event codes run in parallel: kTimerGuidePlace + 1 reports
      // VEXA_EVENT_PLACE_FINGER + 1. A state added to one list needs its event at the same place
      // in the other.
      if (command >= kTimerGuidePlace && command <= kTimerGuideAccepted)
        NotifyEvent(VEXA_EVENT_PLACE_FINGER + (command - kTimerGuidePlace));
      return;
  }
}

void CNewEnrollDlg::EndWizard(std::uint32_t command) {
  // Set again because StartWorker arms its failure without recording it, and the flow reads this
  // field to learn how the wizard ended.
  last_command_ = command;
  NotifyEvent(command == kEnrollCancel          ? VEXA_CANCELLED
              : command == kEnrollReaderFailure ? VEXA_ERROR_DEVICE_LOST
                                                : VEXA_ERROR_FAILED);
  // The next two calls use the wizard's window and its welcome box, so they come before the dialog
  // is closed.
  RestoreParent();
  SaveSkipWelcomePage();
  CloseWizard(ui::kIdCancel);
}

void CNewEnrollDlg::CloseWizard(std::intptr_t result) {
  // From here on no frame callback or worker may change what the flow reads back.
  closing_ = true;
  EndDialog(result);
}

void CNewEnrollDlg::RestoreParent() {
  // An embedded wizard gives its place back: the parent moves to the wizard's corner.
  if (!embedded()) return;
  // Read now rather than remembered, because the user can drag the wizard away from where it
  // opened.
  const ui::Rect self = ui::GetWindowRect(id());
  const ui::Rect parent = ui::GetWindowRect(parent_window());
  ui::MoveWindow(parent_window(), ui::Rect::FromSize(self.left, self.top, parent.width(), parent.height()));
  ui::ShowWindow(parent_window(), true);
}

void CNewEnrollDlg::AdjustCommand() {
  // The wizard's Alt keys are given up while the adjustment dialog runs and taken back afterwards.
  UnregisterHotKeys();
  HideHints();
  if (params.host) {
    WindowOption option{};
    option.Length = sizeof option;
    option.Style = VEXA_STYLE_AT_PARENT;
    option.ParentWindow = id();
    // Its result is not used: the finger is captured afresh whatever the user chose.
    (void)AdjustDeviceCore(*params.host, &option);
  }
  RegisterHotKeys();
  // Frees the slot but keeps its finger_id, by which StartFingerCapture finds it again. That call
  // also clears the buffers and the failed attempts, so the finger gets its full number of tries.
  CurrentSlot().in_use = 0;
  StartFingerCapture(CurrentSlot().finger_id);
}

void CNewEnrollDlg::NotifyEvent(std::uint32_t code) {
  // Workers announce guide changes by arming timers, so the caller's function runs on the dialog's
  // thread for those events too.
  const CallbackInfo* callback = params.event_callback;
  if (!callback || !callback->Function || callback->Type != VEXA_CALLBACK_EVENT) return;
  // Lives on the stack, so the pointer handed to the callback is good only during the call.
  EventCallbackData data{code, nullptr};
  callback->Function(&data, callback->UserParam);
}

// ---- Finger buttons ----

ToggleButton* CNewEnrollDlg::GetFingerButton(std::uint8_t finger_id) const {
  for (std::size_t i = 0; i < kFingerButtons.size(); ++i) {
    // Entry i of kFingerButtons describes finger_buttons_[i]. Some button is returned for any id,
    // so a caller that may hold 0 has to check the range itself.
    if (kFingerButtons[i].finger_id == finger_id && finger_id >= 2) return finger_buttons_[i].get();
  }
  return finger_buttons_[5].get();  // the right thumb for id 1 and any other id
}

std::uint8_t CNewEnrollDlg::FingerIdOfButton(ui::WindowId button) const {
  for (std::size_t i = 0; i < kFingerButtons.size(); ++i) {
    if (finger_buttons_[i] && finger_buttons_[i]->id() == button) return kFingerButtons[i].finger_id;
  }
  // 0 is no finger id and tells the caller that the window is not a finger button.
  return 0;
}

// Returns the first match. If slot 0 holds finger 3 as removed and slot 4 holds it enrolled,
// enrolled_only gives 4 and the plain search gives 0.
int CNewEnrollDlg::FindSlot(std::uint8_t finger_id, bool enrolled_only) const {
  for (std::size_t i = 0; i < finger_table.size(); ++i) {
    if (finger_table[i].finger_id != finger_id) continue;
    if (!enrolled_only || finger_table[i].IsEnrolled()) return static_cast<int>(i);
    if (enrolled_only) continue;
  }
  return -1;
}

void CNewEnrollDlg::OnFingerButtonToggled(std::uint8_t /*finger_id*/, ui::WindowId button) {
  // The finger is worked out from the window that sent the message; callers pass 0 for the unnamed
  // parameter.
  const std::uint8_t finger = FingerIdOfButton(button);
  if (finger == 0) return;  // another window
  if (FindSlot(finger, true) >= 0) {
    ConfirmRemoveFinger(finger, *GetFingerButton(finger));
  } else {
    StartFingerCapture(finger);
  }
}

void CNewEnrollDlg::ConfirmRemoveFinger(std::uint8_t finger_id, ToggleButton& button) {
  HideHints();
  const std::string text = WizardString(kStringRemovePrompt);
  if (ui::MessageBox(id(), text, params.caption, ui::MessageBoxButtons::kYesNo) != ui::kIdYes) {
    // The press has already switched the button off, so a refusal has to switch it back on.
    button.SetToggle(true);
    return;
  }
  button.SetToggle(false);
  const int slot = FindSlot(finger_id, false);
  // in_use stays 1, which keeps a removed finger distinct from a slot that was not used. Scanning
  // the finger again reuses this slot, and StepFade clears the mark once the scans match.
  if (slot >= 0) finger_table[slot].removed = 1;
  UpdateFingerButtons();
}

bool CNewEnrollDlg::OnCommand(int control_id, std::uint16_t notification) {
  if (notification == ui::kNotifyClicked) {
    switch (control_id) {
      case kIdNext: OnNext(); return true;
      case kIdBack: OnBack(); return true;
      case kIdDone: OnDone(); return true;
      case kIdAdjust: OnAdjust(); return true;
      // Nothing to do on a click: the box is read when the wizard ends, in SaveSkipWelcomePage.
      case kIdWelcomeBox: return true;
      default: break;
    }
  }
  return ui::Dialog::OnCommand(control_id, notification);
}

std::intptr_t CNewEnrollDlg::OnOtherMessage(const ui::Message& m) {
  if (m.id == kMsgFingerButtonToggled) {
    const auto button = static_cast<ui::WindowId>(m.wparam);
    // The press is over: a prompt shown now must get the mouse, not the button.
    if (ui::GetCapture() == button) ui::ReleaseCapture();
    OnFingerButtonToggled(0, button);
    return 1;
  }
  return ui::Dialog::OnOtherMessage(m);
}

void CNewEnrollDlg::OnLButtonDown(ui::Point at) {
  // The window is dragged by any point.
  ui::PostMessage(id(), ui::msg::kNcLButtonDown, ui::kHitCaption, ui::PackPoint(at.x, at.y));
}

void CNewEnrollDlg::OnPaint(ui::DeviceContext& dc) { OnEraseBkgnd(dc); }

void CNewEnrollDlg::Repaint() {
  // Called from another thread, this only arms a timer, and the drawing happens when the window's
  // own thread handles it.
  if (ui::GetWindowThread(id()) != std::this_thread::get_id()) {
    ArmCommand(kTimerRepaint, 1);
    return;
  }
  // The window is drawn off screen; a presenter shows what it draws.
  (void)ui::Snapshot(id());
  // A page that hid or disabled the control with the focus gives the focus to the wizard,
  // so its keys (Alt and the hint letters) still reach it.
  if (ui::GetFocus() == 0) ui::SetFocus(id());
}

// ---- Hot keys ----

void CNewEnrollDlg::RegisterHotKeys() {
  static constexpr char kLetters[] = {'N', 'B', 'F', 'C', 'A', 'D'};
  // The letters must stay in the order of the hot key ids counted from kHotKeyNext, since the id
  // is all that HandleHotKey receives.
  for (int i = 0; i < 6; ++i) ui::RegisterHotKey(id(), kHotKeyNext + i, ui::kModAlt, kLetters[i]);
  for (int digit = 1; digit <= 9; ++digit)
    ui::RegisterHotKey(id(), kHotKeyFirstDigit + digit - 1, ui::kModAlt, static_cast<std::uint32_t>('0' + digit));
  // Zero comes after nine, as on the keyboard: Alt+1 is kHotKeyFirstDigit, Alt+9 is eight above
  // it, and Alt+0 has the last id.
  ui::RegisterHotKey(id(), kHotKeyLast, ui::kModAlt, '0');
}

void CNewEnrollDlg::UnregisterHotKeys() {
  // Relies on the letter and digit ids forming one unbroken range.
  for (int hot_key = kHotKeyNext; hot_key <= kHotKeyLast; ++hot_key) ui::UnregisterHotKey(id(), hot_key);
}

// Returns true even when the key has no effect on the current page, so a hot key goes no further.
bool CNewEnrollDlg::HandleHotKey(int hot_key) {
  switch (hot_key) {
    case kHotKeyNext:
      if (ButtonVisible(next_button_.get())) {
        // Alt+N also completes an embedded wizard, where Next is hidden and Done is shown; Alt+F
        // does so only when the wizard is not embedded.
        OnNext();
      } else if (ButtonVisible(done_button_.get()) && embedded()) {
        OnDone();
      }
      return true;
    case kHotKeyBack:
      if (ButtonVisible(back_button_.get())) OnBack();
      return true;
    case kHotKeyFinish:
      if (ButtonVisible(done_button_.get()) && !embedded()) OnDone();
      return true;
    case kHotKeyCancel:
      if (ButtonVisible(cancel_button_.get())) OnCancel();
      return true;
    case kHotKeyAdjust:
      if (ButtonVisible(adjust_button_.get())) OnAdjust();
      return true;
    case kHotKeyWelcomeBox:
      if (ButtonVisible(welcome_box_.get())) welcome_box_->SetToggle(welcome_box_->GetToggle() == 0);
      return true;
    default: break;
  }
  if (hot_key < kHotKeyFirstDigit || hot_key > kHotKeyLast || page_ != kPageFingers) return true;
  // The id kHotKeyFirstDigit + 4 gives '5', and kHotKeyLast gives '0'.
  const char digit = hot_key == kHotKeyLast ? '0' : static_cast<char>('1' + (hot_key - kHotKeyFirstDigit));
  for (std::size_t i = 0; i < kFingerButtons.size(); ++i) {
    ToggleButton& button = *finger_buttons_[i];
    if (kFingerButtons[i].digit != digit || !ui::IsWindowEnabled(button.id())) continue;
    // Toggled before the handler runs, as a mouse press would do, because ConfirmRemoveFinger
    // expects the button to have changed already.
    button.SetToggle(button.GetToggle() == 0);
    OnFingerButtonToggled(0, button.id());
  }
  return true;
}

bool CNewEnrollDlg::PreTranslateMessage(const ui::Message& m) {
  switch (m.id) {
    case ui::msg::kHotKey: {
      const int hot_key = static_cast<int>(m.wparam);
      // While a box of the wizard is up (the wizard is disabled) its hot keys do nothing:
      // a page must not change under a question about it.
      if (hot_key < kHotKeyNext || hot_key > kHotKeyLast || !ui::IsWindowEnabled(id())) return true;
      return HandleHotKey(hot_key);
    }
    case ui::msg::kSysKeyDown:
      // Holding Alt repeats the key-down message, so the hints appear at the fourth one. A short
      // press ends earlier, and releasing the key sets the count back to 0.
      if (++alt_counter_ >= 4 && !hints_shown_) {
        hints_shown_ = 1;
        Repaint();
      }
      break;
    case ui::msg::kSysKeyUp:
      alt_counter_ = 0;
      HideHints();
      break;
    default: break;
  }
  return ui::Dialog::PreTranslateMessage(m);
}

void CNewEnrollDlg::HideHints() {
  if (!hints_shown_) return;
  hints_shown_ = 0;
  Repaint();
}

// ---- The welcome box setting ----

bool CNewEnrollDlg::ReadSkipWelcomePage() const {
  const std::optional<std::filesystem::path> path = SettingsPath();
  if (!path) return false;
  // A missing key reads as "0". Only the first eight characters count, and text that is not a
  // number converts to 0, so both leave the welcome page on.
  const std::string value = platform::GetProfileString(*path, kSettingsSection, kSkipWelcomeKey, "0").substr(0, 8);
  return std::strtol(value.c_str(), nullptr, 10) != 0;
}

// Called by FinishEnrollment and EndWizard alike, so the choice is kept even when the user
// cancels.
void CNewEnrollDlg::SaveSkipWelcomePage() {
  const std::optional<std::filesystem::path> path = SettingsPath();
  if (!path) return;
  platform::WriteProfileString(*path, kSettingsSection, kSkipWelcomeKey, welcome_box_->GetToggle() != 0 ? "1" : "0");
}

}  // namespace vexa::ui
