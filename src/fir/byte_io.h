// Little-endian readers and writers of serialised bytes. Every parser of outside bytes
// reads through ByteReader, which never looks past the length it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::fir {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  size_t remaining() const { return size_ - position_; }
  size_t position() const { return position_; }
  bool ok() const { return ok_; }

  // Each read fails (and the reader stays failed, giving 0) when fewer bytes remain.
  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Take(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Take(4)); }

  // The next `count` bytes, or null (and failed) when fewer remain.
  const std::uint8_t* Bytes(size_t count) {
    if (!ok_ || count > remaining()) return Fail();
    const std::uint8_t* at = data_ + position_;
    position_ += count;
    return at;
  }

 private:
  std::uint64_t Take(int width) {
    const std::uint8_t* at = Bytes(static_cast<size_t>(width));
    std::uint64_t value = 0;
    if (at)
      for (int i = 0; i < width; ++i) value |= std::uint64_t{at[i]} << (8 * i);
    return value;
  }
  const std::uint8_t* Fail() {
    ok_ = false;
    return nullptr;
  }

  const std::uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

// Appends little-endian values to a byte vector.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(std::uint8_t value) { out_.push_back(value); }
  void U16(std::uint16_t value) { Put(value, 2); }
  void U32(std::uint32_t value) { Put(value, 4); }
  void Bytes(const std::uint8_t* data, size_t count) {
    if (count) out_.insert(out_.end(), data, data + count);
  }

 private:
  void Put(std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  std::vector<std::uint8_t>& out_;
};

// The little-endian u32 at `at` (4 readable bytes).
inline std::uint32_t LoadU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

inline void StoreU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace vexa::fir
