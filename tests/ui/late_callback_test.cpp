// A driver that keeps calling the frame callback after its capture call has returned,
// and whose SetCallback(null) does not wait: the flow's state and the caller's
// callback must be out of its reach once the flow has let go of the reader.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "dialog_fixture.h"
#include "fake_fir_ops.h"
#include "ui/capture_dialog.h"
#include "ui/capture_flow.h"

namespace vexa::ui {
namespace {

struct LateSensor : ISensor {
  FrameCallback callback = nullptr;
  void* context = nullptr;
  std::promise<void> flow_returned;
  std::thread driver;
  std::atomic<int> late_results_not_stop{0};

  static LateSensor* Of(ISensor* s) { return static_cast<LateSensor*>(s); }

  static std::uint32_t VEXA_CALL SetCallback(ISensor* s, std::uint32_t, FrameCallback cb, void* ctx) {
    if (cb) {  // keeps the old one for its late frames: a careless driver
      Of(s)->callback = cb;
      Of(s)->context = ctx;
    }
    return 0;
  }
  static std::uint32_t VEXA_CALL Capture(ISensor* s, std::uint8_t*, std::uint32_t, void*, std::uint32_t) {
    LateSensor& self = *Of(s);
    std::promise<void> first_done;
    auto first = first_done.get_future();
    self.driver = std::thread([&self, &first_done, returned = self.flow_returned.get_future()]() mutable {
      FrameInfo good{4, 2, 96, 0};
      self.callback(self.context, &good);
      first_done.set_value();
      returned.wait();
      for (int i = 0; i < 5; ++i) {
        FrameInfo late{4, 2, i % 2 ? 99u : 10u, 60};
        if (self.callback(self.context, &late) != VEXA_FRAME_STOP) ++self.late_results_not_stop;
      }
    });
    first.wait();
    return 0;
  }
};

std::uint32_t VEXA_CALL CountFrames(void*, void* user) {
  ++*static_cast<std::atomic<int>*>(user);
  return 0;
}

// A capture over a LateSensor whose caller's callback counts the frames it sees.
struct LateCapture {
  LateCapture() {
    ops.SetCallback = &LateSensor::SetCallback;
    ops.Capture = &LateSensor::Capture;
    sensor.ops = &ops;
    sensor.interface_version = VEXA_SENSOR_INTERFACE_VERSION;
    ctx.sensor = &sensor;
    ctx.threshold = 30;
    ctx.timeout = 1000;
    ctx.capture_callback = {VEXA_CALLBACK_CAPTURE, &CountFrames, &frames};
  }
  // Lets the driver send its late frames now that the flow has returned, and checks
  // that none of them reached the flow.
  void ExpectLateFramesStopped() {
    sensor.flow_returned.set_value();
    sensor.driver.join();
    EXPECT_EQ(frames.load(), 1) << "the caller's callback saw only the frame of the call";
    EXPECT_EQ(sensor.late_results_not_stop.load(), 0) << "late frames are told to stop";
    EXPECT_EQ(ctx.result_quality.load(), 96u);
    EXPECT_EQ(ctx.status60_seen.load(), 0u);
  }

  ISensorOps ops{};
  LateSensor sensor;
  std::atomic<int> frames{0};
  CaptureContext ctx{4, 2};
  test::FakeFirOps fir;
};

TEST(LateDriverCallbacks, NeverReachTheFlowAfterItLetGo) {
  LateCapture capture;
  ASSERT_TRUE(CaptureWindowless(capture.ctx, capture.fir));
  capture.ExpectLateFramesStopped();
  EXPECT_EQ(capture.ctx.state.load(), kStateGoodFrame);
}

// The capture dialog is gone before the flow has built its FIRs; late frames of that
// time must not reach the dialog.
class LateDialogCallbacks : public test::DialogFixture {
 protected:
  test::DialogSkin skin_{dir_.path(), true, true};
};

TEST_F(LateDialogCallbacks, NeverReachTheDialogAfterItClosed) {
  LateCapture capture;
  WindowOption window{};
  window.Length = sizeof window;
  test::FlowThread flow(clock_, [&] {
    bool shown = false;
    return RunCaptureDialog(capture.ctx, capture.fir, window, &shown) && shown ? 1u : 0u;
  });
  ASSERT_EQ(flow.Finish(), 1u);
  capture.ExpectLateFramesStopped();
}

}  // namespace
}  // namespace vexa::ui
