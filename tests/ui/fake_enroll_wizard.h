// A scripted stand-in for the enrolment wizard: DoModal runs the test's script over the
// slots the flow prepared and ends as the script says, and the wizard remembers what
// the flow handed it.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/message.h"
#include "ui/enroll_flow.h"

namespace vexa::test {

// How a scripted wizard ends.
struct WizardEnd {
  std::intptr_t result = platform::ui::kIdOk;
  std::uint32_t last_command = ui::kEnrollDone;
  std::uint32_t last_quality = 0;
};

// What a scripted wizard saw when the flow showed it.
struct WizardSeen {
  bool shown = false;
  ui::EnrollWizardParams params;
  ui::EnrollFingerTable fingers{};  // as pre-filled
  // The callbacks as they were while the wizard ran: params points at the flow's own
  // copies, which are gone once the flow returns.
  CallbackInfo capture_callback{};
  CallbackInfo event_callback{};
};

class FakeEnrollWizard final : public ui::EnrollWizard {
 public:
  using Script = std::function<WizardEnd(ui::EnrollWizardParams&, ui::EnrollFingerTable&)>;
  FakeEnrollWizard(Script script, WizardSeen& seen) : script_(std::move(script)), seen_(seen) {
    params_.caption = "wizard caption";
    params_.cancel_prompt = "wizard prompt";
  }

  ui::EnrollWizardParams& Params() override { return params_; }
  ui::EnrollFingerTable& Fingers() override { return fingers_; }
  std::intptr_t DoModal() override {
    seen_.shown = true;
    seen_.params = params_;
    seen_.fingers = fingers_;
    seen_.capture_callback = params_.capture_callback ? *params_.capture_callback : CallbackInfo{};
    seen_.event_callback = params_.event_callback ? *params_.event_callback : CallbackInfo{};
    end_ = script_(params_, fingers_);
    return end_.result;
  }
  std::uint32_t LastCommand() const override { return end_.last_command; }
  std::uint32_t LastQuality() const override { return end_.last_quality; }

  // A factory whose wizards run the script and report into seen.
  static ui::EnrollWizardFactory Factory(Script script, WizardSeen& seen) {
    return [script, &seen] { return std::make_unique<FakeEnrollWizard>(script, seen); };
  }

 private:
  Script script_;
  WizardSeen& seen_;
  ui::EnrollWizardParams params_;
  ui::EnrollFingerTable fingers_{};
  WizardEnd end_;
};

}  // namespace vexa::test
