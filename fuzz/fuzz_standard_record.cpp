// Feeds arbitrary bytes to the ISO / ANSI record reader, its queries and, with a
// template read from them, the writers (new records and appends). The first byte picks
// the standard and the template size; the record buffer is exactly as long as the
// rest, so any read past it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/standard_records.h"

using namespace vexa::algorithm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const RecordStandard standard = (data[0] & 1) ? RecordStandard::Ansi : RecordStandard::Iso;
  static constexpr std::int32_t kSizes[] = {400, 600, 256, 1024};
  const std::int32_t templateSize = kSizes[(data[0] >> 1) & 3];
  const std::vector<std::uint8_t> record(data + 1, data + size);

  const std::int32_t views = ReadStandardRecord(standard, -1, -1, record.data(), record.size(), nullptr, 0, 400);
  ReadStandardRecord(standard, 0, -1, record.data(), record.size(), nullptr, 0, 400);
  for (std::int32_t finger = 0; finger <= 10; ++finger) {
    const std::int32_t perFinger =
        ReadStandardRecord(standard, -1, finger, record.data(), record.size(), nullptr, 0, templateSize);
    for (std::int32_t view = 0; view < perFinger && view < 4; ++view) {
      const std::int32_t need =
          StandardViewTemplateSize(standard, view, finger, record.data(), record.size(), templateSize);
      // Read into a buffer of exactly the announced size; the reader must stay inside.
      std::vector<std::uint8_t> templ(need > 0 ? static_cast<std::size_t>(need) : 32, 0);
      const std::int32_t r = ReadStandardRecord(standard, view, finger, record.data(), record.size(), templ.data(),
                                                templ.size(), templateSize);
      if (r != 0) continue;
      CheckMinutiaeTemplate(templ.size(), templ.data());
      for (RecordStandard out : {RecordStandard::Iso, RecordStandard::Ansi}) {
        const bool append = out == standard && views > 0;
        const std::uint8_t* existing = append ? record.data() : nullptr;
        const std::size_t existingSize = append ? record.size() : 0;
        const std::int32_t length =
            StandardRecordSize(out, templ.data(), templ.size(), existing, existingSize, templateSize);
        if (length <= 0) continue;
        std::vector<std::uint8_t> written(static_cast<std::size_t>(length), 0);
        if (WriteStandardRecord(out, 50, static_cast<std::uint8_t>(finger), 0, 0, 0, 0, templ.data(), templ.size(),
                                existing, existingSize, written.data(), written.size(), templateSize) != 0)
          continue;
        std::vector<std::uint8_t> back(1024, 0);
        ReadStandardRecord(out, view, finger, written.data(), written.size(), back.data(), back.size(), templateSize);
      }
    }
  }
  return 0;
}
