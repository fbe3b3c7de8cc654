// Blowfish beside OpenSSL, same data sizes in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <string>
#include <vector>

#include "ComponentBesideEvp.h"
#include "symmetric/QZCryptoBF.h"

namespace {

using namespace component_beside_evp;

// --- core, 16 KiB ECB ---

void BM_Core_BF_ECB(benchmark::State& state) {
  // The schedule is expanded once, ahead of the loop, so the reported rate covers block encryption
  // alone. BM_Core_BF_KeySetup times the expansion separately.
  qz::BFExtendedKey k;
  qz::BFKeySetup(kKey, 16, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // The last argument counts 8-byte blocks, not bytes. Encryption is in place, so each pass
    // works on the previous pass's output.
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
    // BF_ecb_encrypt handles exactly one 8-byte block per call, so this side pays a call per block
    // where the core gets the whole buffer at once.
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

// --- through the component, beside EVP: 16 KiB and 64 bytes in ECB and CBC ---

const bool kPairs = [] {
  // The initialiser of this constant runs before main, which is why the call sits in a lambda; the
  // bool exists only to give it something to initialise.
  Pair<qz::TQZ_BFCryptography>("BF", "BF");
  return true;
}();

// OpenSSL's own CBC loop, without EVP.
void BM_OpenSSL_BF_CBC_Encrypt(benchmark::State& state) {
  BF_KEY k;
  BF_set_key(&k, 16, kKey);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    unsigned char iv[8];
    // BF_cbc_encrypt writes the last ciphertext block back into iv, so the vector is copied afresh
    // to start every pass from the same chain value.
    std::memcpy(iv, kKey, 8);
    BF_cbc_encrypt(in.data(), out.data(), kBulk, &k, iv, BF_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_BF_CBC_Encrypt);

// --- Blowfish's key schedule at the start of every operation: a 64-byte EncryptString beside a
// fresh OpenSSL key set-up and the same 64 bytes ---

void BM_BF_EncryptString64(benchmark::State& state) {
  qz::TQZ_BFCryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  const std::string text(64, 'x');
  // Key and object stay the same for the whole loop, unlike in BM_BF_SetKeyAndEncryptString64.
  for (auto _ : state) benchmark::DoNotOptimize(c.EncryptString(text));
}
BENCHMARK(BM_BF_EncryptString64);

// The first operation after a key change: the schedule runs in full.
void BM_BF_SetKeyAndEncryptString64(benchmark::State& state) {
  qz::TQZ_BFCryptography c(nullptr);
  unsigned char key[16];
  std::memcpy(key, kKey, 16);
  const std::string text(64, 'x');
  for (auto _ : state) {
    // The byte wraps from 255 to 0, so keys repeat after 256 passes, but two consecutive passes
    // never share one.
    ++key[0];
    c.SetUserKey(key, 16);
    benchmark::DoNotOptimize(c.EncryptString(text));
  }
}
BENCHMARK(BM_BF_SetKeyAndEncryptString64);

void BM_OpenSSL_BF_SetKeyAndEncrypt64(benchmark::State& state) {
  unsigned char in[64], out[64];
  std::memset(in, 'x', 64);
  for (auto _ : state) {
    // The schedule is rebuilt inside the loop on purpose: its cost is part of what this row
    // measures.
    BF_KEY k;
    BF_set_key(&k, 16, kKey);
    for (int o = 0; o < 64; o += 8) BF_ecb_encrypt(in + o, out + o, &k, BF_ENCRYPT);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_OpenSSL_BF_SetKeyAndEncrypt64);

void BM_OpenSSL_EVP_BF_SetKeyAndEncrypt64(benchmark::State& state) {
  // In OpenSSL 3 Blowfish lives in the legacy provider, and the fetch below finds no BF-ECB
  // without it. The static loads it once even if the function is entered several times, and it
  // stays loaded.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  benchmark::DoNotOptimize(legacy);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char in[64], out[80];
  std::memset(in, 'x', 64);
  for (auto _ : state) {
    // The cipher goes in first without a key, because the key length belongs to a context that
    // already has a cipher and must be set before the key is read.
    EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, 16);
    EVP_EncryptInit_ex2(ctx, nullptr, kKey, nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    // With padding off and 64 bytes being eight whole blocks, the update emits everything and no
    // final call is needed.
    EVP_EncryptUpdate(ctx, out, &n, in, 64);
    benchmark::DoNotOptimize(out);
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
}
BENCHMARK(BM_OpenSSL_EVP_BF_SetKeyAndEncrypt64);

}  // namespace
