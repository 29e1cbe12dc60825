// Reading the samples of export data: from the template lists when the data has them,
// else from the fixed 400-byte slots. Used by both identification back ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexa/conversion.h"

namespace vexa::identify {

// One sample of export data.
struct SampleBytes {
  std::uint8_t FingerId = 0;
  const std::uint8_t* Data = nullptr;
  std::size_t Length = 0;
};

// False when a pointer the sample needs is missing.
bool GetSample(const ExportData& data, std::size_t finger, std::size_t sample, SampleBytes* out) noexcept;

std::uint8_t FingerIdAt(const ExportData& data, std::size_t finger) noexcept;

// Every finger entry and sample of the data can be read.
bool SamplesPresent(const ExportData& data) noexcept;

// The sample's bytes (at most capacity) at the start of a zeroed dst.
void CopyInto(std::uint8_t* dst, std::size_t capacity, const SampleBytes& sample) noexcept;

}  // namespace vexa::identify
