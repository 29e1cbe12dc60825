#include "ui/roll_capture.h"

#include "device/device_state.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/module_state.h"
#include "ui/capture_records.h"
#include "ui/flow_settings.h"
#include "ui/sensor_calls.h"
#include "ui/skin_helpers.h"
#include "vexa/result.h"

namespace vexa::ui {

using platform::SetLastErrorAndReturn;

namespace {

constexpr std::uint32_t kRollOn = 1;
constexpr std::uint32_t kRollOff = 0;
constexpr std::uint32_t kNoFingerQuality = 5;

// Moves the status unless a cancel or a time-out is already set.
void SetStatus(RollFrameState& s, std::uint32_t next) {
  // A failed exchange reloads current, so a cancel or time-out set in between is seen by the loop
  // condition and kept.
  std::uint32_t current = s.status.load();
  while (current != kStateCancelled && current != kStateTimeout) {
    if (s.status.compare_exchange_weak(current, next)) return;
  }
}

// The roll frame rule; record says whether the frame's quality is looked at.
std::uint32_t RollFrame(RollFrameState& s, const FrameInfo* frame, bool record) {
  // Without a pass from the gate the frame is answered with a stop before the caller's callback
  // runs or any state changes.
  CallbackGate::Pass pass(s.gate);
  if (!pass) return VEXA_FRAME_STOP;
  const std::uint32_t quality = frame ? frame->quality : 0;
  const std::uint32_t status = frame ? frame->status : 0;
  // Frames below 5 keep moving the capture start forward, so it ends up marking the last frame
  // without a finger: quality 3 moves it, quality 40 does not. A null frame counts as quality 0.
  if (quality < kNoFingerQuality) s.capture_start_tick = platform::TickCount();
  const bool stop = CallCaptureCallback(s.capture_callback, quality, s.frame.data(), status);
  if (stop) SetStatus(s, kStateCancelled);
  // The limit must be exceeded, so 5000 ms ends the capture from 5001 on, and 0 switches the check
  // off. A time-out of -2 arrives as 0xFFFFFFFE, about 49 days. A cancel made in this same frame
  // stays, since SetStatus does not replace it.
  if (s.timeout != 0 && platform::TickCount() - s.start_tick > s.timeout) {
    SetStatus(s, kStateTimeout);
    return VEXA_FRAME_STOP;
  }
  if (stop) return VEXA_FRAME_STOP;
  if (!record) return VEXA_FRAME_CONTINUE;
  s.last_quality = static_cast<std::uint16_t>(quality);
  // A good frame sets the status but does not stop the driver; the capture goes on until the
  // driver call itself returns.
  if (quality >= s.threshold) SetStatus(s, kStateGoodFrame);
  // The exchange lets just one recorded frame answer ROLL_FIRST until first_frame is set back to
  // 0, which RunRollCapture does before every capture call.
  if (s.first_frame.exchange(1) == 0) return VEXA_FRAME_ROLL_FIRST;
  return VEXA_FRAME_CONTINUE;
}

bool EndedByStatus(std::uint32_t status) { return status == kStateCancelled || status == kStateTimeout; }

void PrepareFrames(RollFrameState& s, const FlowHost& host, std::int32_t timeout, const WindowOption& window) {
  const SensorInfo& info = host.ReaderInfo();
  s.frame.assign(static_cast<std::size_t>(info.ImageWidth) * info.ImageHeight, 0);
  const FlowSettings settings = host.Settings();
  s.timeout = CaptureTimeout(timeout, settings);
  s.threshold = CaptureThreshold(settings);
  s.check_flag = 1;
  s.capture_callback = window.CaptureCallback;
}

}  // namespace

std::uint32_t VEXA_CALL RollCaptureFrameCallback(void* context, FrameInfo* frame) {
  if (!context) return VEXA_FRAME_STOP;
  RollFrameState& s = static_cast<RollCaptureContext*>(context)->frames;
  return RollFrame(s, frame, s.check_flag != 0);
}

std::uint32_t VEXA_CALL RollCaptureExFrameCallback(void* context, FrameInfo* frame) {
  if (!context) return VEXA_FRAME_STOP;
  auto& ctx = *static_cast<RollCaptureExContext*>(context);
  // Without an image block the frames still reach the caller's callback and the time-out check,
  // but last_quality stays 0, the status never becomes a good frame and ROLL_FIRST is never
  // answered.
  return RollFrame(ctx.frames, frame, ctx.frames.check_flag != 0 && ctx.image_given != 0);
}

// Expects PrepareFrames to have run and ctx.sensor to be set. The status is not reset here, so
// each run needs a fresh context.
std::uint32_t RunRollCapture(RollCaptureContext& ctx) {
  RollFrameState& s = ctx.frames;
  ctx.result_flag = 1;
  s.gate.Open();
  SensorCall<&ISensorOps::SetCallback>(ctx.sensor, VEXA_FRAME_CALLBACK_ROLL, &RollCaptureFrameCallback,
                                       static_cast<void*>(&ctx));
  SensorCall<&ISensorOps::WriteData>(ctx.sensor, VEXA_SENSOR_ADDRESS_ROLL, kRollOn);
  s.start_tick = s.capture_start_tick = platform::TickCount();
  void* const window = reinterpret_cast<void*>(ctx.preview_window);

  std::uint32_t r = 0;
  do {
    s.first_frame = 0;
    r = SensorCall<&ISensorOps::Capture>(ctx.sensor, s.frame.data(), kSensorWait, window, s.threshold);
    // A call that succeeds with too poor a frame is repeated: with a threshold of 60, a last
    // quality of 45 captures again and 70 ends the loop. A cancel, a time-out or a nonzero code
    // also ends it.
    ctx.capture_code = r;
  } while (r == 0 && !EndedByStatus(s.status) && s.last_quality < s.threshold);

  SensorCall<&ISensorOps::WriteData>(ctx.sensor, VEXA_SENSOR_ADDRESS_ROLL, kRollOff);
  SensorCall<&ISensorOps::SetCallback>(ctx.sensor, VEXA_FRAME_CALLBACK_ROLL, FrameCallback{nullptr},
                                       static_cast<void*>(&ctx));
  s.gate.Close();

  // A driver call can return 0 after a cancel or time-out, so the status has to be looked at
  // before the run counts as a success.
  if (r == 0) {
    if (EndedByStatus(s.status)) ctx.result_flag = 2;
  } else {
    s.status = IsReaderFailure(r) ? static_cast<std::uint32_t>(kStateReaderFailed) : r;
    ctx.result_flag = 2;
  }
  s.end_tick = platform::TickCount();
  CallEventCallback(ctx.event_callback, RollEventCode(ctx.result_flag == 1, s.status), s.start_tick,
                    s.capture_start_tick, s.end_tick);
  return ctx.result_flag;
}

std::uint32_t RollCapture(FlowHost& host, CaptureFirOps& fir, std::uint16_t purpose, std::int32_t timeout,
                          FIRHandle* captured, FIRHandle* audit, const WindowOption* window, std::uint32_t lp_flag) {
  if (!device::SupportsRollCapture(host.ReaderState())) return VEXA_ERROR_DEVICE_NOT_OPEN;
  ISensor* const sensor = host.Sensor();
  if (!sensor) return SetLastErrorAndReturn(VEXA_ERROR_DEVICE_NOT_OPEN);
  const platform::ModuleStateScope module_state = UseSkinResources();
  if (captured) *captured = nullptr;
  if (audit) *audit = nullptr;

  const WindowOption copy = CopyWindowOption(window);
  const SensorInfo& info = host.ReaderInfo();
  if (!(copy.Style & VEXA_STYLE_NO_WINDOW) || info.ImageWidth == 0 || info.ImageHeight == 0)
    return SetLastErrorAndReturn(VEXA_ERROR_FAILED);

  RollCaptureContext ctx;
  ctx.sensor = sensor;
  ctx.width = info.ImageWidth;
  ctx.height = info.ImageHeight;
  PrepareFrames(ctx.frames, host, timeout, copy);
  ctx.event_callback = copy.EventCallback;
  ctx.preview_window = copy.PreviewWindow;

  std::uint32_t code;
  if (RunRollCapture(ctx) == 1) {
    code = fir.CreateFIRFromImages(ctx.frames.frame.data(), purpose, ctx.frames.last_quality, captured, audit, lp_flag);
    if (code != VEXA_OK) {
      if (captured) *captured = nullptr;
      if (audit) *audit = nullptr;
    }
  } else if (ctx.capture_code != VEXA_OK && !IsReaderFailure(ctx.capture_code)) {
    code = VEXA_ERROR_FAILED;  // the status holds the call's own code, which is no state
  } else {
    code = RollResultForStatus(ctx.frames.status);
  }
  return SetLastErrorAndReturn(code);
}

std::uint32_t RollCaptureEx(FlowHost& host, std::uint32_t, std::int32_t timeout, const RollCaptureImage* image,
                            const WindowOption* window) {
  if (!window || !window->CaptureCallback.Function) return VEXA_ERROR_NULL_ARGUMENT;
  if (!device::SupportsRollCapture(host.ReaderState())) return VEXA_ERROR_DEVICE_NOT_OPEN;
  const SensorInfo& info = host.ReaderInfo();
  if (image && (image->Width != info.ImageWidth || image->Height != info.ImageHeight || !image->Data))
    return VEXA_ERROR_NULL_ARGUMENT;

  ISensor* const sensor = host.Sensor();
  if (!sensor) return SetLastErrorAndReturn(VEXA_ERROR_DEVICE_NOT_OPEN);
  if (info.ImageWidth == 0 || info.ImageHeight == 0) return SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  RollCaptureExContext ctx;
  PrepareFrames(ctx.frames, host, timeout, *window);
  ctx.image_given = image ? 1 : 0;
  RollFrameState& s = ctx.frames;

  // A sensor that refuses the callback cannot roll: that is a failure of its own, not
  // a cancel or a time-out.
  s.gate.Open();
  if (SensorCall<&ISensorOps::SetCallback>(sensor, VEXA_FRAME_CALLBACK_ROLL, &RollCaptureExFrameCallback,
                                           static_cast<void*>(&ctx)) != 0) {
    s.gate.Close();
    return SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  }
  SensorCall<&ISensorOps::WriteData>(sensor, VEXA_SENSOR_ADDRESS_ROLL, kRollOn);
  s.start_tick = s.capture_start_tick = platform::TickCount();
  s.first_frame = 0;
  RollCaptureImage no_image{};
  const std::uint32_t r = SensorCall<&ISensorOps::RollCapture>(
      sensor, s.frame.data(), kSensorWait, reinterpret_cast<void*>(window->PreviewWindow), kSensorCaptureQuality,
      image ? image->Data : nullptr, image ? const_cast<RollCaptureImage*>(image) : &no_image);
  SensorCall<&ISensorOps::WriteData>(sensor, VEXA_SENSOR_ADDRESS_ROLL, kRollOff);
  SensorCall<&ISensorOps::SetCallback>(sensor, VEXA_FRAME_CALLBACK_ROLL, FrameCallback{nullptr},
                                       static_cast<void*>(&ctx));
  s.gate.Close();

  std::uint32_t code = VEXA_OK;
  if (r != 0 || EndedByStatus(s.status)) {
    if (IsReaderFailure(r)) s.status = kStateReaderFailed;
    code = RollResultForStatus(s.status);
  }
  s.end_tick = platform::TickCount();
  return SetLastErrorAndReturn(code);
}

}  // namespace vexa::ui
