// Feeds arbitrary bytes as an IndexSearch database file to the loader, into a database
// that already holds a record, and then searches the loaded records with the first of
// them as the probe, so that templates a file smuggles in reach the summary distance
// and the matcher. A refused file must leave the held record alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "algorithm/match/feature_matcher.h"
#include "identify/index_search_db.h"

using namespace vexa::identify;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  static const vexa::algorithm::CFeatureMatcher matcher;
  CIndexSearchDB db;
  db.Initialize(&matcher);

  std::vector<std::uint8_t> held(kStoredTemplateSize, 0);
  held[13] = 0;
  ExportTemplate sample{static_cast<std::uint32_t>(held.size()), held.data()};
  ExportFingerTemplates finger{sizeof(ExportFingerTemplates), 0, {0, 0, 0}, &sample};
  ExportData one{sizeof(ExportData), VEXA_RVX_PLAIN, 1, 0, 1, nullptr, &finger};
  db.AddFIR(&one, 0xFFFFFFFF, nullptr);

  const std::uint32_t code = db.LoadDBFromBytes(input.data(), input.size());
  if (code != 0 && db.Records().size() != 1) std::abort();
  if (db.Records().size() < 2 || db.Records().size() > 9) return 0;

  // The first loaded template as a probe of exactly its own length.
  std::vector<std::uint8_t> probe(db.Records()[1].Template.begin(), db.Records()[1].Template.end());
  sample = {static_cast<std::uint32_t>(probe.size()), probe.data()};
  IndexSearchKey key{};
  db.IdentifyData(&one, 5, &key, nullptr);
  db.IdentifyDataEx(&one, 1, &key, nullptr);
  return 0;
}
