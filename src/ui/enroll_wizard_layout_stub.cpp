// Stand-in bodies of the wizard's placement and painting until the layout code lands:
// controls stay where the template puts them and nothing is drawn, but each page still
// shows its own controls after its first paint.
#include "ui/enroll_wizard.h"

#include "platform/ui/windows.h"

namespace vexa::ui {

namespace ui = platform::ui;
using namespace enroll;

void CNewEnrollDlg::LoadLayout() {}
void CNewEnrollDlg::LayoutWindow() {}
void CNewEnrollDlg::PlacePageButtons() {}

// Only hides: the finger buttons unless the page is kPageFingers, the two images and bars unless
// it is kPageCapture. Showing the page's own controls is left to OnEraseBkgnd. The images and bars
// must already exist, because their pointers are used unchecked.
void CNewEnrollDlg::ShowPageControls() {
  const std::uint32_t page = page_;
  const bool fingers = page == kPageFingers;
  const bool scans = page == kPageCapture;
  if (!fingers) {
    for (const auto& button : finger_buttons_) ui::ShowWindow(button->id(), false);
  }
  if (!scans) {
    for (const ui::Window* w : std::initializer_list<const ui::Window*>{first_image_.get(), second_image_.get(),
                                                                        first_bar_.get(), second_bar_.get()})
      ui::ShowWindow(w->id(), false);
  }
}

// While page_change_pending_ is set, a nested erase returns at once, so the change runs only once.
// Moving to kPageCapture, for example, hides the finger buttons, shows the images and bars, then
// clears the flag; the next erase on that page changes no controls.
bool CNewEnrollDlg::OnEraseBkgnd(ui::DeviceContext&) {
  if (page_change_pending_) return true;
  const std::uint32_t page = page_;
  if (page != painted_page_) {
    painted_page_ = page;
    page_change_pending_ = 1;
    ShowPageControls();
  }
  if (page_change_pending_) {
    if (page == kPageFingers) {
      for (const auto& button : finger_buttons_) ui::ShowWindow(button->id(), true);
    } else if (page == kPageCapture) {
      for (const ui::Window* w : std::initializer_list<const ui::Window*>{first_image_.get(), second_image_.get(),
                                                                          first_bar_.get(), second_bar_.get()})
        ui::ShowWindow(w->id(), true);
    }
    page_change_pending_ = 0;
  }
  // The flag is cleared before the parent is hidden, so this happens once per request and a later
  // erase leaves the parent alone.
  if (parent_to_hide_) {
    parent_to_hide_ = 0;
    ui::ShowWindow(parent_window(), false);
  }
  return true;
}

// The first step keeps the phase and only clears first_guide_step_; later steps swap it between 0
// and 1 (1 - 0 = 1, 1 - 1 = 0). Each call arms the next one.
void CNewEnrollDlg::StepGuide(ui::DeviceContext&) {
  if (first_guide_step_) {
    first_guide_step_ = 0;
  } else {
    guide_phase_ = 1 - guide_phase_;
  }
  ArmCommand(kTimerGuideStep, 600);
}

void CNewEnrollDlg::DrawFinishedFingers(ui::DeviceContext&) {}
void CNewEnrollDlg::DrawHotKeyHints(ui::DeviceContext&) {}
void CNewEnrollDlg::DrawMatchFailedPicture(bool) {}
void CNewEnrollDlg::DrawAttemptsExhausted() {}
void CNewEnrollDlg::DrawRemoveFingerGuide() {}
void CNewEnrollDlg::DrawAnimationFrame(std::uint32_t) {}
void CNewEnrollDlg::InvalidateGuideText() {}

}  // namespace vexa::ui
