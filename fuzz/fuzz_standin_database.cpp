// Feeds arbitrary bytes as a database file of the stand-in engine, into a database that
// already holds one template. The checksum at the end is set right first, so the
// fuzzer reaches the record checks; templates a file smuggles in are then searched with
// the first of them as the probe. A refused file must leave the held template alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fir/crc32.h"
#include "standin_database.h"

using namespace vexa::standin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> input(data, data + size);
  if (input.size() >= kFileHeaderSize + kFileTrailerSize) {
    const std::size_t body = input.size() - kFileTrailerSize;
    const std::uint32_t crc = vexa::fir::Crc32(input.data(), body);
    for (int b = 0; b < 4; ++b) input[body + b] = static_cast<std::uint8_t>(crc >> (8 * b));
  }
  StandinDatabase db;
  const std::uint32_t block[VEXA_PELLIX_ENGINE_PARAMETER_WORDS] = {4};
  db.Initialize(block, VEXA_PELLIX_ENGINE_INTERFACE_VERSION);
  const std::vector<std::uint8_t> held(kTemplateSize, 0);
  const PellixKey heldKey{VEXA_PELLIX_MAX_USER_ID, 10, 1, {0, 0}};
  db.Register(held.data(), &heldKey);

  const std::uint32_t code = db.LoadBytes(input.data(), input.size());
  if (code != VEXA_PELLIX_ENGINE_OK && (db.Count() != 1 || db.CheckKey(&heldKey) != VEXA_PELLIX_ENGINE_KEY_EXISTS))
    std::abort();
  if (code != VEXA_PELLIX_ENGINE_OK || db.Count() == 0 || db.Count() > 8) return 0;

  const std::uint8_t* probe = input.data() + kFileHeaderSize + 8;
  PellixCandidateEx list[4];
  db.SearchEx(probe, list, 4);
  return 0;
}
