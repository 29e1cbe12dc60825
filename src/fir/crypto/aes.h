// AES (FIPS-197) with 128-, 192- and 256-bit keys, a streaming context, and the one-shot
// buffer calls `AesEncrypt` / `AesDecrypt` the FIR codec and the device-family
// conversions use (CBC with a zero chaining value, PKCS#7 padding or none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::crypto {

inline constexpr size_t kAesBlockSize = 16;

// Modes of the context. ECB and CBC work on whole blocks and honour the padding; OFB and
// CFB (128-bit feedback) are stream modes: any length, no padding added or checked.
inline constexpr std::uint32_t kAesModeEcb = 1;
inline constexpr std::uint32_t kAesModeCbc = 2;
inline constexpr std::uint32_t kAesModeOfb = 3;
inline constexpr std::uint32_t kAesModeCfb = 4;

inline constexpr std::uint32_t kAesPaddingNone = 1;
inline constexpr std::uint32_t kAesPaddingPkcs7 = 2;

// Result codes. 0x1006 and 0x1007 are this library's own: the one-shot calls take the
// output capacity and refuse null pointers instead of writing blindly.
inline constexpr std::uint32_t kAesOk = 0;
inline constexpr std::uint32_t kAesBadModeOrPadding = 0x1001;
inline constexpr std::uint32_t kAesBadKeyLength = 0x1002;
inline constexpr std::uint32_t kAesBadPadding = 0x1003;
inline constexpr std::uint32_t kAesEncryptPartialBlock = 0x1004;
inline constexpr std::uint32_t kAesDecryptPartialBlock = 0x1005;
inline constexpr std::uint32_t kAesNullArgument = 0x1006;
inline constexpr std::uint32_t kAesOutputTooSmall = 0x1007;

// Expanded round keys for one direction (decryption keys are those of the equivalent
// inverse cipher).
struct AesKeySchedule {
  std::uint32_t words[60];
  std::uint32_t rounds;  // 10, 12 or 14
};

// Key lengths other than 16, 24 and 32 bytes: kAesBadKeyLength.
std::uint32_t AesSetEncryptKey(const std::uint8_t* key, size_t keyLength, AesKeySchedule& schedule);
std::uint32_t AesSetDecryptKey(const std::uint8_t* key, size_t keyLength, AesKeySchedule& schedule);

// One block; `in` and `out` may be the same buffer.
void AesEncryptBlock(const AesKeySchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]);
void AesDecryptBlock(const AesKeySchedule& schedule, const std::uint8_t in[16], std::uint8_t out[16]);

// Streaming state of one encryption or decryption.
struct AesContext {
  std::uint32_t mode = 0;
  std::uint32_t padding = 0;
  std::uint8_t initialChain[16] = {};
  std::uint8_t chain[16] = {};
  std::uint8_t partial[16] = {};
  size_t partialLength = 0;
  AesKeySchedule keys{};
};

// Sets mode and padding and the initial chaining value (null for zero); then the key
// with AesSetEncryptKey / AesSetDecryptKey on context.keys.
std::uint32_t AesInitContext(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* chainingValue,
                             AesContext& context);
// Restarts the chain from the initial chaining value.
void AesStartChain(AesContext& context);

// The update steps write at most AesUpdateOutputBound(context, length) bytes and return
// how many they wrote. Decryption in ECB and CBC always keeps the last full block back
// for the final step.
size_t AesUpdateOutputBound(const AesContext& context, size_t length);
size_t AesEncryptUpdate(AesContext& context, const std::uint8_t* in, size_t length, std::uint8_t* out);
size_t AesDecryptUpdate(AesContext& context, const std::uint8_t* in, size_t length, std::uint8_t* out);

// The final steps write at most 16 bytes to `out` and set *written.
std::uint32_t AesEncryptFinal(AesContext& context, std::uint8_t* out, size_t* written);
std::uint32_t AesDecryptFinal(AesContext& context, std::uint8_t* out, size_t* written);

// PKCS#7 check of a decrypted last block: the number of padding bytes (1 to 16), or 0
// when the padding is bad.
size_t AesCheckPadding(const std::uint8_t block[16]);

// Room the one-shot calls need for `length` input bytes: encryption with PKCS#7 adds
// 1 to 16 bytes; every other case writes at most `length` bytes.
size_t AesEncryptOutputBound(std::uint32_t padding, size_t length);
inline size_t AesDecryptOutputBound(size_t length) { return length; }

// One-shot buffer calls with a zero initial chaining value. Check order: mode and
// padding, key length, null pointers and output capacity, then the data. *outLength is
// the number of bytes written (0 on failure).
std::uint32_t AesEncrypt(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key, std::uint32_t keyLength,
                         const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t outCapacity,
                         std::uint32_t* outLength);
std::uint32_t AesDecrypt(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* key, std::uint32_t keyLength,
                         const std::uint8_t* in, std::uint32_t length, std::uint8_t* out, std::uint32_t outCapacity,
                         std::uint32_t* outLength);

// The constant tables, exposed so that tests can pin them.
const std::uint8_t* AesSbox();         // 256 bytes
const std::uint8_t* AesInverseSbox();  // 256 bytes

}  // namespace vexa::crypto
