// Finger minutiae records of ISO/IEC 19794-2:2005 and ANSI INCITS 378-2004: writing a
// MinutiaeTemplate as a view of a record, reading a view back, and the size and view
// queries a caller needs before it allocates.
//
// Both records are big-endian: a header (24 bytes ISO, 26 ANSI) and the finger views
// one after another. Each view carries its minutiae (6 bytes each) and an extended-data
// block in which this library keeps its own template header bytes and summary block,
// so that a template survives the round trip whole. The area of this library is marked
// by the low byte of kProductOwnerCode.
//
// Readers take the length of the buffer that holds the record and refuse (-4) a record
// that is not "FMR" version " 20", whose length field claims more than the buffer holds
// (or less than its header), that uses the ANSI long-length form, whose views or blocks
// run past the record, or that carries an ANSI angle above 179. Every operation keeps
// no state; any number may run at once on different buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::algorithm {

// CBEFF product owner written into ANSI headers; its low byte marks this library's
// extended-data area in both records.
inline constexpr std::uint16_t kProductOwnerCode = 0x00A5;

inline constexpr std::size_t kIsoHeaderSize = 24;
inline constexpr std::size_t kAnsiHeaderSize = 26;

// Results.
inline constexpr std::int32_t kRecordOk = 0;
inline constexpr std::int32_t kRecordMalformed = -4;       // bad argument or malformed record
inline constexpr std::int32_t kRecordMinutiaOutside = -5;  // a minutia outside the image

enum class RecordStandard { Iso, Ansi };

// Writes `templ` (templSize bytes) as a new one-view record, or, when `existing`
// (existingSize bytes) is given, as a copy of that record with one view appended.
// `templateSize` selects the minutiae limit (256: 62, 600: 128, else 80); a template
// holding more loses its last minutiae. Width or height 0 takes twice the template's
// half extents for both. Returns 0, or -4 writing nothing when an argument is bad, the
// existing record is malformed, a new ANSI record gets a view number other than 0, a
// minutia cannot be placed in the 14-bit record coordinates, the ANSI length would
// pass 65535, or `out` (outSize bytes) is too short (see the size queries).
std::int32_t WriteStandardRecord(RecordStandard standard, std::uint8_t quality, std::uint8_t fingerPosition,
                                 std::uint8_t viewNumber, std::uint8_t impressionType, std::uint16_t height,
                                 std::uint16_t width, const std::uint8_t* templ, std::size_t templSize,
                                 const std::uint8_t* existing, std::size_t existingSize, std::uint8_t* out,
                                 std::size_t outSize, std::int32_t templateSize) noexcept;

// By mode: view -1 and finger -1: the number of views; finger -1: the number of
// distinct finger positions 0..10 that occur; view -1: the number of views of that
// finger position; otherwise converts the view-th view of that finger position into a
// template in `out` (outSize bytes, zeroed by the caller) and returns 0, -4 or -5.
// A failed check of this library's extended-data area returns -4 after the template
// has been written.
std::int32_t ReadStandardRecord(RecordStandard standard, std::int32_t view, std::int32_t finger,
                                const std::uint8_t* record, std::size_t recordSize, std::uint8_t* out,
                                std::size_t outSize, std::int32_t templateSize) noexcept;

// Length of the record the writer would produce; -4 for a null template; 0 when the
// existing record is bad.
std::int32_t StandardRecordSize(RecordStandard standard, const std::uint8_t* templ, std::size_t templSize,
                                const std::uint8_t* existing, std::size_t existingSize,
                                std::int32_t templateSize) noexcept;

// Length of the template the reader would produce for a view; 0 when the arguments or
// the record are bad or the view is missing; -4 when a view carries a finger position
// above 15.
std::int32_t StandardViewTemplateSize(RecordStandard standard, std::int32_t view, std::int32_t finger,
                                      const std::uint8_t* record, std::size_t recordSize,
                                      std::int32_t templateSize) noexcept;

// Adapters with the template size fixed at 400 (limit 80), for the device-family
// template conversions: the number of views, the number of views of a finger position
// (view -1) or the check of one view, the number of finger positions, the template
// size of a view, the size of a new one-view record, a new one-view record (view
// number 0), and the template of a view.
std::int32_t CountRecordViews(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize) noexcept;
std::int32_t CountFingerViews(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize,
                              std::int32_t finger, std::int32_t view) noexcept;
std::int32_t CountRecordFingers(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize) noexcept;
std::int32_t ViewTemplateSize(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize,
                              std::int32_t finger, std::int32_t view) noexcept;
std::int32_t RecordSizeOf(RecordStandard standard, const std::uint8_t* templ, std::size_t templSize) noexcept;
std::int32_t TemplateToRecord(RecordStandard standard, std::uint8_t quality, std::uint8_t fingerPosition,
                              std::uint8_t impressionType, std::uint16_t height, std::uint16_t width,
                              const std::uint8_t* templ, std::size_t templSize, std::uint8_t* out,
                              std::size_t outSize) noexcept;
std::int32_t RecordToTemplate(RecordStandard standard, const std::uint8_t* record, std::size_t recordSize,
                              std::int32_t finger, std::int32_t view, std::uint8_t* out, std::size_t outSize) noexcept;

// The adapters of each standard by name, as the RVX conversion's tables of operations
// hold them.
inline std::int32_t IsoGetViewCount(const std::uint8_t* record, std::size_t recordSize) noexcept {
  return CountRecordViews(RecordStandard::Iso, record, recordSize);
}
inline std::int32_t IsoGetFingerViewCount(const std::uint8_t* record, std::size_t recordSize, std::int32_t finger,
                                          std::int32_t view) noexcept {
  return CountFingerViews(RecordStandard::Iso, record, recordSize, finger, view);
}
inline std::int32_t IsoGetTemplateSize(const std::uint8_t* record, std::size_t recordSize, std::int32_t finger,
                                       std::int32_t view) noexcept {
  return ViewTemplateSize(RecordStandard::Iso, record, recordSize, finger, view);
}
inline std::int32_t IsoGetRecordSize(const std::uint8_t* templ, std::size_t templSize) noexcept {
  return RecordSizeOf(RecordStandard::Iso, templ, templSize);
}
inline std::int32_t TemplateToIso(std::uint8_t quality, std::uint8_t fingerPosition, std::uint8_t impressionType,
                                  std::uint16_t height, std::uint16_t width, const std::uint8_t* templ,
                                  std::size_t templSize, std::uint8_t* out, std::size_t outSize) noexcept {
  return TemplateToRecord(RecordStandard::Iso, quality, fingerPosition, impressionType, height, width, templ, templSize,
                          out, outSize);
}
inline std::int32_t IsoToTemplate(const std::uint8_t* record, std::size_t recordSize, std::int32_t finger,
                                  std::int32_t view, std::uint8_t* out, std::size_t outSize) noexcept {
  return RecordToTemplate(RecordStandard::Iso, record, recordSize, finger, view, out, outSize);
}
inline std::int32_t AnsiGetViewCount(const std::uint8_t* record, std::size_t recordSize) noexcept {
  return CountRecordViews(RecordStandard::Ansi, record, recordSize);
}
inline std::int32_t AnsiGetFingerViewCount(const std::uint8_t* record, std::size_t recordSize, std::int32_t finger,
                                           std::int32_t view) noexcept {
  return CountFingerViews(RecordStandard::Ansi, record, recordSize, finger, view);
}
inline std::int32_t AnsiGetTemplateSize(const std::uint8_t* record, std::size_t recordSize, std::int32_t finger,
                                        std::int32_t view) noexcept {
  return ViewTemplateSize(RecordStandard::Ansi, record, recordSize, finger, view);
}
inline std::int32_t AnsiGetRecordSize(const std::uint8_t* templ, std::size_t templSize) noexcept {
  return RecordSizeOf(RecordStandard::Ansi, templ, templSize);
}
inline std::int32_t TemplateToAnsi(std::uint8_t quality, std::uint8_t fingerPosition, std::uint8_t impressionType,
                                   std::uint16_t height, std::uint16_t width, const std::uint8_t* templ,
                                   std::size_t templSize, std::uint8_t* out, std::size_t outSize) noexcept {
  return TemplateToRecord(RecordStandard::Ansi, quality, fingerPosition, impressionType, height, width, templ,
                          templSize, out, outSize);
}
inline std::int32_t AnsiToTemplate(const std::uint8_t* record, std::size_t recordSize, std::int32_t finger,
                                   std::int32_t view, std::uint8_t* out, std::size_t outSize) noexcept {
  return RecordToTemplate(RecordStandard::Ansi, record, recordSize, finger, view, out, outSize);
}

}  // namespace vexa::algorithm
