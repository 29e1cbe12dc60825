// OpenSSL's libcrypto as an independent oracle for the block ciphers (test-only).
// Single DES and SEED live in OpenSSL's legacy provider; when it cannot be loaded the
// oracle reports the cipher as unavailable and the tests skip.
#pragma once

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test {

using Bytes = std::vector<std::uint8_t>;

// Loads the default and legacy providers once for the process and unloads them at exit.
inline bool LegacyProviderLoaded() {
  struct Providers {
    OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    ~Providers() {
      if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
      if (base != nullptr) OSSL_PROVIDER_unload(base);
    }
  };
  static const Providers providers;
  return providers.base != nullptr && providers.legacy != nullptr;
}

// Runs OpenSSL's cipher `name` (for example "AES-128-CBC", "DES-ECB", "SEED-ECB") over
// `data`, with or without PKCS#7 padding; nothing when the cipher is unavailable or
// OpenSSL refuses the input.
inline std::optional<Bytes> OpenSslCrypt(const std::string& name, bool encrypt, const Bytes& key, const Bytes& iv,
                                         const Bytes& data, bool pkcs7) {
  LegacyProviderLoaded();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
  if (cipher == nullptr) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::optional<Bytes> result;
  Bytes out(data.size() + 32);
  int written = 0;
  int last = 0;
  if (EVP_CipherInit_ex2(ctx, cipher, key.data(), iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0, nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, pkcs7 ? 1 : 0) == 1 &&
      EVP_CipherUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size())) == 1 &&
      EVP_CipherFinal_ex(ctx, out.data() + written, &last) == 1) {
    out.resize(static_cast<size_t>(written + last));
    result = out;
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  return result;
}

inline bool OpenSslHas(const std::string& name) {
  LegacyProviderLoaded();
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
  EVP_CIPHER_free(cipher);
  return cipher != nullptr;
}

#define VEXA_REQUIRE_OPENSSL_CIPHER(name)                                                          \
  do {                                                                                             \
    if (!::vexa::test::OpenSslHas(name))                                                           \
      GTEST_SKIP() << "OpenSSL cipher " << (name) << " unavailable (legacy provider not loaded?)"; \
  } while (0)

}  // namespace vexa::test
