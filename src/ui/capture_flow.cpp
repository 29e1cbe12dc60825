#include "ui/capture_flow.h"

#include "device/device_state.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/module_state.h"
#include "platform/ui/application_window.h"
#include "ui/capture_dialog.h"
#include "ui/enroll_flow.h"
#include "ui/flow_settings.h"
#include "ui/sensor_calls.h"
#include "ui/skin_helpers.h"
#include "vexa/result.h"

namespace vexa::ui {

using platform::SetLastErrorAndReturn;

namespace {

// A FIR to compare captures against, processed first when it is raw. The processed
// copy, when one was made, is released with the object.
class PreparedFIR {
 public:
  explicit PreparedFIR(CaptureFirOps& fir) : fir_(fir) {}
  ~PreparedFIR() {
    if (processed_) fir_.FreeFIRHandle(processed_);
  }
  PreparedFIR(const PreparedFIR&) = delete;
  PreparedFIR& operator=(const PreparedFIR&) = delete;

  // 0 when the FIR can be compared (as given when it is not raw, else processed);
  // otherwise the code that says why it cannot.
  std::uint32_t Prepare(const InputFIR* given, std::uint32_t lp_flag) {
    const std::uint32_t code = fir_.Process(given, &processed_, lp_flag);
    if (code == VEXA_ERROR_FIR_NOT_RAW) {
      processed_ = nullptr;
      input_ = given;
      return VEXA_OK;
    }
    if (code != VEXA_OK) {
      processed_ = nullptr;
      return code;
    }
    handle_input_ = HandleInput(&processed_);
    input_ = &handle_input_;
    return VEXA_OK;
  }
  const InputFIR* input() const { return input_; }

 private:
  CaptureFirOps& fir_;
  FIRHandle processed_ = nullptr;
  InputFIR handle_input_{};
  const InputFIR* input_ = nullptr;
};

void TakeWindowOption(CaptureContext& ctx, const WindowOption& window) {
  ctx.capture_callback = window.CaptureCallback;
  ctx.event_callback = window.EventCallback;
  ctx.no_preview = (window.Style & VEXA_STYLE_NO_PREVIEW) ? 1 : 0;
  if (const WindowOption2* colours = window.Options) {
    for (int i = 0; i < 3; ++i) {
      ctx.base_colour[i] = colours->BaseColour[i];
      ctx.highlight_colour[i] = colours->HighlightColour[i];
    }
  }
}

// Verifies one captured FIR by the verification mode. Returns whether the mode ran a
// verification; *code is its result and *ends whether the capture is the one asked for.
bool VerifyAttempt(CaptureContext& ctx, CaptureFirOps& fir, const InputFIR* captured, std::uint32_t* code, bool* ends) {
  const CaptureOptions& option = ctx.capture_option;
  std::uint32_t local_flag = 0;
  MatchOption match{};
  switch (option.verification_mode) {
    case VEXA_CAPTURE_VERIFY_STORED:
      *code = fir.VerifyMatchEx(captured, ctx.stored, ctx.result_flag, ctx.payload, nullptr, ctx.lp_flag);
      *ends = *code == VEXA_OK && *ctx.result_flag == 1;
      return true;
    case VEXA_CAPTURE_UNTIL_NO_MATCH:
      *code = fir.VerifyMatchEx(captured, option.compare_fir, &local_flag, nullptr, nullptr, ctx.lp_flag);
      *ends = *code == VEXA_OK && local_flag != 1;
      return true;
    case VEXA_CAPTURE_UNTIL_MATCH:
      match.Method = VEXA_MATCH_METHOD_NEAR_COPY;
      *code = fir.VerifyMatchEx(captured, option.compare_fir, &local_flag, nullptr, &match, ctx.lp_flag);
      *ends = *code == VEXA_OK && local_flag == 1;
      return true;
    default:
      *code = VEXA_OK;
      *ends = false;
      return false;
  }
}

void KeepAuditFIR(CaptureContext& ctx, CaptureFirOps& fir, FIRHandle audit) {
  if (!ctx.audit_output) {
    fir.FreeFIRHandle(audit);
    return;
  }
  // The caller receives the audit FIR of the frame that ends the flow when the flow
  // succeeds; until then the latest attempt's stays with the context.
  if (ctx.last_audit) fir.FreeFIRHandle(ctx.last_audit);
  ctx.last_audit = audit;
}

}  // namespace

std::uint32_t RunCaptureCalls(CaptureContext& ctx, CaptureFirOps& fir, const CaptureCallsSetup& setup) {
  ctx.gate.Open();
  SensorCall<&ISensorOps::SetCallback>(ctx.sensor, VEXA_FRAME_CALLBACK_CAPTURE, setup.callback,
                                       setup.callback_context ? setup.callback_context : static_cast<void*>(&ctx));

  const CaptureOptions& option = ctx.capture_option;
  if (option.device_control == 1) {
    SensorCall<&ISensorOps::WriteData>(ctx.sensor, VEXA_SENSOR_ADDRESS_CAPTURE, 0u);
    if (setup.trial_frame) SensorCall<&ISensorOps::CaptureFrame>(ctx.sensor, static_cast<std::uint8_t*>(nullptr));
  }
  const bool verifies = ctx.stored || option.verification_mode != VEXA_CAPTURE_VERIFY_STORED;

  std::uint32_t r = 0;
  for (;;) {
    if (option.device_control) {
      SensorCall<&ISensorOps::WriteData>(ctx.sensor, VEXA_SENSOR_ADDRESS_CAPTURE, 0u);
      ctx.capture_start_tick = platform::TickCount();
    }
    // Every capture call starts afresh: a frame held from an attempt that failed to
    // verify must not stand in for the next finger.
    ctx.held = 0;
    ctx.call_decided = false;
    r = SensorCall<&ISensorOps::Capture>(ctx.sensor, ctx.current_frame.data(), kSensorWait, setup.window,
                                         kSensorCaptureQuality);
    if (option.device_control) SensorCall<&ISensorOps::WriteData>(ctx.sensor, VEXA_SENSOR_ADDRESS_CAPTURE, 1u);
    if (r != 0 || ctx.state != kStateGoodFrame || !verifies || !ctx.host) break;

    FIRHandle processed = nullptr, audit = nullptr;
    if (fir.CreateFIRFromImages(ctx.current_frame.data(), ctx.purpose, ctx.result_quality, &processed, &audit,
                                ctx.lp_flag) != VEXA_OK)
      continue;
    FIRHandle* verified_fir = ctx.lp_flag ? &audit : &processed;
    const InputFIR captured = HandleInput(verified_fir);
    std::uint32_t code = VEXA_OK;
    bool ends = false;
    if (VerifyAttempt(ctx, fir, &captured, &code, &ends)) platform::SetLastError(code);
    fir.FreeFIRHandle(processed);
    KeepAuditFIR(ctx, fir, audit);

    // Bound optional data that does not fit fails the same way on every finger (and
    // the check has emptied the pending block): end with its code.
    if (IsOptionalDataMismatch(code)) {
      ctx.failure_code = code;
      break;
    }
    if (ends) break;
    if (ctx.payload) fir.FreePayload(ctx.payload);
    ctx.mismatch_seen = 1;
    SensorCall<&ISensorOps::Refresh>(ctx.sensor);
  }

  SensorCall<&ISensorOps::SetCallback>(ctx.sensor, VEXA_FRAME_CALLBACK_CAPTURE, FrameCallback{nullptr},
                                       setup.callback_context ? setup.callback_context : static_cast<void*>(&ctx));
  ctx.gate.Close();  // no frame reaches the context from here on
  return r;
}

bool CaptureWindowless(CaptureContext& ctx, CaptureFirOps& fir) {
  ctx.start_tick = platform::TickCount();
  // The sensor receives no window: the caller's preview window is painted by the frame
  // rule instead.
  const std::uint32_t r = RunCaptureCalls(ctx, fir, CaptureCallsSetup{});

  std::uint32_t state = ctx.state;
  if (ctx.mismatch_seen && state == kStateTimeoutAfterMismatch) state = kStateTimeout;
  const bool ended_by_state = state == kStateCancelled || state == kStateTimeout || state == kStateTimeoutStatus60;
  const bool failed = r != VEXA_OK || ended_by_state || ctx.failure_code != VEXA_OK;
  if (failed && !ended_by_state && IsReaderFailure(r)) state = kStateReaderFailed;
  ctx.state = state;

  ctx.end_tick = platform::TickCount();
  CallEventCallback(ctx.event_callback, WindowlessEventCode(!failed, state), ctx.start_tick, ctx.capture_start_tick,
                    ctx.end_tick);
  return !failed;
}

std::uint32_t CaptureCore(FlowHost& host, CaptureFirOps& fir, const CaptureRequest& request) {
  ISensor* const sensor = host.Sensor();
  if (!sensor) return SetLastErrorAndReturn(VEXA_ERROR_DEVICE_NOT_OPEN);
  platform::ModuleStateScope module_state = UseSkinResources();  // what the dialog shows

  if (request.captured) *request.captured = nullptr;
  if (request.audit) *request.audit = nullptr;
  const WindowOption window = CopyWindowOption(request.window);
  const bool windowless = (window.Style & VEXA_STYLE_NO_WINDOW) != 0;

  // The FIRs to compare with must be usable before the first finger is asked for.
  PreparedFIR stored(fir), compared(fir);
  if (request.stored) {
    if (const std::uint32_t code = stored.Prepare(request.stored, request.lp_flag)) return SetLastErrorAndReturn(code);
  }
  CaptureOptions option = ReadCaptureOption(request.option);
  if (option.verification_mode == VEXA_CAPTURE_UNTIL_NO_MATCH || option.verification_mode == VEXA_CAPTURE_UNTIL_MATCH) {
    if (!option.compare_fir) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
    if (const std::uint32_t code = compared.Prepare(option.compare_fir, request.lp_flag))
      return SetLastErrorAndReturn(code);
    option.compare_fir = compared.input();
  }

  const SensorInfo& info = host.ReaderInfo();
  if (info.ImageWidth == 0 || info.ImageHeight == 0) return SetLastErrorAndReturn(VEXA_ERROR_FAILED);
  CaptureContext ctx(info.ImageWidth, info.ImageHeight);
  ctx.sensor = sensor;
  const FlowSettings settings = host.Settings();
  ctx.timeout = CaptureTimeout(request.timeout, settings);
  ctx.threshold = CaptureThreshold(settings);
  ctx.purpose = request.purpose;
  ctx.audit_output = request.audit;
  std::uint32_t local_flag = 0;
  ctx.result_flag = request.result_flag ? request.result_flag : &local_flag;
  ctx.payload = request.payload;
  ctx.host = &host;
  ctx.stored = request.stored ? stored.input() : nullptr;
  ctx.capture_option = option;
  ctx.lp_flag = request.lp_flag;
  TakeWindowOption(ctx, window);

  bool captured = false;
  if (windowless) {
    // The caller's preview window: one of the library's, or the application's own window
    // on the display, which stands in the window table for the capture's length.
    const platform::ui::WindowHandle preview(window.PreviewWindow);
    ctx.preview_window = preview.window();
    captured = CaptureWindowless(ctx, fir);
  } else {
    bool shown = false;
    captured = RunCaptureDialog(ctx, fir, window, &shown);
    // A skin without the dialog shows nothing: a plain failure.
    if (!shown) {
      if (ctx.last_audit) fir.FreeFIRHandle(ctx.last_audit);
      return SetLastErrorAndReturn(VEXA_ERROR_FAILED);
    }
  }

  std::uint32_t code;
  if (captured) {
    code = fir.CreateFIRFromImages(ctx.current_frame.data(), ctx.purpose, ctx.result_quality, request.captured,
                                   request.audit, ctx.lp_flag);
    if (code != VEXA_OK) {
      if (request.captured) *request.captured = nullptr;
      if (request.audit) *request.audit = nullptr;
    }
  } else if (ctx.failure_code != VEXA_OK) {
    code = ctx.failure_code;
  } else {
    const bool identity_lost =
        ctx.state == kStateTimeout && device::CheckIdentity(host.ReaderState()) == VEXA_ERROR_DEVICE_LOST;
    code = CaptureResultForState(ctx.state, host.OpenedDeviceId(), identity_lost);
  }
  if (code != VEXA_OK && request.payload && request.payload->Data) fir.FreePayload(request.payload);
  if (ctx.last_audit) fir.FreeFIRHandle(ctx.last_audit);
  return SetLastErrorAndReturn(code);
}

std::uint32_t CaptureEx(FlowHost& host, CaptureFirOps& fir, std::uint16_t purpose, FIRHandle* captured,
                        std::int32_t timeout, FIRHandle* audit, const WindowOption* window, const CaptureOption* option,
                        std::uint32_t lp_flag) {
  // Enrolment purposes run the enrolment flow: captured receives the template FIR, no
  // payload is bound and the capture option is not read.
  if (IsEnrolmentPurpose(purpose)) {
    return Enroll(host,
                  {.new_fir = captured, .timeout = timeout, .audit = audit, .window = window, .lp_flag = lp_flag});
  }
  CaptureRequest request;
  request.purpose = purpose;
  request.captured = captured;
  request.timeout = timeout;
  request.audit = audit;
  request.window = window;
  request.option = option;
  request.lp_flag = lp_flag;
  return CaptureCore(host, fir, request);
}

std::uint32_t VerifyEx(FlowHost& host, CaptureFirOps& fir, const InputFIR* stored, std::uint8_t* result,
                       FIRPayload* payload, std::int32_t timeout, FIRHandle* audit, const WindowOption* window,
                       const CaptureOption* option, std::uint32_t lp_flag) {
  platform::ModuleStateScope module_state = UseSkinResources();
  if (!stored || !result) return SetLastErrorAndReturn(VEXA_ERROR_NULL_ARGUMENT);
  *result = 0;
  if (payload) *payload = FIRPayload{0, nullptr};

  std::uint32_t flag = 0;
  FIRHandle captured = nullptr;
  CaptureRequest request;
  request.purpose = 1;
  request.captured = &captured;
  request.timeout = timeout;
  request.audit = audit;
  request.window = window;
  request.stored = stored;
  request.result_flag = &flag;
  request.payload = payload;
  request.option = option;
  request.lp_flag = lp_flag;
  const std::uint32_t code = CaptureCore(host, fir, request);
  if (code != VEXA_OK) return SetLastErrorAndReturn(code);
  *result = static_cast<std::uint8_t>(flag);  // the caller's flag is one byte wide
  fir.FreeFIRHandle(captured);
  return SetLastErrorAndReturn(VEXA_OK);
}

}  // namespace vexa::ui
