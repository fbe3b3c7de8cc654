// PBKDF2 and HMAC beside OpenSSL in the same run: PBKDF2-HMAC-SHA256 and -SHA1 at 100 000
// iterations (one 32- or 20-byte output block), HMAC-SHA256 of a 64-byte message under a new key.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"

namespace {

constexpr int kIterations = 100000;

template <class D>
void PBKDF2_QZ(benchmark::State& state, size_t len) {
  D digest(nullptr);
  for (auto _ : state) {
    std::string dk = qz::PBKDF2(digest, "password", "NaCl-salt", kIterations, static_cast<uint32_t>(len));
    benchmark::DoNotOptimize(dk);
  }
}

void PBKDF2_OpenSSL(benchmark::State& state, const EVP_MD* md, size_t len) {
  unsigned char out[64];
  const unsigned char salt[] = "NaCl-salt";
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC("password", 8, salt, 9, kIterations, md, static_cast<int>(len), out);
    benchmark::DoNotOptimize(out);
  }
}

void PBKDF2_SHA256_QZ(benchmark::State& s) { PBKDF2_QZ<qz::TQZ_DigestSHA256>(s, 32); }
void PBKDF2_SHA256_OpenSSL(benchmark::State& s) { PBKDF2_OpenSSL(s, EVP_sha256(), 32); }
void PBKDF2_SHA1_QZ(benchmark::State& s) { PBKDF2_QZ<qz::TQZ_DigestSHA1>(s, 20); }
void PBKDF2_SHA1_OpenSSL(benchmark::State& s) { PBKDF2_OpenSSL(s, EVP_sha1(), 20); }

void HMAC_SHA256_64B_QZ(benchmark::State& state) {
  qz::TQZ_DigestSHA256 digest(nullptr);
  const std::string key(32, 'k'), msg(64, 'm');
  for (auto _ : state) {
    std::string mac = qz::HMACBytes(digest, key, msg);
    benchmark::DoNotOptimize(mac);
  }
}

void HMAC_SHA256_64B_OpenSSL(benchmark::State& state) {
  const std::string key(32, 'k'), msg(64, 'm');
  unsigned char out[32];
  unsigned int len = 0;
  for (auto _ : state) {
    HMAC(EVP_sha256(), key.data(), 32, reinterpret_cast<const unsigned char*>(msg.data()), 64, out, &len);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(PBKDF2_SHA256_QZ)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_SHA256_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_SHA1_QZ)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_SHA1_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(HMAC_SHA256_64B_QZ);
BENCHMARK(HMAC_SHA256_64B_OpenSSL);

}  // namespace
