// Roll capture without a window: VexaAPI_RollCapture (into a captured and an audit FIR)
// and VexaAPI_RollCaptureEx (into the caller's image block). Both switch the reader's
// roll mode (data address 155) on for the capture and off afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "ui/callback_gate.h"
#include "ui/capture_fir_ops.h"
#include "ui/flow_host.h"
#include "vexa/capture.h"
#include "vexa/sensor_plugin.h"

namespace vexa::ui {

// What the roll frame callbacks share with their loop.
struct RollFrameState {
  std::uint32_t timeout = 0;  // ms, 0 none
  std::uint32_t threshold = 0;
  std::uint32_t check_flag = 1;
  std::atomic<std::uint32_t> first_frame{0};
  std::atomic<std::uint32_t> status{0};  // a capture state number, or a capture call's own code
  std::atomic<std::uint16_t> last_quality{0};
  CallbackInfo capture_callback{};
  std::atomic<std::uint32_t> start_tick{0};
  std::atomic<std::uint32_t> capture_start_tick{0};
  std::atomic<std::uint32_t> end_tick{0};
  std::vector<std::uint8_t> frame;  // width x height bytes
  CallbackGate gate;
};

struct RollCaptureContext {
  ISensor* sensor = nullptr;
  std::uint32_t width = 0, height = 0;
  RollFrameState frames;
  std::uint32_t result_flag = 1;         // 1 success, 2 failure
  std::uint32_t capture_code = VEXA_OK;  // the last capture call's result
  VexaWindowHandle preview_window = 0;
  CallbackInfo event_callback{};
};

struct RollCaptureExContext {
  RollFrameState frames;
  std::uint32_t image_given = 0;
};

// Per-frame callbacks (context: RollCaptureContext, RollCaptureExContext).
std::uint32_t VEXA_CALL RollCaptureFrameCallback(void* context, FrameInfo* frame);
std::uint32_t VEXA_CALL RollCaptureExFrameCallback(void* context, FrameInfo* frame);

// Rolls until a frame reaches the threshold or the capture ends: the result flag.
std::uint32_t RunRollCapture(RollCaptureContext& ctx);

// A reader without roll support gives VEXA_ERROR_DEVICE_NOT_OPEN without touching the last error.
std::uint32_t RollCapture(FlowHost& host, CaptureFirOps& fir, std::uint16_t purpose, std::int32_t timeout,
                          FIRHandle* captured, FIRHandle* audit, const WindowOption* window, std::uint32_t lp_flag);

// A null window option or capture callback, a missing reader roll support, or an image
// block of another size (or without data) return at once without setting the last error.
std::uint32_t RollCaptureEx(FlowHost& host, std::uint32_t reserved, std::int32_t timeout, const RollCaptureImage* image,
                            const WindowOption* window);

}  // namespace vexa::ui
