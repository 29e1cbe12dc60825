// A test of the enrolment wizard: the wizard on a thread of its own as the flow runs it,
// over the library's own art for it, a simulated reader scripted frame by frame, and a
// hand-driven clock (sleeps move it; the test steps it while it waits for the wizard's
// timers).
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "art.h"
#include "device/device_fixture.h"
#include "exports/instance_flow_host.h"
#include "instance/instance.h"
#include "platform/clock.h"
#include "platform/module_state.h"
#include "platform/skin_pack.h"
#include "platform/ui/test_driver.h"
#include "support/wait_deadline.h"
#include "ui/enroll_wizard.h"

namespace vexa::test {

// What the event callback saw.
struct EnrollEventLog {
  std::mutex mutex;
  std::vector<std::uint32_t> codes;

  static std::uint32_t VEXA_CALL OnEvent(void* data, void* user) {
    auto& log = *static_cast<EnrollEventLog*>(user);
    std::lock_guard lock(log.mutex);
    log.codes.push_back(static_cast<EventCallbackData*>(data)->Code);
    return 0;
  }
  std::size_t Count(std::uint32_t code) {
    std::lock_guard lock(mutex);
    return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
  }
  void Clear() {
    std::lock_guard lock(mutex);
    codes.clear();
  }
};

class EnrollWizardFixture : public DeviceFixture {
 protected:
  EnrollWizardFixture() : clock_(1000, platform::ManualClock::SleepMode::kAdvanceOnSleep), clock_override_(clock_) {
    platform::SkinPackBuilder pack;
    skingen::AddEnrollWizardArt(pack);
    skingen::AddEnrollLayoutArt(pack);
    skingen::AddAdjustDialogArt(pack);
    skin_ = platform::SkinPack::Parse(pack.Serialize());
  }
  ~EnrollWizardFixture() override {
    if (thread_.joinable()) {
      // A test that failed half-way: end the wizard so the thread can be joined.
      if (platform::ui::IsWindow(dialog_)) platform::ui::EndModal(dialog_, platform::ui::kIdCancel);
      platform::ui::WakeAllQueues();
      thread_.join();
    }
    for (platform::ui::WindowId w : platform::ui::GetTopLevelWindows()) platform::ui::DestroyWindow(w);
  }

  // A simulated reader serving the script, opened with the algorithm objects.
  void OpenReader(const std::string& script) {
    Install("Plemar.dll", script);
    ASSERT_EQ(instance_.OpenDevice(0x0004), 0u);
    ASSERT_EQ(instance_.fir_engine().CreateExtractor(), 0u);
    ASSERT_EQ(instance_.fir_engine().CreateMatcher(), 0u);
  }

  // Runs the wizard as the flow would: the open reader's parameters (a 128 x 128 image
  // without a reader), the event log, then what configure sets.
  void Start(const std::function<void(ui::CNewEnrollDlg&)>& configure = {}) {
    thread_ = std::thread([this, configure] {
      platform::ModuleStateScope scope(skin_);
      auto wizard = std::make_shared<ui::CNewEnrollDlg>();
      auto& p = wizard->params;
      p.width = 128;
      p.height = 128;
      if (instance_.opened_device_id() != 0) {
        p.host = &host_;
        p.sensor = host_.Sensor();
        p.device_id = instance_.opened_device_id();
        p.width = instance_.sensor_info().ImageWidth;
        p.height = instance_.sensor_info().ImageHeight;
        p.extractor = instance_.fir_engine().Extractor();
        p.matcher = instance_.fir_engine().Matcher();
      }
      p.event_callback = &event_callback_;
      if (configure) configure(*wizard);
      wizard_ = wizard;
      result_ = wizard->Run();
      finished_ = true;
    });
    dialog_ = platform::ui::WaitForDialog(ui::enroll::kTemplateId);
    ASSERT_NE(dialog_, 0u);
  }

  // The wizard's last commands run from timers: time moves until it has ended.
  std::intptr_t Finish() {
    EXPECT_TRUE(StepUntil([&] { return finished_.load(); }));
    thread_.join();
    finished_ = false;
    return result_;
  }

  // Steps the clock until the condition holds; real time is only a safety net.
  bool StepUntil(const std::function<bool()>& done) {
    const auto deadline = test::WaitDeadline(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      clock_.Advance(10);
      platform::ui::WakeAllQueues();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  bool Visible(int control) { return platform::ui::ReadControl(dialog_, control).visible; }
  bool Enabled(int control) { return platform::ui::ReadControl(dialog_, control).enabled; }

  platform::ManualClock clock_;
  platform::ScopedClockOverride clock_override_;
  std::shared_ptr<const platform::SkinPack> skin_;
  api::CBSPInstance instance_;
  api::InstanceFlowHost host_{instance_};  // what the wizard sees of instance_
  EnrollEventLog events_;
  CallbackInfo event_callback_{VEXA_CALLBACK_EVENT, &EnrollEventLog::OnEvent, &events_};
  std::shared_ptr<ui::CNewEnrollDlg> wizard_;
  std::thread thread_;
  std::intptr_t result_ = -2;
  std::atomic<bool> finished_{false};
  platform::ui::WindowId dialog_ = 0;
};

}  // namespace vexa::test
