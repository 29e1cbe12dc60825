/*
 * Gives callers one view of a sample whichever of the two layouts holds it. GetSample and
 * FingerIdAt trust their indices, so callers keep them below the data's counts and run
 * SamplesPresent first.
 */
#include "identify/export_samples.h"

#include <cstring>

namespace vexa::identify {

bool GetSample(const ExportData& data, std::size_t finger, std::size_t sample, SampleBytes* out) noexcept {
  if (data.Lists != nullptr) {
    const ExportFingerTemplates& entry = data.Lists[finger];
    if (entry.Templates == nullptr) return false;
    const ExportTemplate& t = entry.Templates[sample];
    // A null pointer with length 0 passes as an empty sample, which CopyInto turns into all zeros.
    if (t.Data == nullptr && t.Length != 0) return false;
    *out = {entry.FingerId, t.Data, t.Length};
    return true;
  }
  if (data.Slots == nullptr) return false;
  const ExportFingerSlots& entry = data.Slots[finger];
  if (entry.Slots == nullptr) return false;
  *out = {entry.FingerId, entry.Slots[sample].Template, VEXA_EXPORT_SLOT_TEMPLATE_BYTES};
  return true;
}

std::uint8_t FingerIdAt(const ExportData& data, std::size_t finger) noexcept {
  return data.Lists != nullptr ? data.Lists[finger].FingerId : data.Slots[finger].FingerId;
}

bool SamplesPresent(const ExportData& data) noexcept {
  // Without fingers, both layouts may be null.
  if (data.FingerCount != 0 && data.Lists == nullptr && data.Slots == nullptr) return false;
  SampleBytes ignored;
  for (std::size_t f = 0; f < data.FingerCount; ++f)
    for (std::size_t s = 0; s < data.SamplesPerFinger; ++s)
      if (!GetSample(data, f, s, &ignored)) return false;
  return true;
}

// With a capacity of 400, a 300-byte sample is followed by 100 zero bytes and a 500-byte one loses
// its last 100.
void CopyInto(std::uint8_t* dst, std::size_t capacity, const SampleBytes& sample) noexcept {
  std::memset(dst, 0, capacity);
  if (sample.Data != nullptr) std::memcpy(dst, sample.Data, sample.Length < capacity ? sample.Length : capacity);
}

}  // namespace vexa::identify
