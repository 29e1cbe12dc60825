// Version sidecars: any bytes parse or are refused without harm; accepted ones are whole.
#include <cstdlib>
#include <string_view>

#include "platform/file_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto info = vexa::platform::ParseFileVersion(std::string_view(reinterpret_cast<const char*>(data), size));
  if (info && info->translations.empty()) std::abort();
  return 0;
}
