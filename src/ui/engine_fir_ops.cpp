#include "ui/engine_fir_ops.h"

#include "vexa/result.h"

namespace vexa::ui {

// The engine does not build, process or match FIRs yet: those operations report 4
// until it does.

std::uint32_t EngineFirOps::CreateFIRFromImages(const std::uint8_t*, std::uint16_t, std::uint16_t,
                                                FIRHandle* processed, FIRHandle* audit, std::uint32_t) {
  if (processed) *processed = nullptr;
  if (audit) *audit = nullptr;
  return VEXA_ERROR_FAILED;
}

std::uint32_t EngineFirOps::Process(const InputFIR*, FIRHandle* out, std::uint32_t) {
  if (out) *out = nullptr;
  return VEXA_ERROR_FAILED;
}

std::uint32_t EngineFirOps::VerifyMatchEx(const InputFIR*, const InputFIR*, std::uint32_t* result, FIRPayload*,
                                          const MatchOption*, std::uint32_t) {
  if (result) *result = 0;
  return VEXA_ERROR_FAILED;
}

std::uint32_t EngineFirOps::FreeFIRHandle(FIRHandle fir) { return fir::CFIREngine::FreeFIRHandle(fir); }

std::uint32_t EngineFirOps::FreePayload(FIRPayload* payload) { return fir::CFIREngine::FreePayload(payload); }

}  // namespace vexa::ui
