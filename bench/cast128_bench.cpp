// CAST-128 beside OpenSSL, same data sizes in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/cast.h>

#include <cstring>
#include <vector>

#include "ComponentBesideEvp.h"
#include "symmetric/QZCryptoCAST.h"

namespace {

using namespace component_beside_evp;

// --- core, 16 KiB ECB ---

void BM_Core_CAST_ECB(benchmark::State& state) {
  qz::CASTExtendedKey k;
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

// --- through the component, beside EVP: 16 KiB and 64 bytes in ECB and CBC ---

const bool kPairs = [] {
  Pair<qz::TQZ_CASTCryptography>("CAST", "CAST5");
  return true;
}();

// OpenSSL's own CBC loop, without EVP.
void BM_OpenSSL_CAST_CBC_Encrypt(benchmark::State& state) {
  CAST_KEY k;
  CAST_set_key(&k, 16, kKey);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    unsigned char iv[8];
    std::memcpy(iv, kKey, 8);
    CAST_cbc_encrypt(in.data(), out.data(), kBulk, &k, iv, CAST_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_CAST_CBC_Encrypt);

}  // namespace
