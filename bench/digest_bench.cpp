// The digests beside their peers in the same run: OpenSSL's libcrypto (its low-level context
// calls, its fastest path), Crypto++ (one hash object reused, as a caller would) and Nettle, on
// 64-byte, 16 KiB and 1 MiB messages, one-shot and incremental. OpenSSL no longer builds MD2,
// so Crypto++ and Nettle are its peers.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <benchmark/benchmark.h>
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <nettle/md2.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/ripemd160.h>
#include <nettle/sha1.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/internal/CpuFeatures.h"
#include "digest/QZDigestContext.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"

namespace {

std::vector<unsigned char> Message(size_t n) {
  std::vector<unsigned char> m(n);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i * 131 + 7);
  return m;
}

template <class F>
void Run(benchmark::State& state, F f) {
  const auto m = Message(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto d = f(m.data(), static_cast<uint32_t>(m.size()));
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

template <class H, size_t N>
void RunCryptoPP(benchmark::State& state) {
  H h;
  Run(state, [&h](const unsigned char* p, uint32_t n) {
    std::array<unsigned char, N> d;
    h.CalculateDigest(d.data(), p, n);
    return d;
  });
}

// The context calls rather than the one-shot functions: OpenSSL 3 routes some one-shots
// (SHA1) through an algorithm fetch that costs more than the hash of a short message.
template <size_t N, class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(unsigned char*, Ctx*)>
void RunOpenSSL(benchmark::State& state) {
  Run(state, [](const unsigned char* p, uint32_t n) {
    std::array<unsigned char, N> d;
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, p, n);
    Final(d.data(), &ctx);
    return d;
  });
}

template <size_t N, class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, size_t, const uint8_t*),
          void (*Final)(Ctx*, size_t, uint8_t*)>
void RunNettle(benchmark::State& state) {
  Run(state, [](const unsigned char* p, uint32_t n) {
    std::array<unsigned char, N> d;
    Ctx ctx;
    Init(&ctx);
    Update(&ctx, n, p);
    Final(&ctx, N, d.data());
    return d;
  });
}

// The incremental form: one context reused through the virtual interface, the message fed in
// pieces of 1000 bytes (not a multiple of any block, so the carried partial block is exercised).
void RunIncremental(benchmark::State& state, std::unique_ptr<qz::TDigestContext> c) {
  Run(state, [&c](const unsigned char* p, uint32_t n) {
    std::array<unsigned char, 64> d;
    for (uint32_t at = 0; at < n; at += 1000) c->Update(p + at, std::min<uint32_t>(1000, n - at));
    c->Finish(d.data());
    return d;
  });
}

void MD2_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestMD2); }
void MD2_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewMD2Context()); }
void MD4_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewMD4Context()); }
void MD5_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewMD5Context()); }
void SHA1_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewSHA1Context()); }
void RIPEMD160_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewRIPEMD160Context()); }
void MD2_CryptoPP(benchmark::State& s) { RunCryptoPP<CryptoPP::Weak::MD2, 16>(s); }
void MD2_Nettle(benchmark::State& s) { RunNettle<16, md2_ctx, md2_init, md2_update, md2_digest>(s); }
void MD4_Nettle(benchmark::State& s) { RunNettle<16, md4_ctx, md4_init, md4_update, md4_digest>(s); }
void MD5_Nettle(benchmark::State& s) { RunNettle<16, md5_ctx, md5_init, md5_update, md5_digest>(s); }
void SHA1_Nettle(benchmark::State& s) { RunNettle<20, sha1_ctx, sha1_init, sha1_update, sha1_digest>(s); }
void RIPEMD160_Nettle(benchmark::State& s) {
  RunNettle<20, ripemd160_ctx, ripemd160_init, ripemd160_update, ripemd160_digest>(s);
}
void MD4_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestMD4); }
void MD4_OpenSSL(benchmark::State& s) { RunOpenSSL<16, MD4_CTX, MD4_Init, MD4_Update, MD4_Final>(s); }
void MD4_CryptoPP(benchmark::State& s) { RunCryptoPP<CryptoPP::Weak::MD4, 16>(s); }
void MD5_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestMD5); }
void MD5_OpenSSL(benchmark::State& s) { RunOpenSSL<16, MD5_CTX, MD5_Init, MD5_Update, MD5_Final>(s); }
void MD5_CryptoPP(benchmark::State& s) { RunCryptoPP<CryptoPP::Weak::MD5, 16>(s); }
void SHA1_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestSHA1); }
// Without the SHA extensions: the path a processor lacking them takes (the vector schedule,
// AVX2 here). Its peer is OpenSSL run with OPENSSL_ia32cap=":~0x20000000" (the SHA bit
// masked), in the same run. The SSSE3 and scalar rows force the paths below it.
void SHA1_QZPortable(benchmark::State& s) {
  const bool saved = qz::SHA1UsingHardware();
  qz::SHA1UseHardware(false);
  Run(s, qz::ExtractDigestSHA1);
  qz::SHA1UseHardware(saved);
}
void SHA1_QZSSSE3(benchmark::State& s) {
  qz::cpu::ScopedMask mask(qz::cpu::kSHA | qz::cpu::kAVX2);
  Run(s, qz::ExtractDigestSHA1);
}
void SHA1_QZScalar(benchmark::State& s) {
  qz::cpu::ScopedMask mask(qz::cpu::kSHA | qz::cpu::kAVX2 | qz::cpu::kSSSE3);
  Run(s, qz::ExtractDigestSHA1);
}
void SHA1_OpenSSL(benchmark::State& s) { RunOpenSSL<20, SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>(s); }
void SHA1_CryptoPP(benchmark::State& s) { RunCryptoPP<CryptoPP::SHA1, 20>(s); }
void RIPEMD160_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestRIPEMD160); }
void RIPEMD160_OpenSSL(benchmark::State& s) {
  RunOpenSSL<20, RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>(s);
}
void RIPEMD160_CryptoPP(benchmark::State& s) { RunCryptoPP<CryptoPP::RIPEMD160, 20>(s); }

void SHA256_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestSHA256); }
void SHA256_QZPortable(benchmark::State& s) {
  const bool saved = qz::SHA256UsingHardware();
  qz::SHA256UseHardware(false);
  Run(s, qz::ExtractDigestSHA256);
  qz::SHA256UseHardware(saved);
}
// The portable C++ rounds: the SHA extensions and AVX2 masked.
void SHA256_QZScalar(benchmark::State& s) {
  qz::cpu::ScopedMask mask(qz::cpu::kSHA | qz::cpu::kAVX2);
  Run(s, qz::ExtractDigestSHA256);
}
void SHA256_OpenSSL(benchmark::State& s) { RunOpenSSL<32, SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>(s); }
void SHA512_QZ(benchmark::State& s) { Run(s, qz::ExtractDigestSHA512); }
void SHA512_QZPortable(benchmark::State& s) {
  const bool saved = qz::SHA512UsingAvx2();
  qz::SHA512UseAvx2(false);
  Run(s, qz::ExtractDigestSHA512);
  qz::SHA512UseAvx2(saved);
}
void SHA256_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewSHA256Context()); }
void SHA512_QZIncremental(benchmark::State& s) { RunIncremental(s, qz::NewSHA512Context()); }
void SHA512_OpenSSL(benchmark::State& s) { RunOpenSSL<64, SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>(s); }
void SHA512_CryptoPP(benchmark::State& s) { RunCryptoPP<CryptoPP::SHA512, 64>(s); }

#define QZ_DIGEST_BENCH(fn) BENCHMARK(fn)->Arg(64)->Arg(16384)->Arg(1 << 20)
QZ_DIGEST_BENCH(MD2_QZ);
QZ_DIGEST_BENCH(MD2_QZIncremental);
QZ_DIGEST_BENCH(MD2_CryptoPP);
QZ_DIGEST_BENCH(MD2_Nettle);
QZ_DIGEST_BENCH(MD4_QZ);
QZ_DIGEST_BENCH(MD4_QZIncremental);
QZ_DIGEST_BENCH(MD4_OpenSSL);
QZ_DIGEST_BENCH(MD4_CryptoPP);
QZ_DIGEST_BENCH(MD4_Nettle);
QZ_DIGEST_BENCH(MD5_QZ);
QZ_DIGEST_BENCH(MD5_QZIncremental);
QZ_DIGEST_BENCH(MD5_OpenSSL);
QZ_DIGEST_BENCH(MD5_CryptoPP);
QZ_DIGEST_BENCH(MD5_Nettle);
QZ_DIGEST_BENCH(SHA1_QZ);
QZ_DIGEST_BENCH(SHA1_QZIncremental);
QZ_DIGEST_BENCH(SHA1_QZPortable);
QZ_DIGEST_BENCH(SHA1_QZSSSE3);
QZ_DIGEST_BENCH(SHA1_QZScalar);
QZ_DIGEST_BENCH(SHA1_OpenSSL);
QZ_DIGEST_BENCH(SHA1_CryptoPP);
QZ_DIGEST_BENCH(SHA1_Nettle);
QZ_DIGEST_BENCH(RIPEMD160_QZ);
QZ_DIGEST_BENCH(RIPEMD160_QZIncremental);
QZ_DIGEST_BENCH(RIPEMD160_OpenSSL);
QZ_DIGEST_BENCH(RIPEMD160_CryptoPP);
QZ_DIGEST_BENCH(RIPEMD160_Nettle);

// SHA-2 at 64 B, 16 KiB and 1 MiB. OpenSSL takes its best path on this processor (SHA
// extensions for SHA-256, AVX2 for SHA-512); its portable-class path for SHA-256 is measured by
// running the binary with OPENSSL_ia32cap=":~0x20000000" (OpenSSL's SHA bit masked), beside
// SHA256_QZPortable, ours with the SHA extensions masked (the AVX2 schedule where there is one).
#define QZ_SHA2_BENCH(fn) BENCHMARK(fn)->Arg(64)->Arg(16384)->Arg(1 << 20)
QZ_SHA2_BENCH(SHA256_QZ);
QZ_SHA2_BENCH(SHA256_QZIncremental);
QZ_SHA2_BENCH(SHA256_QZPortable);
QZ_SHA2_BENCH(SHA256_QZScalar);
QZ_SHA2_BENCH(SHA256_OpenSSL);
QZ_SHA2_BENCH(SHA512_QZ);
QZ_SHA2_BENCH(SHA512_QZPortable);
QZ_SHA2_BENCH(SHA512_QZIncremental);
QZ_SHA2_BENCH(SHA512_OpenSSL);
QZ_SHA2_BENCH(SHA512_CryptoPP);

}  // namespace
