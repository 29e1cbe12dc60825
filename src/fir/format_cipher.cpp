#include "fir/format_cipher.h"

#include <limits>

#include "fir/crypto/aes.h"
#include "fir/crypto/des.h"
#include "fir/crypto/seed.h"
#include "fir/fir_record.h"
#include "fir/format_keys.h"
#include "vexa/result.h"

namespace vexa::fir {
namespace {

constexpr size_t kMaxCipherInput = static_cast<size_t>(std::numeric_limits<std::int32_t>::max()) - 64;
static_assert(kMaxDataBlockBytes <= kMaxCipherInput, "every FIR the library makes can be encrypted");

bool IsSeedFormat(std::uint32_t format) { return format >= 1 && format <= 3; }

std::uint32_t AesCrypt(bool encrypt, const std::uint8_t* key, std::uint32_t keyLength, const std::uint8_t* in,
                       size_t length, std::vector<std::uint8_t>& out) {
  if (length > kMaxCipherInput) return VEXA_ERROR_FAILED;
  const auto n = static_cast<std::uint32_t>(length);
  out.resize(encrypt ? crypto::AesEncryptOutputBound(crypto::kAesPaddingPkcs7, length) : length);
  std::uint32_t written = 0;
  const auto call = encrypt ? crypto::AesEncrypt : crypto::AesDecrypt;
  const std::uint32_t code = call(crypto::kAesModeCbc, crypto::kAesPaddingPkcs7, key, keyLength, in, n, out.data(),
                                  static_cast<std::uint32_t>(out.size()), &written);
  if (code != crypto::kAesOk) {
    out.clear();
    return VEXA_ERROR_FAILED;
  }
  out.resize(written);
  return VEXA_OK;
}

// The length-prefixed forms: `needed(L)` is the cipher length of L plain bytes.
template <typename Needed, typename Decrypt>
std::uint32_t DecryptPrefixed(const std::uint8_t* cipher, size_t length, std::vector<std::uint8_t>& out,
                              Needed&& needed, Decrypt&& decrypt) {
  if (length < 4 || length > kMaxCipherInput) return VEXA_ERROR_FIR_ENCRYPTED_LENGTH;
  const std::uint32_t stored = crypto::ReadLengthPrefix(cipher);
  if (stored > kMaxCipherInput) return VEXA_ERROR_FIR_ENCRYPTED_LENGTH;
  const auto expected = needed(static_cast<std::int32_t>(stored));
  if (!expected || static_cast<size_t>(*expected) != length) return VEXA_ERROR_FIR_ENCRYPTED_LENGTH;
  out.resize(stored);
  if (decrypt(out.data(), out.size(), cipher, static_cast<std::int32_t>(length)) != static_cast<std::int32_t>(stored)) {
    out.clear();
    return VEXA_ERROR_FIR_ENCRYPTED_LENGTH;
  }
  return VEXA_OK;
}

}  // namespace

std::uint32_t EncryptDataBlock(std::uint32_t format, const std::uint8_t* plain, size_t length,
                               std::vector<std::uint8_t>& out) {
  out.clear();
  if (format == 4) return AesCrypt(true, kAes128FormatKey.data(), 16, plain, length, out);
  if (format == 6) return AesCrypt(true, kAes256FormatKey.data(), 32, plain, length, out);
  if (!IsSeedFormat(format) && format != 5) return VEXA_ERROR_FIR_FORMAT;
  if (length > kMaxCipherInput) return VEXA_ERROR_FAILED;
  const auto n = static_cast<std::int32_t>(length);
  const auto total = IsSeedFormat(format) ? crypto::SeedBufferLength(n) : crypto::DesBufferLength(n);
  if (!total) return VEXA_ERROR_FAILED;
  out.resize(static_cast<size_t>(*total));
  const std::int32_t written =
      IsSeedFormat(format)
          ? crypto::SeedCbcEncrypt(out.data(), out.size(), plain, n, kSeedFormatKey.data(),
                                   kSeedFormatChainingValue.data())
          : crypto::TripleDesEncryptBuffer(out.data(), out.size(), plain, n, kTripleDesFormatKey.data());
  if (written != *total) {
    out.clear();
    return VEXA_ERROR_FAILED;
  }
  return VEXA_OK;
}

std::uint32_t DecryptDataBlock(std::uint32_t format, const std::uint8_t* cipher, size_t length,
                               std::vector<std::uint8_t>& out) {
  out.clear();
  if (format == 4) return AesCrypt(false, kAes128FormatKey.data(), 16, cipher, length, out);
  if (format == 6) return AesCrypt(false, kAes256FormatKey.data(), 32, cipher, length, out);
  if (IsSeedFormat(format))
    return DecryptPrefixed(
        cipher, length, out, [](std::int32_t n) { return crypto::SeedBufferLength(n); },
        [](std::uint8_t* o, size_t cap, const std::uint8_t* in, std::int32_t len) {
          return crypto::SeedCbcDecrypt(o, cap, in, len, kSeedFormatKey.data(), kSeedFormatChainingValue.data());
        });
  if (format == 5)
    return DecryptPrefixed(
        cipher, length, out, [](std::int32_t n) { return crypto::DesBufferLength(n); },
        [](std::uint8_t* o, size_t cap, const std::uint8_t* in, std::int32_t len) {
          return crypto::TripleDesDecryptBuffer(o, cap, in, len, kTripleDesFormatKey.data());
        });
  return VEXA_ERROR_FIR_FORMAT;
}

}  // namespace vexa::fir
