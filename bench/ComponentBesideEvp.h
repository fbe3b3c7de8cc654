// A component in ECB and CBC beside OpenSSL's EVP interface for the same cipher and mode, at
// 16 KiB and at 64 bytes, same data in the same run. Shared by the benchmarks of the ciphers
// OpenSSL has (Blowfish, CAST-128, RC2) and IDEA's component rows.
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <string>
#include <vector>

#include "symmetric/QZSymmCrypto.h"

namespace component_beside_evp {

constexpr size_t kBulk = 16 * 1024;
inline const unsigned char kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                       0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

inline std::vector<unsigned char> Data(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 31 + 7);
  return v;
}

template <typename C>
void Component(benchmark::State& state, qz::TCipherMode mode, bool decrypt, size_t size = kBulk) {
  C c(nullptr);
  c.SetUserKey(kKey, 16);
  c.SetInitVector(kKey, 8);
  c.SetCipherMode(mode);
  auto d = Data(size);
  for (auto _ : state) {
    if (decrypt)
      c.Decrypt(d.data(), uint32_t(size));
    else
      c.Encrypt(d.data(), uint32_t(size));
    benchmark::DoNotOptimize(decrypt ? c.GetDecryptedData().Memory() : c.GetEncryptedData().Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// OpenSSL's EVP interface (the legacy provider holds these ciphers), its context kept; the key and
// vector are the rows' kKey unless a benchmark gives its own.
inline void Evp(benchmark::State& state, const char* name, bool decrypt, size_t size = kBulk,
                const unsigned char* key = kKey, int keyBytes = 16, const unsigned char* iv = kKey) {
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  benchmark::DoNotOptimize(legacy);
  benchmark::DoNotOptimize(deflt);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (!cipher) {
    state.SkipWithError("cipher not available");
    return;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, decrypt ? 0 : 1, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, keyBytes);
  EVP_CipherInit_ex2(ctx, nullptr, key, iv, decrypt ? 0 : 1, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  auto in = Data(size);
  std::vector<unsigned char> out(size + 16);
  for (auto _ : state) {
    int n = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), int(size));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// Each component beside OpenSSL's EVP interface for the same cipher and mode.
template <typename C>
void Pair(const std::string& name, const char* evpName) {
  const struct {
    const char* mode;
    qz::TCipherMode m;
    bool decrypt;
  } modes[] = {{"ECB_Encrypt", qz::cmECB, false},
               {"ECB_Decrypt", qz::cmECB, true},
               {"CBC_Encrypt", qz::cmCBC, false},
               {"CBC_Decrypt", qz::cmCBC, true}};
  for (const auto& m : modes) {
    const std::string evp = std::string(evpName) + (m.m == qz::cmECB ? "-ECB" : "-CBC");
    // 16 KiB (the unsuffixed names), then a 64-byte message with the same key kept on both
    // sides: the component's per-operation cost, key expansion included.
    for (size_t size : {kBulk, size_t{64}}) {
      const std::string suffix = size == kBulk ? "" : "/64";
      benchmark::RegisterBenchmark(("qz/" + name + "_" + m.mode + suffix).c_str(),
                                   [m, size](benchmark::State& st) { Component<C>(st, m.m, m.decrypt, size); });
      benchmark::RegisterBenchmark(("OpenSSL_EVP/" + name + "_" + m.mode + suffix).c_str(),
                                   [evp, m, size](benchmark::State& st) { Evp(st, evp.c_str(), m.decrypt, size); });
    }
  }
}

}  // namespace component_beside_evp
