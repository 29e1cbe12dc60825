// The validity-code challenge: four integers in, two 32-bit check codes out.
#pragma once

#include <cstdint>

namespace vexa::api {

// Fills both codes and returns 0, or returns 2 (writing nothing) when either output is
// null. Sets the code as the thread's last error.
std::uint32_t GetValidityCode(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::uint32_t* code1,
                              std::uint32_t* code2);

// code1's four derived words, exposed so that callers' implementations can be checked.
void DeriveValidityWords(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::uint32_t out[4]);

}  // namespace vexa::api
