// Small pieces the FIR operations share: the matcher's and extractor's work-buffer
// bound, shape checks of records that came from outside, and handing a record out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fir/fir_codec.h"
#include "fir/fir_record.h"
#include "vexa/fir.h"
#include "vexa/result.h"

namespace vexa::fir {

// Templates travel to the extractor and the matcher in buffers of this size; longer
// template entries are refused, never cut.
inline constexpr size_t kTemplateWorkBytes = 1024;

// Bytes of one grey image of a raw record.
inline size_t ImageBytes(const FIRRecord& record) { return size_t{record.imageWidth} * record.imageHeight; }

// The finger and template tables agree with the counts and every entry holds exactly one
// image of the record's size.
inline bool RawImagesFit(const FIRRecord& record) {
  if (!record.Consistent()) return false;
  for (const auto& entry : record.templates)
    if (entry.size() != ImageBytes(record)) return false;
  return true;
}

// Every template entry fits the work buffers.
inline bool TemplatesFitWorkBuffer(const FIRRecord& record) {
  for (const auto& entry : record.templates)
    if (entry.size() > kTemplateWorkBytes) return false;
  return true;
}

// An InputFIR of form 2 naming a handle variable.
inline InputFIR HandleInputFIR(FIRHandle* handle) {
  InputFIR input{};
  input.Form = VEXA_FIR_FORM_HANDLE;
  input.FIR.Handle = handle;
  return input;
}

// The forms that in-place resolution accepts.
inline bool IsResolvableForm(const InputFIR* input) {
  return input && (input->Form == VEXA_FIR_FORM_HANDLE || input->Form == VEXA_FIR_FORM_STRUCTURE ||
                   input->Form == VEXA_FIR_FORM_TEXT);
}

// Serialises the record in format 2 without encryption and parses the bytes back into
// `out`, as stored FIRs would come back (trailing template blocks are stripped).
inline std::uint32_t Reserialize(const FIRRecord& record, FIRRecord& out) {
  SerializedFIR bytes;
  if (const std::uint32_t code = SerializeRecord(record, VEXA_FIR_FORMAT_EXTENDED, false, bytes)) return code;
  return ParseFIR(bytes.format, bytes.header, bytes.data.data(), bytes.data.size(), out);
}

// Gives the record to the caller as a handle.
inline std::uint32_t HandOut(std::unique_ptr<FIRRecord> record, FIRHandle* out) {
  *out = ToHandle(record.release());
  return VEXA_OK;
}

}  // namespace vexa::fir
