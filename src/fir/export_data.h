// Export data: the templates of a processed FIR, finger by finger and sample by sample,
// in one device-family template type, each both in a fixed 404-byte slot and in a list
// entry of its own length. The record and everything it points to belong to the library
// until FreeExportData.
#pragma once

#include <cstdint>

#include "vexa/conversion.h"
#include "vexa/fir.h"

namespace vexa::fir {

// Fills *out from the FIR. 2 for a null input or output; the code of resolving the
// InputFIR; 10 when the FIR holds no processed templates (out then holds only its
// Length). 4 when a template could not be converted: the others still are, and the
// record is handed out with that template's entry empty and its slot zero.
std::uint32_t VexaBSPToRvx(const InputFIR* input, ExportData* out, std::uint32_t type);

// Releases what the record points to and zeroes it. Null: nothing. Always 0.
std::uint32_t FreeExportData(ExportData* data);

}  // namespace vexa::fir
