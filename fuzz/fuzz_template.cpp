// Feeds arbitrary bytes as a MinutiaeTemplate (and as a compact template) to every
// operation that reads one: parse, check, reduce and normalise, the compact form,
// scaling, truncation, the trailing-block strip and the record writers. Each buffer is
// exactly as long as the input, so any access past it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "algorithm/templates/compact_template.h"
#include "algorithm/templates/minutiae_template.h"
#include "algorithm/templates/standard_records.h"
#include "algorithm/templates/template_utilities.h"

using namespace vexa::algorithm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);

  TemplateHeaderRecord header;
  std::vector<MinutiaCandidate> list(kMaxMinutiaCandidates);
  ParseTemplate(&header, list.data(), list.size(), input.data(), input.size());
  CheckMinutiaeTemplate(input.size(), input.data());

  std::vector<std::uint8_t> work = input;
  ReduceTemplate(work.data(), work.size());
  work = input;
  NormalizeTemplate(work.data(), work.size());

  std::vector<std::uint8_t> out(1024, 0);
  std::uint32_t length = 0;
  ConvertCompactTemplate(input.data(), input.size(), out.data(), kCompactTemplateSize, &length, kCompactModeEncode);
  ConvertCompactTemplate(input.data(), input.size(), out.data(), out.size(), &length, kCompactModeDecode);
  ScaleTemplateResolution(input.data(), input.size(), out.data(), out.size(), 500, 333);

  std::vector<std::uint8_t> small(size > 0 ? data[0] % 64 * 16 : 0, 0);
  TruncateTemplate(small.data(), input.data(), input.size(), static_cast<std::int32_t>(small.size()));
  work = input;
  RemoveTrailingBlock(work.data(), work.size(), &length);
  TemplateRidgeValue(input.data(), input.size());

  for (RecordStandard s : {RecordStandard::Iso, RecordStandard::Ansi}) {
    const std::int32_t need = StandardRecordSize(s, input.data(), input.size(), nullptr, 0, 400);
    std::vector<std::uint8_t> record(need > 0 ? static_cast<std::size_t>(need) : 1, 0);
    WriteStandardRecord(s, 0, 1, 0, 0, 0, 0, input.data(), input.size(), nullptr, 0, record.data(), record.size(), 400);
  }
  return 0;
}
