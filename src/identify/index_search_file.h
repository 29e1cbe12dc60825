// The IndexSearch database file: encoding of the records into the file's bytes and the
// checked parse of a whole file. Both work on byte buffers; the database does the file
// access and the replacing of records.
//
// Layout (little-endian, no padding): u32 version (1 or 2), u32 record count (read as
// signed; below 1 means no records), then the records back to back. A version-1 record
// is 408 bytes: u32 user id, u8 finger id, u8 sample number, 2 reserved bytes (written
// as 0, ignored when read), 400 template bytes. A version-2 record has 1024 template
// bytes instead (1032 in all). Only version 1 is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::identify {

inline constexpr std::uint32_t kFileVersion1 = 1;
inline constexpr std::uint32_t kFileVersion2 = 2;
inline constexpr std::size_t kFileHeaderSize = 8;
inline constexpr std::size_t kRecordKeySize = 8;
inline constexpr std::size_t kStoredTemplateSize = 400;
inline constexpr std::size_t kVersion2TemplateSize = 1024;
inline constexpr std::size_t kVersion1RecordSize = kRecordKeySize + kStoredTemplateSize;
inline constexpr std::size_t kVersion2RecordSize = kRecordKeySize + kVersion2TemplateSize;

// One stored template under its key.
struct StoredRecord {
  std::uint32_t UserId = 0;
  std::uint8_t FingerId = 0;
  std::uint8_t SampleNumber = 0;
  std::array<std::uint8_t, kStoredTemplateSize> Template{};
};

// The key as one number, for hashing and comparing: user id, finger id, sample number.
inline std::uint64_t PackKey(std::uint32_t userId, std::uint8_t fingerId, std::uint8_t sampleNumber) noexcept {
  return (static_cast<std::uint64_t>(userId) << 16) | (static_cast<std::uint64_t>(fingerId) << 8) | sampleNumber;
}
inline std::uint64_t PackKey(const StoredRecord& r) noexcept { return PackKey(r.UserId, r.FingerId, r.SampleNumber); }

// The version-1 bytes of the records, in the order given.
std::vector<std::uint8_t> EncodeIndexSearchFile(const std::vector<StoredRecord>& records);

// Number of bytes a file of this header needs in all: 0 for an unknown version, the
// header size for a count below 1.
std::size_t ExpectedFileSize(std::uint32_t version, std::int32_t count) noexcept;

// Parses a whole file image into *out, which afterwards holds the records read before
// the first fault. Returns VEXA_OK; VEXA_ERROR_INDEX_FILE_READ when the bytes end before
// the header or before the count's last record, or a template's minutia count does not
// fit its record; VEXA_ERROR_INDEX_FILE_VERSION for a version other than 1 and 2. Version-2 templates are reduced to
// 400 bytes: an input-only trailing block is stripped, a template of more than 92 minutiae is reduced to the 80 nearest
// the centre, and the summary block is dropped (the database computes it again). Keys are not checked for duplicates
// here; bytes beyond the count's last record are ignored.
std::uint32_t ParseIndexSearchFile(const std::uint8_t* data, std::size_t size, std::vector<StoredRecord>* out);

}  // namespace vexa::identify
