// The in-memory FIR behind a FIRHandle, and the record functions every FIR operation
// uses: clearing, deep copying and recomputing the data length.
//
// A FIRHandle is the address of a heap FIRRecord. The record owns its finger table, its
// template entries and its payload (RAII: destroying or clearing it releases them).
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "vexa/fir.h"

namespace vexa::fir {

struct FingerEntry {
  std::uint8_t fingerId = 0;
  // Distance from the first template entry to this finger's first entry (written by
  // every producer, read by nobody).
  std::uint32_t offset = 0;

  bool operator==(const FingerEntry&) const = default;
};

// The bytes of one template entry: a grey image (raw FIRs) or a minutiae template.
using TemplateBytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kAlways12 = 12;
// Fixed bytes of a plain data block: 24 of header fields, the payload length and the checksum.
inline constexpr std::uint32_t kDataBlockFixedBytes = 32;
inline constexpr std::uint32_t kFingerEntryBytes = 8;

// The longest plain data block a FIR may have: every format's cipher takes it, and its
// cipher text still fits the header's 32-bit DataLength. The operations that make FIRs
// refuse a longer one before copying anything, since it could never be written out.
inline constexpr std::uint64_t kMaxDataBlockBytes = std::numeric_limits<std::int32_t>::max() - 64;

// The plain data block's length of a record of these parts, summed without wrapping.
inline constexpr std::uint64_t DataBlockBytes(std::uint64_t payloadBytes, std::uint64_t fingerCount,
                                              std::uint64_t templateBytes) {
  return payloadBytes + kFingerEntryBytes * fingerCount + kDataBlockFixedBytes + templateBytes;
}

}  // namespace vexa::fir

// Declared by the public header as an opaque type; the handle is its address.
struct VexaFIRRecord {
  // HeaderLength 64, DataLength of the plain block, Version, DataType (never with the
  // encrypted bit), Purpose, Quality, Reserved, and the extension (Length 44).
  ExtendedFIRHeader header{};
  std::uint32_t randomId = 0;
  std::uint8_t deviceKind = 0;
  std::uint8_t brightness = 0;
  std::uint8_t secondLevel = 0;
  std::uint8_t thirdLevel = 0;
  std::uint16_t imageWidth = 0;
  std::uint16_t imageHeight = 0;
  std::uint32_t always12 = 0;
  // Sum of 4 + length over the template entries, as last computed or read.
  std::uint32_t templateBytes = 0;
  std::uint8_t fingerCount = 0;
  std::uint8_t reserved1 = 0;
  std::uint8_t samplesPerFinger = 0;
  std::uint8_t reserved2 = 0;
  std::vector<vexa::fir::FingerEntry> fingers;      // fingerCount entries
  std::vector<vexa::fir::TemplateBytes> templates;  // fingerCount x samplesPerFinger, finger-major
  std::vector<std::uint8_t> payload;
  // The checksum read with the FIR; 0 once the data length is recomputed.
  std::uint32_t checksum = 0;

  // The entry of sample `sample` of finger `finger` (finger-major).
  vexa::fir::TemplateBytes& Template(size_t finger, size_t sample) {
    return templates[finger * samplesPerFinger + sample];
  }
  const vexa::fir::TemplateBytes& Template(size_t finger, size_t sample) const {
    return templates[finger * samplesPerFinger + sample];
  }

  // The tables agree with the counts.
  bool Consistent() const {
    return fingers.size() == fingerCount && templates.size() == size_t{fingerCount} * samplesPerFinger;
  }

  // Sum of 4 + length over the template entries as they stand.
  std::uint32_t SumTemplateBytes() const;

  bool operator==(const VexaFIRRecord&) const;
};

namespace vexa::fir {

using FIRRecord = ::VexaFIRRecord;

// Releases the tables and the payload and zeroes every field (the record stays).
void ClearFIRRecord(FIRRecord& record);

// TemplateBytes := templateBytes; DataLength := PayloadLength + 8 x FingerCount + 32 +
// templateBytes; Checksum := 0.
void UpdateFIRDataLength(FIRRecord& record, std::uint32_t templateBytes);

// Deep copy: dst becomes an independent copy of src. A null src gives 2 with dst empty.
std::uint32_t CopyFIRRecord(const FIRRecord* src, FIRRecord& dst);

inline FIRRecord* ToRecord(FIRHandle handle) { return handle; }
inline FIRHandle ToHandle(FIRRecord* record) { return record; }

}  // namespace vexa::fir
