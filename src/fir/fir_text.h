// Text FIRs (ANSI or UTF-16) and contiguous FIR bytes: both carry u32 Format, the header
// of that format and the encrypted data block; the text is their encoding by
// CTextBaseEnDe (text_codec.h). Texts handed to callers are allocated with std::malloc
// (FreeTextFIR releases them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fir/fir_record.h"
#include "vexa/fir.h"

namespace vexa::fir {

// Writes the record serialised (encrypted) in `format` as text: 2 for a null record or
// out, 13 for an unknown format.
std::uint32_t GetExtendedTextFIRFromHandle(const FIRRecord* record, TextFIR* out, std::uint32_t isWideChar,
                                           std::uint32_t format);
std::uint32_t GetTextFIRFromHandle(const FIRRecord* record, TextFIR* out, std::uint32_t isWideChar);

// The bytes a text FIR decodes to (the caller's text is read up to its NUL); 2 for a
// null text FIR or text pointer.
std::uint32_t DecodeTextFIR(const TextFIR* text, std::vector<std::uint8_t>& bytes);

// A text FIR parsed into `out`: 2, 13 and the codec's codes; decoded bytes that end
// before the header or the data block they announce are refused with 11.
std::uint32_t TextFIRToRecord(const TextFIR* text, FIRRecord& out);

// Contiguous FIR bytes to a new handle. `byteCount` is the number of bytes readable at
// `bytes`; 0 means the caller vouches for a whole FIR, and the bytes are read up to
// 4 + header + the header's DataLength. *out is null on failure.
std::uint32_t ImportBioAPIOpaqueToFIRHandle(const std::uint8_t* bytes, FIRHandle* out, size_t byteCount);

// Releases a text FIR's text and zeroes it; a null pointer is 0.
std::uint32_t FreeTextFIR(TextFIR* text);

}  // namespace vexa::fir
