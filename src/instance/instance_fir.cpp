// The instance's FIR operations: each forwards to the FIR engine and sets the result as
// the thread's last error.
#include "instance/instance.h"
#include "platform/last_error.h"

namespace vexa::api {

using platform::SetLastErrorAndReturn;

std::uint32_t CBSPInstance::Process(const InputFIR* raw, FIRHandle* out, std::uint32_t mode) {
  return SetLastErrorAndReturn(fir_engine_.Process(raw, out, mode));
}

std::uint32_t CBSPInstance::CreateTemplate(const InputFIR* newFIR, const InputFIR* stored, FIRHandle* out,
                                           const FIRPayload* payload, std::uint32_t mode) {
  return SetLastErrorAndReturn(fir_engine_.CreateTemplate(newFIR, stored, out, payload, mode));
}

std::uint32_t CBSPInstance::ConvertDPI(const InputFIR* fir, FIRHandle* out, std::uint32_t from, std::uint32_t to) {
  return SetLastErrorAndReturn(fir_engine_.ConvertDPI(fir, out, from, to));
}

std::uint32_t CBSPInstance::LP_ConvertToNormalFIR(const InputFIR* fir, FIRHandle* out) {
  return SetLastErrorAndReturn(fir_engine_.LP_ConvertToNormalFIR(fir, out));
}

std::uint32_t CBSPInstance::VerifyMatchEx(const InputFIR* captured, const InputFIR* stored, std::uint32_t* result,
                                          FIRPayload* payload, const MatchOption* option, std::uint32_t lp_flag) {
  return SetLastErrorAndReturn(fir_engine_.VerifyMatchEx(captured, stored, result, payload, option, lp_flag));
}

std::uint32_t CBSPInstance::VerifyMatchWithOptionalData(const InputFIR* captured, const InputFIR* stored,
                                                        const OptionalData* data, std::uint32_t* result,
                                                        FIRPayload* payload) {
  return SetLastErrorAndReturn(fir_engine_.VerifyMatchWithOptionalData(captured, stored, data, result, payload, 0));
}

std::uint32_t CBSPInstance::CompareTwoFIR(const InputFIR* a, const InputFIR* b, std::uint32_t* score,
                                          std::uint32_t* matched_pairs, const MatchOption* option) {
  return SetLastErrorAndReturn(fir_engine_.CompareTwoFIR(a, b, score, matched_pairs, option));
}

std::uint32_t CBSPInstance::SetOptionalData(const InputFIR* fir, const OptionalData* data, std::uint32_t flags,
                                            FIRHandle* out) {
  // The flags are one byte; higher bits are not read.
  return SetLastErrorAndReturn(fir_engine_.SetOptionalData(fir, data, static_cast<std::uint8_t>(flags), out));
}

std::uint32_t CBSPInstance::ImageToVexaBSPEx(const ExportAuditData* images, FIRHandle* out, std::uint32_t as_is) {
  return SetLastErrorAndReturn(fir_engine_.ImageToVexaBSPEx(images, out, as_is));
}

std::uint32_t CBSPInstance::RvxToVexaBSPEx(const std::uint8_t* data, std::uint32_t length, std::uint32_t template_size,
                                           std::uint32_t type, std::uint32_t purpose, FIRHandle* out) {
  return SetLastErrorAndReturn(fir_engine_.RvxToVexaBSPEx(data, length, template_size, type, purpose, out));
}

std::uint32_t CBSPInstance::RvxToVexaBSP(const std::uint8_t* data, std::uint32_t length, std::uint32_t type,
                                         std::uint32_t purpose, FIRHandle* out) {
  return SetLastErrorAndReturn(fir_engine_.RvxToVexaBSP(data, length, type, purpose, out));
}

std::uint32_t CBSPInstance::ImportDataToVexaBSPEx(const ExportData* data, std::uint32_t purpose,
                                                  std::uint32_t data_type, FIRHandle* out) {
  return SetLastErrorAndReturn(fir_engine_.ImportDataToVexaBSPEx(data, purpose, data_type, out));
}

std::uint32_t CBSPInstance::GetQualityInfo(const InputFIR* raw, const InputFIR* processed, std::uint8_t mode,
                                           QualityInfo* out) {
  return SetLastErrorAndReturn(fir_engine_.GetQualityInfo(raw, processed, mode, out));
}

std::uint32_t CBSPInstance::UpdateFIR(const InputFIR* newFIR, const InputFIR* stored, std::uint32_t* updated,
                                      FIRHandle* out) {
  return SetLastErrorAndReturn(fir_engine_.UpdateFIR(newFIR, stored, updated, out));
}

std::unique_ptr<fir::FIRRecord> CBSPInstance::NewRecord(std::uint16_t data_type, std::uint16_t purpose,
                                                        std::uint16_t quality, std::uint8_t finger_count,
                                                        std::uint8_t reserved1, std::uint8_t samples_per_finger) {
  return fir_engine_.NewFIRRecord(data_type, purpose, quality, finger_count, reserved1, samples_per_finger);
}

std::uint32_t CBSPInstance::BuildCaptureFIRs(const std::uint8_t* image, std::uint16_t purpose, std::uint16_t quality,
                                             FIRHandle* processed, FIRHandle* audit, std::uint32_t mode) {
  return fir_engine_.CreateFIRFromImages(image, purpose, quality, processed, audit, mode);
}

}  // namespace vexa::api
