// RC2 beside OpenSSL and Nettle, same data sizes in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <nettle/arctwo.h>
#include <openssl/rc2.h>

#include <cstring>
#include <vector>

#include "ComponentBesideEvp.h"
#include "symmetric/QZCryptoRC2.h"

namespace {

using namespace component_beside_evp;

// --- core, 16 KiB ECB ---

void BM_Core_RC2_ECB(benchmark::State& state) {
  qz::RC2ExtendedKey k;
  // 16 key bytes with 128 effective bits. RC2 takes the two separately, and a smaller effective
  // size would give a different schedule.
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
  // Same key and effective bits as ours, but the length comes before the key and the bits last.
  RC2_set_key(&k, 16, kKey, 128);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // This call handles a single block, so the loop makes 2048 calls for 16 KiB.
    for (size_t o = 0; o < kBulk; o += 8) RC2_ecb_encrypt(d.data() + o, d.data() + o, &k, RC2_ENCRYPT);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_RC2_ECB);

void BM_Nettle_RC2_ECB(benchmark::State& state) {
  arctwo_ctx k;
  // With no bit count given, Nettle uses 8 times the key length, here 128, which matches the other
  // two.
  arctwo_set_key(&k, 16, kKey);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // Nettle takes the length in bytes and the destination before the source; here both are the
    // same buffer.
    arctwo_encrypt(&k, kBulk, d.data(), d.data());
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Nettle_RC2_ECB);

// One block at a time, the chained modes' rounds: beside Nettle's one-block calls.
void BM_Core_RC2_OneBlock(benchmark::State& state) {
  qz::RC2ExtendedKey k;
  qz::RC2KeySetup(kKey, 16, 128, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // Gives the same ciphertext as the bulk call, since ECB blocks are independent; only the
    // calling pattern differs.
    for (size_t o = 0; o < kBulk; o += 8) qz::RC2BlockEncrypt(k, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Core_RC2_OneBlock);

void BM_Nettle_RC2_OneBlock(benchmark::State& state) {
  arctwo_ctx k;
  arctwo_set_key(&k, 16, kKey);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // A length of 8 limits each call to one block, so Nettle cannot gain from a longer run.
    for (size_t o = 0; o < kBulk; o += 8) arctwo_encrypt(&k, 8, d.data() + o, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_Nettle_RC2_OneBlock);

// --- through the component, beside EVP: 16 KiB and 64 bytes in ECB and CBC ---

const bool kPairs = [] {
  // Runs during static initialization, so the rows are registered before main starts the
  // benchmarks.
  Pair<qz::TQZ_RC2Cryptography>("RC2", "RC2");
  return true;
}();

// OpenSSL's own CBC loop, without EVP.
void BM_OpenSSL_RC2_CBC_Encrypt(benchmark::State& state) {
  RC2_KEY k;
  // The key is expanded once, outside the timed loop.
  RC2_set_key(&k, 16, kKey, 128);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    // RC2_cbc_encrypt overwrites the IV with the last ciphertext block, so each pass copies it
    // afresh to repeat the same encryption.
    unsigned char iv[8];
    std::memcpy(iv, kKey, 8);
    RC2_cbc_encrypt(in.data(), out.data(), kBulk, &k, iv, RC2_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_RC2_CBC_Encrypt);

}  // namespace
