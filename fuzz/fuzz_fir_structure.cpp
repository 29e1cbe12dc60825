// FIR structures as a caller hands them in: format word, header, and a data block of
// the header's DataLength (the rest of the input).
#include <cstring>
#include <vector>

#include "fir/fir_codec.h"
#include "fir_fuzz_check.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  vexa::fuzz::FuzzInput in(data, size);
  const std::uint32_t format = in.Take(1) % 8;  // 0 and 7 stand for the unknown formats
  ExtendedFIR extended{};
  std::uint8_t header[sizeof extended.Header] = {};
  const size_t headerBytes = format == VEXA_FIR_FORMAT_EXTENDED ? 64 : 20;
  for (size_t i = 0; i < headerBytes; ++i) header[i] = static_cast<std::uint8_t>(in.Take(1));
  std::memcpy(&extended.Header, header, sizeof header);
  // The structure's block is as long as its header says.
  std::vector<std::uint8_t> block(in.Rest(), in.Rest() + in.RestSize());
  extended.Header.DataLength = static_cast<std::uint32_t>(block.size());

  vexa::fir::FIRRecord record;
  std::uint32_t code;
  if (format == VEXA_FIR_FORMAT_EXTENDED) {
    extended.Format = format;
    extended.Data = block.data();
    code = vexa::fir::FIRToRecord(&extended, record);
  } else {
    StandardFIR standard{};
    standard.Format = format;
    std::memcpy(&standard.Header, &extended.Header, sizeof standard.Header);
    standard.Data = block.data();
    code = vexa::fir::FIRToRecord(&standard, record);
  }
  if (code == VEXA_OK) vexa::fuzz::CheckAcceptedRecord(record);
  return 0;
}
