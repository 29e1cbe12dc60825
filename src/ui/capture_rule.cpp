// The per-frame capture rule: a quality threshold, the better of two good frames in a
// row, an immediate end at quality 95, the status-60 mark and the time-out.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "ui/capture_context.h"
#include "ui/preview.h"

namespace vexa::ui {

namespace {

// Records the frame's quality and ends the call, except under kTimeoutUntilStopped, where the good
// frame is noted and frames keep coming.
std::uint32_t Finish(CaptureContext& ctx, std::uint32_t quality) {
  ctx.TrySetGoodFrame();
  ctx.result_quality = static_cast<std::uint16_t>(quality);
  if (ctx.timeout == kTimeoutUntilStopped) return VEXA_FRAME_CONTINUE;
  return StopCaptureCall(ctx);
}

}  // namespace

std::uint32_t TimeoutState(const CaptureContext& ctx) {
  // A mismatch outranks status 60 when both were seen, and a plain time-out is what remains.
  if (ctx.mismatch_seen) return kStateTimeoutAfterMismatch;
  if (ctx.status60_seen) return kStateTimeoutStatus60;
  return kStateTimeout;
}

std::uint32_t StopCaptureCall(CaptureContext& ctx) {
  // CaptureProgressCallback tests this flag on entry, so a frame that still arrives after the
  // decision is turned away and cannot change the result.
  ctx.call_decided = true;
  return VEXA_FRAME_STOP;
}

std::uint32_t ApplyGoodFrameRule(CaptureContext& ctx, std::uint32_t quality) {
  if (quality < ctx.threshold) {
    // A poor frame breaks the run, so the next good frame counts as a first one again.
    ctx.held = 0;
    return VEXA_FRAME_CONTINUE;
  }
  if (!ctx.held) {
    std::memcpy(ctx.best_frame.data(), ctx.current_frame.data(), ctx.current_frame.size());
    ctx.held = 1;
    ctx.best_quality = quality;
    if (quality < kImmediateQuality) return VEXA_FRAME_CONTINUE;
    return Finish(ctx, quality);
  }
  const std::uint32_t best = ctx.best_quality;
  // current_frame must end up with the better picture. Qualities 70 then 60 copy the held frame
  // back and report 70; 60 then 70 leave the newer frame and also report 70. A tie keeps the newer
  // one.
  if (quality < best) std::memcpy(ctx.current_frame.data(), ctx.best_frame.data(), ctx.current_frame.size());
  return Finish(ctx, std::max(quality, best));
}

std::uint32_t VEXA_CALL CaptureProgressCallback(void* context, FrameInfo* frame) {
  if (!context) return VEXA_FRAME_STOP;
  auto& ctx = *static_cast<CaptureContext*>(context);
  CallbackGate::Pass pass(ctx.gate);
  if (!pass || ctx.call_decided) return VEXA_FRAME_STOP;
  // Without a frame there is nothing to judge, and the time-out is not looked at either.
  if (!frame) return VEXA_FRAME_CONTINUE;
  const std::uint32_t quality = frame->quality;

  if (frame->status == kStatus60) ctx.status60_seen = 1;
  if (quality >= kFingerQuality) {
    if (ctx.preview_window)
      DrawPreviewImage(ctx.preview_window, ctx.width, ctx.height, ctx.current_frame.data(), ctx.base_colour,
                       ctx.highlight_colour);
  } else {
    // Moves on with each frame below kFingerQuality, so it ends up as the time of the last such
    // frame.
    ctx.capture_start_tick = platform::TickCount();
  }

  const bool stop = CallCaptureCallback(ctx.capture_callback, quality, ctx.current_frame.data(), frame->status);
  if (stop) ctx.TrySetState(kStateCancelled);

  // Runs before the good-frame rule, so a good frame that arrives too late does not count. A
  // timeout of 0 turns the check off.
  if (ctx.timeout != 0 && platform::TickCount() - ctx.start_tick > ctx.timeout) {
    ctx.TrySetState(TimeoutState(ctx));
    return StopCaptureCall(ctx);
  }
  if (stop) return StopCaptureCall(ctx);
  return ApplyGoodFrameRule(ctx, quality);
}

}  // namespace vexa::ui
