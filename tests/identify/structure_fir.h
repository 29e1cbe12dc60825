// A processed FIR in its structure form, as a C caller holds one, for the tests that
// reach the identification exports through the shared library.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fir/fir_codec.h"
#include "fir/fir_record.h"
#include "identify/identify_fixtures.h"
#include "vexa/vexa.h"

namespace vexa::test {

// A processed FIR of one finger in format 1, encrypted, as a caller would hold it.
class StructureFIR {
 public:
  explicit StructureFIR(const std::vector<Bytes>& samples, std::uint8_t fingerId = 2) {
    fir::FIRRecord record;
    record.header.HeaderLength = VEXA_EXTENDED_FIR_HEADER_LENGTH;
    record.header.Version = VEXA_FIR_HEADER_VERSION;
    record.header.DataType = VEXA_FIR_DATA_PROCESSED;
    record.header.Purpose = 3;
    record.header.Quality = 100;
    record.header.Extension.Length = sizeof(FIRExtension);
    record.always12 = fir::kAlways12;
    record.fingerCount = 1;
    record.reserved1 = 1;
    record.samplesPerFinger = static_cast<std::uint8_t>(samples.size());
    record.fingers.push_back({fingerId, 0});
    for (const Bytes& s : samples) record.templates.push_back(s);
    fir::UpdateFIRDataLength(record, record.SumTemplateBytes());
    EXPECT_EQ(fir::RecordToStandardFIR(record, fir_, VEXA_FIR_FORMAT_STANDARD, true), 0u);
    input_.Form = VEXA_FIR_FORM_STRUCTURE;
    input_.FIR.Standard = &fir_;
  }
  ~StructureFIR() { fir::FreeFIR(&fir_); }
  StructureFIR(const StructureFIR&) = delete;
  StructureFIR& operator=(const StructureFIR&) = delete;
  const InputFIR* get() const { return &input_; }

 private:
  StandardFIR fir_{};
  InputFIR input_{};
};

}  // namespace vexa::test
