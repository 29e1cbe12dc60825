// Throughput of the block ciphers over buffers of FIR data-block and template sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fir/crypto/aes.h"
#include "fir/crypto/des.h"
#include "fir/crypto/seed.h"

namespace {

using namespace vexa::crypto;

// The bytes depend on the index alone, so every run ciphers the same data. They wrap modulo 256:
// index 0 gives 11, index 7 gives 270 - 256 = 14. As 37 is odd, the pattern repeats only after 256
// bytes.
std::vector<std::uint8_t> Filled(size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return bytes;
}

void BM_AesCbcEncrypt(benchmark::State& state) {
  const auto plain = Filled(static_cast<size_t>(state.range(0)));
  const auto key = Filled(32);
  // PKCS#7 adds a whole block when the input is already a multiple of 16, as both sizes are: 1024
  // bytes become 1040.
  std::vector<std::uint8_t> out(plain.size() + 16);
  std::uint32_t written = 0;
  for (auto _ : state) {
    AesEncrypt(kAesModeCbc, kAesPaddingPkcs7, key.data(), 32, plain.data(), static_cast<std::uint32_t>(plain.size()),
               out.data(), static_cast<std::uint32_t>(out.size()), &written);
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput counts plaintext bytes, without the padding.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AesCbcEncrypt)->Arg(1024)->Arg(80 * 1024);

void BM_TripleDesEncryptBuffer(benchmark::State& state) {
  const auto plain = Filled(static_cast<size_t>(state.range(0)));
  // Triple DES takes three 8-byte DES keys, hence 24 bytes.
  const auto key = Filled(24);
  std::vector<std::uint8_t> out(plain.size() + 12);
  for (auto _ : state) {
    TripleDesEncryptBuffer(out.data(), out.size(), plain.data(), static_cast<std::int32_t>(plain.size()), key.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TripleDesEncryptBuffer)->Arg(1024)->Arg(80 * 1024);

void BM_DesCryptBlock(benchmark::State& state) {
  auto block = Filled(8);
  const auto key = Filled(8);
  for (auto _ : state) {
    // The block is ciphered in place, so each iteration encrypts the previous result and the calls
    // cannot overlap. No byte count is set, so the figure is time per block.
    DesCryptBlock(block.data(), key.data(), kDesEncrypt);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_DesCryptBlock);

void BM_SeedCbcEncrypt(benchmark::State& state) {
  const auto plain = Filled(static_cast<size_t>(state.range(0)));
  const auto key = Filled(16);
  // The IV is const and passed afresh on each call, so every iteration does the same work instead
  // of chaining from the last.
  const auto iv = Filled(16);
  std::vector<std::uint8_t> out(plain.size() + 20);
  for (auto _ : state) {
    SeedCbcEncrypt(out.data(), out.size(), plain.data(), static_cast<std::int32_t>(plain.size()), key.data(),
                   iv.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SeedCbcEncrypt)->Arg(1024)->Arg(80 * 1024);

}  // namespace
