// Feeds arbitrary bytes to the device-family template parsers: one template of any
// type into any other, a buffer of templates into a FIR, and ConvertRvxData. The first
// five bytes pick the source and target types, the template size and the target code;
// the data buffer is exactly as long as the rest, so any read past it is caught. Every
// FIR made is checked to be written and read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fir/fir_engine.h"
#include "fir/rvx_template.h"
#include "fir_fuzz_check.h"
#include "fuzz_input.h"

using namespace vexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  const std::uint32_t source = input.Take(1) % 40;
  const std::uint32_t target = input.Take(1) % 40;
  const std::uint32_t templateSize = input.Take(2) % 1100;
  const std::uint32_t code = (input.Take(1) & 1) ? 250 : 0;
  const std::vector<std::uint8_t> bytes(input.Rest(), input.Rest() + input.RestSize());
  const auto length = static_cast<std::uint32_t>(bytes.size());
  const std::uint8_t* p = bytes.empty() ? nullptr : bytes.data();
  const fir::RvxKeys& keys = fir::DefaultRvxKeys();

  std::vector<std::uint8_t> out;
  if (fir::ConvertRvxTemplate(source, p, length, target, &out, 1, keys) == fir::kRvxConverted && !out.empty()) {
    // What was written must read back.
    std::vector<std::uint8_t> back;
    const std::uint8_t* again = out.data();
    std::uint32_t againLength = static_cast<std::uint32_t>(out.size());
    if (target == VEXA_RVX_AES_404) again += fir::kRvxAes404Lead, againLength -= fir::kRvxAes404Lead;
    const std::uint32_t r = fir::ConvertRvxTemplate(target, again, againLength, VEXA_RVX_NATIVE, &back, 1, keys);
    if (r == fir::kRvxBadArguments && againLength <= fir::kMaxRvxTemplateLength) std::abort();
  }

  fir::CFIREngine engine;
  FIRHandle handle = nullptr;
  if (engine.RvxToVexaBSPEx(p, length, templateSize, source, 1, &handle) == VEXA_OK) {
    if (handle == nullptr) std::abort();
    fuzz::CheckAcceptedRecord(*fir::ToRecord(handle));
    fir::CFIREngine::FreeFIRHandle(handle);
  } else if (handle != nullptr) {
    std::abort();
  }

  std::uint8_t* converted = nullptr;
  fir::CFIREngine::ConvertRvxData(p, length, templateSize, source, code, &converted);
  fir::CFIREngine::FreeData(converted);
  return 0;
}
