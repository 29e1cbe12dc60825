// Scripts of the simulated reader: any text parses or is refused with the faulty line.
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto config =
      vexa::sim::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), "/nonexistent", &error);
  if (!config && error.rfind("line ", 0) != 0) std::abort();
  return 0;
}
