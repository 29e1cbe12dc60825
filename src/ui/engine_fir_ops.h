// The capture flows' FIR operations served by the instance's FIR engine.
#pragma once

#include "fir/fir_engine.h"
#include "ui/capture_fir_ops.h"

namespace vexa::ui {

// Lets code that knows only the CaptureFirOps interface work with a concrete engine. It keeps no
// state besides the engine reference, so results and handles pass straight through it.
class EngineFirOps final : public CaptureFirOps {
 public:
  explicit EngineFirOps(fir::CFIREngine& engine) : engine_(engine) {}

  std::uint32_t CreateFIRFromImages(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                    FIRHandle* processed, FIRHandle* audit, std::uint32_t mode) override;
  std::uint32_t Process(const InputFIR* raw, FIRHandle* out, std::uint32_t mode) override;
  std::uint32_t VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                              FIRPayload* payload, const MatchOption* option, std::uint32_t lp_flag) override;
  std::uint32_t FreeFIRHandle(FIRHandle fir) override;
  std::uint32_t FreePayload(FIRPayload* payload) override;

 private:
  // Borrowed, not owned: the engine must outlive this object. Being a reference, it cannot be
  // pointed at another engine later.
  fir::CFIREngine& engine_;
};

}  // namespace vexa::ui
