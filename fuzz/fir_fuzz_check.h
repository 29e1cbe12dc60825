// What every FIR fuzz target checks of a record the parser accepted: written again
// (format 3 keeps templates whole) and read back, it is the same record.
#pragma once

#include <cstdlib>

#include "fir/fir_codec.h"

namespace vexa::fuzz {

inline void CheckAcceptedRecord(const fir::FIRRecord& record) {
  if (record.header.HeaderLength != VEXA_EXTENDED_FIR_HEADER_LENGTH || !record.Consistent()) std::abort();
  for (const bool encrypt : {false, true}) {
    fir::SerializedFIR again;
    if (fir::SerializeRecord(record, 3, encrypt, again) != VEXA_OK) std::abort();
    if (again.header.DataLength < record.header.DataLength) std::abort();
    const auto bytes = again.Bytes();
    fir::FIRRecord back;
    if (fir::ParseFIRBytes(bytes.data(), bytes.size(), back) != VEXA_OK) std::abort();
    fir::FIRRecord expected = record;
    expected.header.Extension = FIRExtension{};
    expected.header.Extension.Length = VEXA_FIR_EXTENSION_LENGTH;
    expected.checksum = back.checksum;
    if (!(back == expected)) std::abort();
  }
}

}  // namespace vexa::fuzz
