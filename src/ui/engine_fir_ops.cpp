#include "ui/engine_fir_ops.h"

#include "vexa/result.h"

namespace vexa::ui {

std::uint32_t EngineFirOps::CreateFIRFromImages(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                                FIRHandle* processed, FIRHandle* audit, std::uint32_t mode) {
  return engine_.CreateFIRFromImages(image, purpose, quality, processed, audit, mode);
}

std::uint32_t EngineFirOps::Process(const InputFIR* raw, FIRHandle* out, std::uint32_t mode) {
  return engine_.Process(raw, out, mode);
}

std::uint32_t EngineFirOps::VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                                          FIRPayload* payload, const MatchOption* option, std::uint32_t lp_flag) {
  return engine_.VerifyMatchEx(captured, stored, result, payload, option, lp_flag);
}

std::uint32_t EngineFirOps::FreeFIRHandle(FIRHandle fir) { return fir::CFIREngine::FreeFIRHandle(fir); }

std::uint32_t EngineFirOps::FreePayload(FIRPayload* payload) { return fir::CFIREngine::FreePayload(payload); }

}  // namespace vexa::ui
