// The FIR codec: a FIRRecord to a StandardFIR or ExtendedFIR with a serialised,
// checksummed and (on request) encrypted data block, and back.
//
// Serialised form of a FIR (the same on every platform): u32 Format, the header of
// that format (20 bytes, or 64 for format 2), the data block. The data block is
// encrypted with the cipher of the format when DataType has VEXA_FIR_DATA_ENCRYPTED.
// Data blocks handed to callers are allocated with std::malloc (FreeFIR releases them).
//
// The parser reads outside bytes: it takes their length and refuses any block whose
// lengths and counts do not add up exactly (11), an encrypted length that does not fit
// its cipher (12, or 4 for AES), an unsupported format (13) or version (14).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fir/fir_record.h"
#include "vexa/fir.h"

namespace vexa::fir {

inline constexpr std::uint32_t kFormatWordBytes = 4;

// Formats whose structure is a StandardFIR (1, 3, 4, 5, 6) or an ExtendedFIR (2).
constexpr bool IsStandardFormat(std::uint32_t format) { return format == 1 || (format >= 3 && format <= 6); }
constexpr bool IsExtendedFormat(std::uint32_t format) { return format == VEXA_FIR_FORMAT_EXTENDED; }
constexpr bool IsKnownFormat(std::uint32_t format) { return IsStandardFormat(format) || IsExtendedFormat(format); }
// Header bytes of a known format: 20, or 64 for format 2.
constexpr std::uint32_t HeaderBytes(std::uint32_t format) {
  return IsExtendedFormat(format) ? VEXA_EXTENDED_FIR_HEADER_LENGTH : VEXA_FIR_HEADER_LENGTH;
}

// A FIR in its serialised parts, owning its data block. For the standard formats only
// the first 20 header bytes count (the extension is zero).
struct SerializedFIR {
  std::uint32_t format = 0;
  ExtendedFIRHeader header{};
  std::vector<std::uint8_t> data;

  // u32 Format, HeaderBytes(format) header bytes, the data block.
  std::vector<std::uint8_t> Bytes() const;
};

// Appends the 20 or 64 header bytes (by format) in their little-endian layout.
void AppendHeader(std::vector<std::uint8_t>& out, const ExtendedFIRHeader& header, std::uint32_t format);

class ByteReader;
// Reads the 20 or 64 header bytes (by format); the reader fails when they are not there.
ExtendedFIRHeader ReadHeader(ByteReader& reader, std::uint32_t format);

// The checksum of a FIR: CRC-32 over the u32 format, the header bytes as they stand and
// the first `length` bytes of the plain data block (all but its checksum word).
std::uint32_t FIRChecksum(std::uint32_t format, const ExtendedFIRHeader& header, const std::uint8_t* block,
                          size_t length);

// Serialises the record in `format` (13 for an unknown format; 4 when the record's
// tables disagree with its counts).
std::uint32_t SerializeRecord(const FIRRecord& record, std::uint32_t format, bool encrypt, SerializedFIR& out);

// Parses a FIR given by its format, header and the `available` bytes of its data block
// (the header's DataLength must fit them). `out` is left empty on failure.
std::uint32_t ParseFIR(std::uint32_t format, const ExtendedFIRHeader& header, const std::uint8_t* data,
                       size_t available, FIRRecord& out);

// The contiguous form (u32 Format, header, data block) of `size` bytes: 13 for an
// unknown format, 11 when the bytes end before the header or the data block does.
std::uint32_t ParseFIRBytes(const std::uint8_t* bytes, size_t size, FIRRecord& out);

// The structure forms. `out` of RecordToStandardFIR / RecordToExtendedFIR receives a
// new data block that the caller releases with FreeFIR.
std::uint32_t RecordToStandardFIR(const FIRRecord& record, StandardFIR& out, std::uint32_t format, bool encrypt);
std::uint32_t RecordToExtendedFIR(const FIRRecord& record, ExtendedFIR& out, std::uint32_t format, bool encrypt);
// Null record or out: 2; by format into a StandardFIR or an ExtendedFIR; other formats 13.
std::uint32_t RecordToFIR(const FIRRecord* record, void* out, std::uint32_t format, bool encrypt);

std::uint32_t StandardFIRToRecord(const StandardFIR& fir, FIRRecord& out);
std::uint32_t ExtendedFIRToRecord(const ExtendedFIR& fir, FIRRecord& out);
// Null fir: 2; by its Format word; other formats 13. `out` is emptied first.
std::uint32_t FIRToRecord(const void* fir, FIRRecord& out);

// Releases a structure's data block by its Format word and zeroes the structure; 13 with
// nothing changed for other formats; a null pointer is 0.
std::uint32_t FreeFIR(void* fir);

}  // namespace vexa::fir
