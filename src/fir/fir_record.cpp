#include "fir/fir_record.h"

#include <cstring>

std::uint32_t VexaFIRRecord::SumTemplateBytes() const {
  std::uint64_t sum = 0;
  for (const auto& entry : templates) sum += 4 + entry.size();
  return static_cast<std::uint32_t>(sum);
}

bool VexaFIRRecord::operator==(const VexaFIRRecord& other) const {
  return std::memcmp(&header, &other.header, sizeof header) == 0 && randomId == other.randomId &&
         deviceKind == other.deviceKind && brightness == other.brightness && secondLevel == other.secondLevel &&
         thirdLevel == other.thirdLevel && imageWidth == other.imageWidth && imageHeight == other.imageHeight &&
         always12 == other.always12 && templateBytes == other.templateBytes && fingerCount == other.fingerCount &&
         reserved1 == other.reserved1 && samplesPerFinger == other.samplesPerFinger && reserved2 == other.reserved2 &&
         fingers == other.fingers && templates == other.templates && payload == other.payload &&
         checksum == other.checksum;
}

namespace vexa::fir {

void ClearFIRRecord(FIRRecord& record) { record = FIRRecord{}; }

void UpdateFIRDataLength(FIRRecord& record, std::uint32_t templateBytes) {
  record.templateBytes = templateBytes;
  record.header.DataLength = static_cast<std::uint32_t>(record.payload.size()) +
                             kFingerEntryBytes * record.fingerCount + kDataBlockFixedBytes + templateBytes;
  record.checksum = 0;
}

std::uint32_t CopyFIRRecord(const FIRRecord* src, FIRRecord& dst) {
  if (src == &dst) return VEXA_OK;
  ClearFIRRecord(dst);
  if (!src) return VEXA_ERROR_NULL_ARGUMENT;
  dst = *src;
  return VEXA_OK;
}

}  // namespace vexa::fir
