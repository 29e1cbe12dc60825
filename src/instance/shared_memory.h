// A named settings block shared between processes: named variables that another
// process creates and fills, which this library reads and overwrites in place.
//
// Block layout (little-endian):
//   offset 0  u32 number of variables
//   offset 4  u32 block size in bytes
//   offset 8  the variables, back to back: char16_t name[40] (NUL-terminated), u32 data
//             size, then the data; the next variable starts 84 + data size bytes later
//
// The block's own words are never trusted: every walk, count, size and name is bounded
// by the smaller of the mapped size and the block size, so a block whose counts, sizes
// or names lie reads as holding fewer variables, never past its end. A name that fills
// all 40 units without a terminator matches no name.
//
// Failures return false (or the default) and leave a system code as the thread's last
// error and in last_error(): 0x10D8 the block is not open, 2 no such variable, 122 the
// buffer is too small, 24 zero length, 8 the value is longer than the variable, 87 a bad
// access mode (or a null size pointer). No operation throws.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/shared_block.h"

namespace vexa::api {

// Where a variable's data lies in a block: data_offset + data_size never exceeds the
// bytes the walk was given.
struct SharedVariable {
  std::size_t data_offset;
  std::uint32_t data_size;
};

// The first variable called name in block (the block's bytes up to its bounded size),
// or nullopt.
std::optional<SharedVariable> FindSharedVariable(std::span<const std::uint8_t> block, std::u16string_view name);

class CSharedMemory {
 public:
  static constexpr std::uint32_t kNotOpen = 0x10D8;
  static constexpr std::uint32_t kNoSuchVariable = 2;
  static constexpr std::uint32_t kBufferTooSmall = 122;
  static constexpr std::uint32_t kZeroLength = 24;
  static constexpr std::uint32_t kValueTooLong = 8;
  static constexpr std::uint32_t kBadAccess = 87;

  static constexpr std::size_t kHeaderBytes = 8;
  static constexpr std::size_t kNameUnits = 40;
  static constexpr std::size_t kVariableHeaderBytes = 2 * kNameUnits + 4;

  // Called once after the block is open, with the lock released, so that a creator can
  // lay out its variables.
  using Callback = void (*)(CSharedMemory& block, void* context);

  // Opens the block called name, or creates it empty with size bytes. mode is the
  // access of a block this object creates (default 0600, the user's own processes).
  CSharedMemory(std::u16string_view name, std::uint32_t size, Callback callback = nullptr, void* context = nullptr,
                std::optional<std::uint32_t> mode = std::nullopt);
  ~CSharedMemory() = default;
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  bool IsCreated() const { return block_.is_open(); }
  bool ValueExists(std::u16string_view name);
  // buffer null: *size becomes the data size. Otherwise *size is the capacity in bytes
  // and becomes the data size; the data is copied when it fits.
  bool GetValue(std::u16string_view name, void* buffer, std::uint32_t* size);
  std::uint32_t GetDwordValue(std::u16string_view name, std::uint32_t default_value);
  // Zeroes the variable's data and copies n bytes to its start; the variable keeps its
  // size. Bumps the block's change counter.
  bool SetValue(std::u16string_view name, const void* data, std::uint32_t n);

  std::uint32_t last_error() const { return last_error_; }
  bool first_creator() const { return block_.first_creator(); }
  // The block size the block claims, bounded by its mapped size.
  std::uint32_t block_size() const { return block_size_; }
  const platform::SharedBlock& block() const { return block_; }

 private:
  class ScopedLock;

  std::optional<SharedVariable> Find(std::u16string_view name) const;
  bool Fail(std::uint32_t code);

  std::string name_utf8_;
  std::uint32_t last_error_ = 0;
  std::uint32_t block_size_ = 0;
  platform::SharedBlock block_;
};

}  // namespace vexa::api
