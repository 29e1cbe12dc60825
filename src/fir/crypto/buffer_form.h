// The length-prefixed buffer form shared by the DES, triple DES and SEED-based ciphers:
// a little-endian u32 plain length L, then ceil(L / block) cipher blocks, the last plain
// block filled up with zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace vexa::crypto {

// Returned by every buffer form that refuses its arguments (null pointers, a negative
// length, an output buffer too small, a length prefix that does not fit the cipher
// text). A successful call never returns a negative value.
inline constexpr std::int32_t kBufferRefused = -1;

inline constexpr std::int32_t kLengthPrefixBytes = 4;

// 4 + L + p, the size of the buffer form of an L-byte plain text (p fills the last block),
// or nothing when L is negative or the result does not fit an i32.
inline std::optional<std::int32_t> BufferFormLength(std::int32_t plainLength, std::int32_t blockSize) {
  if (plainLength < 0) return std::nullopt;
  const std::int64_t blocks = (std::int64_t{plainLength} + blockSize - 1) / blockSize;
  const std::int64_t total = kLengthPrefixBytes + blocks * blockSize;
  if (total > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(total);
}

inline void WriteLengthPrefix(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

inline std::uint32_t ReadLengthPrefix(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
}

// The stored plain length of a buffer form of `cipherLength` bytes, when the blocks it
// needs lie inside the cipher text; nothing otherwise (a prefix that lies).
inline std::optional<std::int32_t> CheckedStoredLength(const std::uint8_t* in, std::int32_t cipherLength,
                                                       std::int32_t blockSize) {
  if (in == nullptr || cipherLength < kLengthPrefixBytes) return std::nullopt;
  const std::uint32_t stored = ReadLengthPrefix(in);
  if (stored > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  const auto needed = BufferFormLength(static_cast<std::int32_t>(stored), blockSize);
  if (!needed || *needed > cipherLength) return std::nullopt;
  return static_cast<std::int32_t>(stored);
}

// Number of whole blocks after the prefix of a `cipherLength`-byte buffer form; a block
// that merely starts before the end is not counted.
inline std::int32_t WholeCipherBlocks(std::int32_t cipherLength, std::int32_t blockSize) {
  return cipherLength <= kLengthPrefixBytes ? 0 : (cipherLength - kLengthPrefixBytes) / blockSize;
}

// Writes the buffer form of in[0..length) with `encrypt(block)` applied in place to each
// zero-filled block, in order; returns 4 + L + p, or kBufferRefused for a negative length,
// null pointers or an output shorter than that.
template <std::int32_t BlockSize, typename EncryptFn>
std::int32_t EncryptBufferForm(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in, std::int32_t length,
                               EncryptFn&& encrypt) {
  const auto total = BufferFormLength(length, BlockSize);
  if (!total || out == nullptr || (in == nullptr && length != 0) || outCapacity < static_cast<size_t>(*total))
    return kBufferRefused;
  WriteLengthPrefix(out, static_cast<std::uint32_t>(length));
  for (std::int32_t offset = 0; offset < length; offset += BlockSize) {
    std::uint8_t block[BlockSize] = {};
    const std::int32_t take = length - offset < BlockSize ? length - offset : BlockSize;
    std::memcpy(block, in + offset, static_cast<size_t>(take));
    encrypt(block);
    std::memcpy(out + kLengthPrefixBytes + offset, block, BlockSize);
  }
  return *total;
}

// ECB decryption by cipher length: every whole block after the prefix goes through
// `decrypt(block)` into out[0, BlockSize, ...]; returns the stored L. Refuses a prefix
// that does not fit and an output shorter than the whole blocks.
template <std::int32_t BlockSize, typename DecryptFn>
std::int32_t DecryptWholeBlocks(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in,
                                std::int32_t cipherLength, DecryptFn&& decrypt) {
  const auto stored = CheckedStoredLength(in, cipherLength, BlockSize);
  if (!stored) return kBufferRefused;
  const std::int32_t blocks = WholeCipherBlocks(cipherLength, BlockSize);
  const size_t written = static_cast<size_t>(blocks) * BlockSize;
  if (written != 0 && (out == nullptr || outCapacity < written)) return kBufferRefused;
  for (std::int32_t i = 0; i < blocks; ++i) {
    std::uint8_t* block = out + static_cast<size_t>(BlockSize) * i;
    std::memcpy(block, in + kLengthPrefixBytes + static_cast<size_t>(BlockSize) * i, BlockSize);
    decrypt(block);
  }
  return *stored;
}

// Decryption by stored length: the ceil(L / BlockSize) blocks go through `decrypt(block)`
// in order and exactly L plain bytes are written; returns L. Refuses a prefix that does
// not fit and an output shorter than L.
template <std::int32_t BlockSize, typename DecryptFn>
std::int32_t DecryptStoredLength(std::uint8_t* out, size_t outCapacity, const std::uint8_t* in,
                                 std::int32_t cipherLength, DecryptFn&& decrypt) {
  const auto stored = CheckedStoredLength(in, cipherLength, BlockSize);
  if (!stored) return kBufferRefused;
  const std::int32_t length = *stored;
  if (length != 0 && (out == nullptr || outCapacity < static_cast<size_t>(length))) return kBufferRefused;
  for (std::int32_t offset = 0; offset < length; offset += BlockSize) {
    std::uint8_t block[BlockSize];
    std::memcpy(block, in + kLengthPrefixBytes + offset, BlockSize);
    decrypt(block);
    const std::int32_t keep = length - offset < BlockSize ? length - offset : BlockSize;
    std::memcpy(out + offset, block, static_cast<size_t>(keep));
  }
  return length;
}

}  // namespace vexa::crypto
