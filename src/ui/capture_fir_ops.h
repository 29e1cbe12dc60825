// The FIR operations the capture flows need, behind an interface so the flows can be
// driven with the instance's FIR engine or, in tests, with a stand-in.
#pragma once

#include <cstdint>

#include "vexa/fir.h"
#include "vexa/match.h"

namespace vexa::ui {

class CaptureFirOps {
 public:
  virtual ~CaptureFirOps() = default;

  // Builds the raw FIR of one captured image (the open reader's size) and, from it,
  // the processed FIR; mode is the LP flag. Either output may be null; the audit output
  // receives the raw FIR (purpose 6). On failure no output holds a FIR.
  virtual std::uint32_t CreateFIRFromImages(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                            FIRHandle* processed, FIRHandle* audit, std::uint32_t mode) = 0;
  // Turns a raw FIR into a processed one: 0, 6 when the FIR is not raw, or a failure.
  virtual std::uint32_t Process(const InputFIR* raw, FIRHandle* out, std::uint32_t mode) = 0;
  // Matches captured against stored; *result 1 match, 107 near copies, 0 no match.
  virtual std::uint32_t VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                                      FIRPayload* payload, const MatchOption* option, std::uint32_t lp_flag) = 0;
  virtual std::uint32_t FreeFIRHandle(FIRHandle fir) = 0;
  virtual std::uint32_t FreePayload(FIRPayload* payload) = 0;
};

// An InputFIR that refers to a handle.
inline InputFIR HandleInput(FIRHandle* handle) {
  InputFIR input{};
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = handle;
  return input;
}

}  // namespace vexa::ui
