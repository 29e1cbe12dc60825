/*
 * Converts stored records to the bytes of a database file and back, on memory buffers only and
 * with no state kept between calls. Encoding lays the records out at a fixed size behind the
 * header. Parsing walks the same layout and sends each version-2 template through a reduction, so
 * callers receive 400-byte templates whichever version was read.
 */
#include "identify/index_search_file.h"

#include <algorithm>
#include <cstring>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/template_utilities.h"
#include "vexa/result.h"

namespace vexa::identify {
namespace {

using algorithm::kFlagSummaryBlock;
using algorithm::kMinutiaSize;
using algorithm::kOffsetCount;
using algorithm::kOffsetFlags;
using algorithm::kTemplateHeaderSize;
using algorithm::ReadU32;
using algorithm::WriteU32;

// Uses only the count byte, at most 255, so the product cannot overflow.
std::size_t MinutiaeBytes(const std::uint8_t* templ) noexcept {
  return kTemplateHeaderSize + kMinutiaSize * templ[kOffsetCount];
}

// A version-2 template reduced into the 400 bytes of a record; false when it is unusable.
bool ReduceVersion2Template(const std::uint8_t* source, std::uint8_t* out) noexcept {
  // The source is the caller's read-only file image, so the stripping and reducing below work on a
  // copy.
  std::array<std::uint8_t, kVersion2TemplateSize> work;
  std::memcpy(work.data(), source, work.size());
  std::uint32_t length = 0;
  if (algorithm::StripTrailingBlock(work.data(), work.size(), &length) == algorithm::kTrailingBlockUnusable)
    return false;
  if (MinutiaeBytes(work.data()) > kStoredTemplateSize && algorithm::ReduceTemplate(work.data(), work.size()) != 0)
    return false;
  const std::size_t kept = MinutiaeBytes(work.data());
  if (kept > kStoredTemplateSize) return false;
  // Bytes of out behind the minutiae keep their value, which is zero for the fresh record the
  // parse passes in.
  std::memcpy(out, work.data(), kept);
  // The copy ends with the minutiae, so a flag left set would announce a block that is not there.
  out[kOffsetFlags] = static_cast<std::uint8_t>(out[kOffsetFlags] & ~kFlagSummaryBlock);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeIndexSearchFile(const std::vector<StoredRecord>& records) {
  // The zero fill supplies the two reserved bytes of each key. Two records take 8 + 2 * 408 = 824
  // bytes.
  std::vector<std::uint8_t> bytes(kFileHeaderSize + records.size() * kVersion1RecordSize, 0);
  WriteU32(bytes.data(), kFileVersion1);
  WriteU32(bytes.data() + 4, static_cast<std::uint32_t>(records.size()));
  std::uint8_t* p = bytes.data() + kFileHeaderSize;
  for (const StoredRecord& r : records) {
    WriteU32(p, r.UserId);
    p[4] = r.FingerId;
    p[5] = r.SampleNumber;
    std::memcpy(p + kRecordKeySize, r.Template.data(), kStoredTemplateSize);
    p += kVersion1RecordSize;
  }
  return bytes;
}

std::size_t ExpectedFileSize(std::uint32_t version, std::int32_t count) noexcept {
  const std::size_t recordSize = version == kFileVersion1   ? kVersion1RecordSize
                                 : version == kFileVersion2 ? kVersion2RecordSize
                                                            : 0;
  if (recordSize == 0) return 0;
  if (count < 1) return kFileHeaderSize;
  return kFileHeaderSize + static_cast<std::size_t>(count) * recordSize;
}

std::uint32_t ParseIndexSearchFile(const std::uint8_t* data, std::size_t size, std::vector<StoredRecord>* out) {
  out->clear();
  if (data == nullptr || size < 4) return VEXA_ERROR_INDEX_FILE_READ;
  const std::uint32_t version = ReadU32(data);
  // Tested before the header length, so four bytes of an unknown version give the version error,
  // not a read error.
  if (version != kFileVersion1 && version != kFileVersion2) return VEXA_ERROR_INDEX_FILE_VERSION;
  if (size < kFileHeaderSize) return VEXA_ERROR_INDEX_FILE_READ;
  // A count of 0xFFFFFFFF reads as -1 and becomes 0, which gives VEXA_OK and no records.
  const auto count = static_cast<std::size_t>(std::max<std::int32_t>(static_cast<std::int32_t>(ReadU32(data + 4)), 0));
  const std::size_t templateSize = version == kFileVersion1 ? kStoredTemplateSize : kVersion2TemplateSize;
  const std::size_t recordSize = kRecordKeySize + templateSize;
  // Room only for the records the bytes can hold, whatever the count says.
  const std::size_t present = (size - kFileHeaderSize) / recordSize;
  out->reserve(std::min(count, present));
  const std::uint8_t* p = data + kFileHeaderSize;
  for (std::size_t i = 0; i < count; ++i, p += recordSize) {
    // With a count of 5 and bytes for 3 records, three are read and the round with i = 3 ends
    // here.
    if (i == present) return VEXA_ERROR_INDEX_FILE_READ;
    StoredRecord r;
    r.UserId = ReadU32(p);
    r.FingerId = p[4];
    r.SampleNumber = p[5];
    const std::uint8_t* templ = p + kRecordKeySize;
    if (MinutiaeBytes(templ) > templateSize) return VEXA_ERROR_INDEX_FILE_READ;
    if (version == kFileVersion1) {
      std::memcpy(r.Template.data(), templ, kStoredTemplateSize);
    } else if (!ReduceVersion2Template(templ, r.Template.data())) {
      return VEXA_ERROR_INDEX_FILE_READ;
    }
    out->push_back(r);
  }
  return VEXA_OK;
}

}  // namespace vexa::identify
