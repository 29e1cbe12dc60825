// Contiguous FIR bytes (format word, header, data block), through the codec and the
// opaque import with the input's length.
#include <cstdlib>

#include "fir/fir_codec.h"
#include "fir/fir_engine.h"
#include "fir/fir_text.h"
#include "fir_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  vexa::fir::FIRRecord record;
  const std::uint32_t code = vexa::fir::ParseFIRBytes(data, size, record);
  if (code == VEXA_OK) vexa::fuzz::CheckAcceptedRecord(record);
  if (size == 0) return 0;
  FIRHandle handle = nullptr;
  if (vexa::fir::ImportBioAPIOpaqueToFIRHandle(data, &handle, size) != code) std::abort();
  if ((handle != nullptr) != (code == VEXA_OK)) std::abort();
  if (handle && !(*handle == record)) std::abort();
  vexa::fir::CFIREngine::FreeFIRHandle(handle);
  return 0;
}
