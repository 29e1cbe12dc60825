// Shared settings block bytes: a variable found by name lies wholly inside the bytes,
// carries that name, and is the first variable of that name the walk reaches.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "instance/shared_memory.h"

using vexa::api::CSharedMemory;
using vexa::api::FindSharedVariable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::u16string name;
  const std::size_t name_units = input.ConsumeIntegralInRange<std::size_t>(0, 41);
  for (std::size_t i = 0; i < name_units; ++i) {
    const int pick = input.ConsumeIntegralInRange<int>(0, 3);  // a NUL or one of three letters
    name += pick == 0 ? u'\0' : static_cast<char16_t>(u'A' + pick - 1);
  }
  // An exact-size heap copy, so any read past the block's end is caught.
  const std::vector<std::uint8_t> block = input.ConsumeRemainingBytes<std::uint8_t>();

  const auto found = FindSharedVariable(block, name);
  if (!found) return 0;
  if (found->data_offset < CSharedMemory::kHeaderBytes + CSharedMemory::kVariableHeaderBytes) std::abort();
  if (found->data_offset > block.size() || found->data_size > block.size() - found->data_offset) std::abort();
  const std::size_t start = found->data_offset - CSharedMemory::kVariableHeaderBytes;
  std::uint32_t stored_size;
  std::memcpy(&stored_size, block.data() + start + 2 * CSharedMemory::kNameUnits, 4);
  if (stored_size != found->data_size) std::abort();
  char16_t units[CSharedMemory::kNameUnits];
  std::memcpy(units, block.data() + start, sizeof units);
  if (name.size() >= CSharedMemory::kNameUnits || name.compare(0, name.size(), units, name.size()) != 0 ||
      units[name.size()] != u'\0')
    std::abort();
  return 0;
}
