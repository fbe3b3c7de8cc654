// Blowfish, CAST-128, IDEA and RC2 beside OpenSSL (Crypto++ for IDEA, which Debian's OpenSSL
// lacks), same data sizes in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/rc2.h>

#include <cstring>
#include <string>
#include <vector>

#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"

namespace {

// Must stay a multiple of 8: the block counts and the one-block loops below rely on it. It makes
// 2048 blocks.
constexpr size_t kBulk = 16 * 1024;
const unsigned char kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// The cast keeps the low byte: index 8 gives 255, index 9 gives 286 and so 30. The same bytes come
// back on every call, so both sides of a comparison start from equal data.
std::vector<unsigned char> Data(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 31 + 7);
  return v;
}

// --- cores, 16 KiB ECB ---

void BM_Core_BF_ECB(benchmark::State& state) {
  qz::BFExtendedKey k;
  qz::BFKeySetup(kKey, 16, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // Takes a count of blocks, here 2048, and overwrites the buffer.
    qz::BFEncryptBlocks(k, d.data(), kBulk / 8);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_BF_ECB);

void BM_OpenSSL_BF_ECB(benchmark::State& state) {
  BF_KEY k;
  BF_set_key(&k, 16, kKey);
  auto d = Data(kBulk);
  for (auto _ : state) {
    for (size_t o = 0; o < kBulk; o += 8) BF_ecb_encrypt(d.data() + o, d.data() + o, &k, BF_ENCRYPT);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_BF_ECB);

void BM_Core_BF_KeySetup(benchmark::State& state) {
  qz::BFExtendedKey k;
  for (auto _ : state) {
    qz::BFKeySetup(kKey, 16, k);
    // Passing the address makes the schedule count as used, so the compiler cannot drop the set-up
    // whose result nobody reads.
    benchmark::DoNotOptimize(&k);
  }
}
BENCHMARK(BM_Core_BF_KeySetup);

void BM_OpenSSL_BF_KeySetup(benchmark::State& state) {
  BF_KEY k;
  for (auto _ : state) {
    BF_set_key(&k, 16, kKey);
    benchmark::DoNotOptimize(&k);
  }
}
BENCHMARK(BM_OpenSSL_BF_KeySetup);

void BM_Core_CAST_ECB(benchmark::State& state) {
  qz::CASTExtendedKey k;
  // By the CAST-128 standard, keys above 80 bits use the full 16 rounds, so a 16-byte key measures
  // the cipher at its longest.
  qz::CASTKeySetup(kKey, 16, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    qz::CASTEncryptBlocks(k, d.data(), kBulk / 8);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_CAST_ECB);

void BM_OpenSSL_CAST_ECB(benchmark::State& state) {
  CAST_KEY k;
  CAST_set_key(&k, 16, kKey);
  auto d = Data(kBulk);
  for (auto _ : state) {
    for (size_t o = 0; o < kBulk; o += 8) CAST_ecb_encrypt(d.data() + o, d.data() + o, &k, CAST_ENCRYPT);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_CAST_ECB);

void BM_Core_IDEA_ECB(benchmark::State& state) {
  qz::IdeaExtendedKey k;
  // No length is passed, since an IDEA key is always 128 bits; all 16 bytes of kKey are used.
  qz::IdeaKeySetup(kKey, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    qz::IdeaEncryptBlocks(k, d.data(), kBulk / 8);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_IDEA_ECB);

void BM_CryptoPP_IDEA_ECB(benchmark::State& state) {
  CryptoPP::IDEA::Encryption e(kKey, 16);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // With a null XOR block and no flags this is plain ECB over many blocks in one call, the
    // counterpart of IdeaEncryptBlocks. The length is in bytes here, not in blocks.
    e.AdvancedProcessBlocks(d.data(), nullptr, d.data(), kBulk, 0);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_CryptoPP_IDEA_ECB);

// Times the one-block function when every block depends on the one before. No two blocks can then
// be worked on at once, so this shows the latency of a block, where the ECB row shows bulk
// throughput.
void BM_Core_IDEA_Chained(benchmark::State& state) {
  qz::IdeaExtendedKey k;
  qz::IdeaKeySetup(kKey, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // Starts at the second block so that o - 8 stays inside the buffer. The first block is never
    // encrypted and plays the part of the vector.
    for (size_t o = 8; o < kBulk; o += 8) {
      uint64_t a, b;
      // memcpy moves the blocks in and out of integers without alignment or aliasing trouble. XOR
      // works bit by bit, so the machine's byte order does not affect the result.
      std::memcpy(&a, d.data() + o, 8);
      std::memcpy(&b, d.data() + o - 8, 8);
      a ^= b;
      std::memcpy(d.data() + o, &a, 8);
      qz::IdeaBlockEncrypt(k, d.data() + o);
    }
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_IDEA_Chained);

void BM_CryptoPP_IDEA_Chained(benchmark::State& state) {
  const CryptoPP::byte iv[8] = {};
  // The object keeps its chain between calls: the vector applies to the first pass only, and each
  // later pass continues from the last ciphertext block. The work per block is the same.
  CryptoPP::CBC_Mode<CryptoPP::IDEA>::Encryption e(kKey, 16, iv);
  auto d = Data(kBulk);
  for (auto _ : state) {
    e.ProcessData(d.data(), d.data(), kBulk);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_CryptoPP_IDEA_Chained);

void BM_Core_RC2_ECB(benchmark::State& state) {
  qz::RC2ExtendedKey k;
  // RC2 has two sizes: 16 is the key length in bytes, 128 the effective key bits. Both must match
  // the RC2_set_key call in the OpenSSL row, which takes them in another order, or the two would
  // run different schedules.
  qz::RC2KeySetup(kKey, 16, 128, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    qz::RC2EncryptBlocks(k, d.data(), kBulk / 8);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_RC2_ECB);

void BM_OpenSSL_RC2_ECB(benchmark::State& state) {
  RC2_KEY k;
  RC2_set_key(&k, 16, kKey, 128);
  auto d = Data(kBulk);
  for (auto _ : state) {
    for (size_t o = 0; o < kBulk; o += 8) RC2_ecb_encrypt(d.data() + o, d.data() + o, &k, RC2_ENCRYPT);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_RC2_ECB);

}  // namespace
