// Taking a fuzzer's bytes apart: fixed-size fields from the front, the rest as data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next little-endian value of `bytes` bytes, 0 once the input is used up.
  std::uint32_t Take(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes && size_ > 0; ++i, ++data_, --size_) v |= static_cast<std::uint32_t>(*data_) << (8 * i);
    return v;
  }
  const std::uint8_t* Rest() const { return data_; }
  size_t RestSize() const { return size_; }

 private:
  const std::uint8_t* data_;
  size_t size_;
};

}  // namespace vexa::fuzz
