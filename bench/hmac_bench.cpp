// PBKDF2 and HMAC beside OpenSSL and Nettle in the same run: PBKDF2-HMAC-SHA256 and -SHA1 at
// 100 000 iterations (one 32- or 20-byte output block); HMAC of a 64-byte message under a new key
// (each side prepares the key at every call), and through the component with its key unchanged
// beside a peer context keyed once.
#include <benchmark/benchmark.h>
#include <nettle/hmac.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"

namespace {

// Times key derivation and message authentication with the work matched on each side: same key
// length, message length and iteration count. Templates on the digest class, or an EVP_MD
// argument, let one body serve SHA-1 and SHA-256, and thin wrappers give each row its name and
// output length. What separates the HMAC groups is where the key is set: inside the timed loop, or
// once before it. Moving that call across the loop would change what a row means.
constexpr int kIterations = 100000;

template <class D>
void PBKDF2_QZ(benchmark::State& state, size_t len) {
  // Built once, so constructing the digest object is not part of the time.
  D digest(nullptr);
  for (auto _ : state) {
    std::string dk = qz::PBKDF2(digest, "password", "NaCl-salt", kIterations, static_cast<uint32_t>(len));
    benchmark::DoNotOptimize(dk);
  }
}

void PBKDF2_OpenSSL(benchmark::State& state, const EVP_MD* md, size_t len) {
  // Large enough for the 32- and 20-byte outputs requested below; a len above 64 would overrun it.
  unsigned char out[64];
  const unsigned char salt[] = "NaCl-salt";
  for (auto _ : state) {
    // 8 and 9 are the lengths of the password and salt without their terminating zero. The salt
    // array itself holds 10 bytes, and passing sizeof would derive another key.
    PKCS5_PBKDF2_HMAC("password", 8, salt, 9, kIterations, md, static_cast<int>(len), out);
    benchmark::DoNotOptimize(out);
  }
}

// 32 bytes is exactly one SHA-256 output. Asking for 33 would need a second block and double the
// work, as PBKDF2 runs all iterations for each block.
void PBKDF2_SHA256_QZ(benchmark::State& s) { PBKDF2_QZ<qz::TQZ_DigestSHA256>(s, 32); }
void PBKDF2_SHA256_OpenSSL(benchmark::State& s) { PBKDF2_OpenSSL(s, EVP_sha256(), 32); }
void PBKDF2_SHA1_QZ(benchmark::State& s) { PBKDF2_QZ<qz::TQZ_DigestSHA1>(s, 20); }
void PBKDF2_SHA1_OpenSSL(benchmark::State& s) { PBKDF2_OpenSSL(s, EVP_sha1(), 20); }

void HMAC_SHA256_64B_QZ(benchmark::State& state) {
  qz::TQZ_DigestSHA256 digest(nullptr);
  // The key is shorter than the 64-byte hash block, so HMAC pads it rather than hashing it first.
  // A call then takes five compressions: three inner (key pad, message, length padding) and two
  // outer (key pad, inner digest).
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

void HMAC_SHA1_64B_QZ(benchmark::State& state) {
  qz::TQZ_DigestSHA1 digest(nullptr);
  const std::string key(20, 'k'), msg(64, 'm');
  for (auto _ : state) {
    std::string mac = qz::HMACBytes(digest, key, msg);
    benchmark::DoNotOptimize(mac);
  }
}

void HMAC_SHA1_64B_Nettle(benchmark::State& state) {
  const std::string key(20, 'k'), msg(64, 'm');
  uint8_t out[SHA1_DIGEST_SIZE];
  struct hmac_sha1_ctx ctx;
  for (auto _ : state) {
    // Keying inside the loop matches HMACBytes and HMAC, which receive the key on every call.
    hmac_sha1_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    hmac_sha1_update(&ctx, msg.size(), reinterpret_cast<const uint8_t*>(msg.data()));
    hmac_sha1_digest(&ctx, sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}

void HMAC_SHA1_64B_OpenSSL(benchmark::State& state) {
  const std::string key(20, 'k'), msg(64, 'm');
  unsigned char out[20];
  unsigned int len = 0;
  for (auto _ : state) {
    HMAC(EVP_sha1(), key.data(), 20, reinterpret_cast<const unsigned char*>(msg.data()), 64, out, &len);
    benchmark::DoNotOptimize(out);
  }
}

// The component keyed once: CalcDigest over a 64-byte buffer, the key and digest left as they are.
template <class D>
void HMACComponent64B_QZ(benchmark::State& state) {
  // Declared before mac, so it is destroyed after the object that was handed its address.
  D digest(nullptr);
  qz::TQZ_HMAC mac(nullptr);
  mac.SetDigestComponent(&digest);
  // 32 bytes for both digests, so the SHA-1 row here uses a longer key than the 20-byte one above.
  // Both fit in one hash block, so the compression count is the same.
  mac.SetKeyText(std::string(32, 'k'));
  std::string msg(64, 'm');
  for (auto _ : state) {
    // With the two key pads already absorbed, a 64-byte message can be done in three compressions
    // instead of five.
    mac.CalcDigest(msg.data(), static_cast<uint32_t>(msg.size()));
    benchmark::DoNotOptimize(mac.GetDigest());
  }
}

// Nettle's context keyed once: a digest resets it to the keyed state, ready for the next message.
void HMACComponent64B_SHA256_Nettle(benchmark::State& state) {
  const std::string key(32, 'k'), msg(64, 'm');
  uint8_t out[SHA256_DIGEST_SIZE];
  struct hmac_sha256_ctx ctx;
  // Set before the loop, so hashing the key pads is not timed.
  hmac_sha256_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  for (auto _ : state) {
    hmac_sha256_update(&ctx, msg.size(), reinterpret_cast<const uint8_t*>(msg.data()));
    hmac_sha256_digest(&ctx, sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}

void HMACComponent64B_SHA1_Nettle(benchmark::State& state) {
  // Matches the 32-byte key of the component row, not the 20 bytes of the rows that set a key each
  // time.
  const std::string key(32, 'k'), msg(64, 'm');
  uint8_t out[SHA1_DIGEST_SIZE];
  struct hmac_sha1_ctx ctx;
  hmac_sha1_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
  for (auto _ : state) {
    hmac_sha1_update(&ctx, msg.size(), reinterpret_cast<const uint8_t*>(msg.data()));
    hmac_sha1_digest(&ctx, sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}

void HMACComponent64B_SHA256_QZ(benchmark::State& s) { HMACComponent64B_QZ<qz::TQZ_DigestSHA256>(s); }
void HMACComponent64B_SHA1_QZ(benchmark::State& s) { HMACComponent64B_QZ<qz::TQZ_DigestSHA1>(s); }

// Each call runs 100,000 HMACs, so milliseconds read better than the default nanoseconds.
BENCHMARK(PBKDF2_SHA256_QZ)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_SHA256_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_SHA1_QZ)->Unit(benchmark::kMillisecond);
BENCHMARK(PBKDF2_SHA1_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(HMAC_SHA256_64B_QZ);
BENCHMARK(HMAC_SHA256_64B_OpenSSL);
BENCHMARK(HMAC_SHA1_64B_QZ);
BENCHMARK(HMAC_SHA1_64B_Nettle);
BENCHMARK(HMAC_SHA1_64B_OpenSSL);
BENCHMARK(HMACComponent64B_SHA256_QZ);
BENCHMARK(HMACComponent64B_SHA256_Nettle);
BENCHMARK(HMACComponent64B_SHA1_QZ);
BENCHMARK(HMACComponent64B_SHA1_Nettle);

}  // namespace
