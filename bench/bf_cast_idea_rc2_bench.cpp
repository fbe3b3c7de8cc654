// Blowfish, CAST-128, IDEA and RC2 beside OpenSSL (Crypto++ for IDEA, which Debian's OpenSSL
// lacks), same data sizes in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rc2.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "framework/Streams.h"

namespace {

// 16384 bytes, or 2048 blocks of the 8 bytes that all four ciphers work on.
constexpr size_t kBulk = 16 * 1024;
const unsigned char kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// Gives every run the same input: byte i is 31 * i + 7 modulo 256, so the buffer starts 7, 38, 69
// and byte 9 wraps from 286 to 30. As 31 is odd, each 256-byte stretch holds every byte value
// once, and then the pattern repeats.
std::vector<unsigned char> Data(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 31 + 7);
  return v;
}

// --- cores, 16 KiB ECB ---

void BM_Core_BF_ECB(benchmark::State& state) {
  // The key schedule stays outside the timed loop, so the row shows block encryption alone. The
  // buffer is encrypted in place, and each iteration works on the output of the one before.
  qz::BFExtendedKey k;
  qz::BFKeySetup(kKey, 16, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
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
    // BF_ecb_encrypt handles one 8-byte block per call, so an iteration makes 2048 calls, where
    // the core takes the whole buffer in one.
    for (size_t o = 0; o < kBulk; o += 8) BF_ecb_encrypt(d.data() + o, d.data() + o, &k, BF_ENCRYPT);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_BF_ECB);

// Times the key schedule alone, so no byte rate is reported. Passing the address of k to
// DoNotOptimize keeps the schedule from being dropped as unused work.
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

void BM_Core_IDEA_ECB(benchmark::State& state) {
  qz::IdeaExtendedKey k;
  // No length is passed, because an IDEA key is always 16 bytes.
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
    // The null second argument means no block is XORed in, which makes this plain ECB over the
    // whole buffer in one call.
    e.AdvancedProcessBlocks(d.data(), nullptr, d.data(), kBulk, 0);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_CryptoPP_IDEA_ECB);

void BM_Core_IDEA_Chained(benchmark::State& state) {
  qz::IdeaExtendedKey k;
  qz::IdeaKeySetup(kKey, k);
  auto d = Data(kBulk);
  for (auto _ : state) {
    // Chains by hand in the manner of CBC. The first block has no predecessor, so it is left as it
    // is and serves as the starting vector; the loop begins at offset 8 and encrypts the other
    // 2047 blocks.
    for (size_t o = 8; o < kBulk; o += 8) {
      uint64_t a, b;
      // memcpy loads the blocks without alignment or aliasing trouble. Byte order does not matter,
      // since both values are loaded the same way and only XORed.
      std::memcpy(&a, d.data() + o, 8);
      // This is the block encrypted in the previous step, so the blocks depend on each other and
      // cannot be processed in parallel. That dependency is what separates this row from the ECB
      // one.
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
  // The vector is given once. The mode object keeps the last ciphertext block between calls, so
  // each iteration continues the chain of the previous one.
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
  // RC2 takes an effective key size in bits besides the key length in bytes. Both sides must use
  // the same pair, here 16 and 128, or the schedules would differ.
  RC2_set_key(&k, 16, kKey, 128);
  auto d = Data(kBulk);
  for (auto _ : state) {
    for (size_t o = 0; o < kBulk; o += 8) RC2_ecb_encrypt(d.data() + o, d.data() + o, &k, RC2_ENCRYPT);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_RC2_ECB);

// --- through the components, beside the peers: 16 KiB in ECB and CBC ---

template <typename C>
void Component(benchmark::State& state, qz::TCipherMode mode, bool decrypt, size_t size = kBulk) {
  // Key, vector and mode are set once; the timed part is the full Encrypt or Decrypt call with its
  // result stream. Decrypt rows are fed the same pattern as Encrypt rows, not real ciphertext.
  C c(nullptr);
  c.SetUserKey(kKey, 16);
  // Eight bytes, one block: the first half of kKey, which Evp below uses as its vector too.
  c.SetInitVector(kKey, 8);
  c.SetCipherMode(mode);
  auto d = Data(size);
  for (auto _ : state) {
    if (decrypt) c.Decrypt(d.data(), uint32_t(size));
    else c.Encrypt(d.data(), uint32_t(size));
    benchmark::DoNotOptimize(decrypt ? c.GetDecryptedData().Memory() : c.GetEncryptedData().Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// OpenSSL's EVP interface (the legacy provider holds these ciphers).
void Evp(benchmark::State& state, const char* name, bool decrypt, size_t size = kBulk) {
  // Function-local statics load each provider once, on the first call, and keep it for the rows
  // that follow.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so it is
  // requested as well.
  static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  benchmark::DoNotOptimize(legacy);
  benchmark::DoNotOptimize(deflt);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  // Without the cipher this row is reported as an error and the remaining rows still run.
  if (!cipher) {
    state.SkipWithError("cipher not available");
    return;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Initialisation takes two steps: this call binds the cipher without a key, so that the length
  // can be set before the second call expands the key.
  EVP_CipherInit_ex2(ctx, cipher, nullptr, nullptr, decrypt ? 0 : 1, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, 16);
  // The null cipher keeps the one already bound. Key and vector are set only here, so in CBC the
  // chain runs on from one iteration to the next.
  EVP_CipherInit_ex2(ctx, nullptr, kKey, kKey, decrypt ? 0 : 1, nullptr);
  // With padding off and sizes that are whole blocks, each update returns all of its output. With
  // it on, decryption would hold back the last block for a final call that the loop does not make.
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
  } modes[] = {{"ECB_Encrypt", qz::cmECB, false}, {"ECB_Decrypt", qz::cmECB, true},
               {"CBC_Encrypt", qz::cmCBC, false}, {"CBC_Decrypt", qz::cmCBC, true}};
  for (const auto& m : modes) {
    // Builds the name to fetch: "CAST5" becomes "CAST5-ECB" or "CAST5-CBC".
    const std::string evp = std::string(evpName) + (m.m == qz::cmECB ? "-ECB" : "-CBC");
    // 16 KiB (the unsuffixed names), then a 64-byte message with the same key kept on both
    // sides: the component's per-operation cost, key expansion included.
    for (size_t size : {kBulk, size_t{64}}) {
      // Gives names such as qz/BF_ECB_Encrypt and OpenSSL_EVP/BF_ECB_Encrypt/64. Four modes, two
      // sizes and two sides make 16 rows per cipher.
      const std::string suffix = size == kBulk ? "" : "/64";
      benchmark::RegisterBenchmark(("qz/" + name + "_" + m.mode + suffix).c_str(),
                                   [m, size](benchmark::State& st) { Component<C>(st, m.m, m.decrypt, size); });
      // The captures are copies because the benchmarks run after Pair has returned. The copied evp
      // string also keeps the pointer from c_str() valid.
      benchmark::RegisterBenchmark(("OpenSSL_EVP/" + name + "_" + m.mode + suffix).c_str(),
                                   [evp, m, size](benchmark::State& st) { Evp(st, evp.c_str(), m.decrypt, size); });
    }
  }
}

// Initialising this constant registers the rows before main starts; the value itself carries no
// information.
const bool kPairs = [] {
  Pair<qz::TQZ_BFCryptography>("BF", "BF");
  Pair<qz::TQZ_CASTCryptography>("CAST", "CAST5");
  Pair<qz::TQZ_RC2Cryptography>("RC2", "RC2");
  // IDEA has no EVP rows here, so its component is registered without Pair, at 16 KiB only; the
  // CryptoPP/IDEA rows below are its peers. The size is spelled out because a default argument is
  // lost when a function is passed as a pointer.
  for (const auto& m : {std::pair{"ECB_Encrypt", qz::cmECB}, std::pair{"CBC_Encrypt", qz::cmCBC}})
    benchmark::RegisterBenchmark((std::string("qz/IDEA_") + m.first).c_str(), Component<qz::TQZ_IDEACryptography>,
                                 m.second, false, kBulk);
  benchmark::RegisterBenchmark("qz/IDEA_CBC_Decrypt", Component<qz::TQZ_IDEACryptography>, qz::cmCBC, true, kBulk);
  return true;
}();

// OpenSSL's own CBC loops, without EVP.
void BM_OpenSSL_BF_CBC_Encrypt(benchmark::State& state) {
  BF_KEY k;
  BF_set_key(&k, 16, kKey);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    // BF_cbc_encrypt overwrites the vector with the last ciphertext block. A fresh copy makes
    // every iteration encrypt the same message from the same start.
    unsigned char iv[8];
    std::memcpy(iv, kKey, 8);
    BF_cbc_encrypt(in.data(), out.data(), kBulk, &k, iv, BF_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_BF_CBC_Encrypt);

void BM_OpenSSL_CAST_CBC_Encrypt(benchmark::State& state) {
  CAST_KEY k;
  CAST_set_key(&k, 16, kKey);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    unsigned char iv[8];
    std::memcpy(iv, kKey, 8);
    // The length is in bytes and the function walks the chain itself, so one call covers the
    // buffer. It updates iv as the Blowfish call does, hence the copy.
    CAST_cbc_encrypt(in.data(), out.data(), kBulk, &k, iv, CAST_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_CAST_CBC_Encrypt);

void BM_OpenSSL_RC2_CBC_Encrypt(benchmark::State& state) {
  RC2_KEY k;
  RC2_set_key(&k, 16, kKey, 128);
  auto in = Data(kBulk);
  // A separate output leaves the input untouched, so every iteration encrypts the same plaintext.
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    unsigned char iv[8];
    std::memcpy(iv, kKey, 8);
    RC2_cbc_encrypt(in.data(), out.data(), kBulk, &k, iv, RC2_ENCRYPT);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
BENCHMARK(BM_OpenSSL_RC2_CBC_Encrypt);


template <typename Mode>
void CryptoPPIdea(benchmark::State& state) {
  Mode m;
  // ECB takes no vector, while CBC must be given one when it is keyed, so the two need different
  // calls. is_base_of also holds when both types are the same class, which is the case for the ECB
  // row.
  if constexpr (std::is_base_of_v<CryptoPP::ECB_Mode<CryptoPP::IDEA>::Encryption, Mode>) m.SetKey(kKey, 16);
  else m.SetKeyWithIV(kKey, 16, kKey);
  auto in = Data(kBulk);
  std::vector<unsigned char> out(kBulk);
  for (auto _ : state) {
    m.ProcessData(out.data(), in.data(), kBulk);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kBulk);
}
// The explicit names replace the template spelling, so these rows match the qz/IDEA_ ones.
BENCHMARK_TEMPLATE(CryptoPPIdea, CryptoPP::ECB_Mode<CryptoPP::IDEA>::Encryption)->Name("CryptoPP/IDEA_ECB_Encrypt");
BENCHMARK_TEMPLATE(CryptoPPIdea, CryptoPP::CBC_Mode<CryptoPP::IDEA>::Encryption)->Name("CryptoPP/IDEA_CBC_Encrypt");
BENCHMARK_TEMPLATE(CryptoPPIdea, CryptoPP::CBC_Mode<CryptoPP::IDEA>::Decryption)->Name("CryptoPP/IDEA_CBC_Decrypt");

// --- Blowfish's key schedule at the start of every operation: a 64-byte EncryptString beside a
// fresh OpenSSL key set-up and the same 64 bytes ---

void BM_BF_EncryptString64(benchmark::State& state) {
  // The key is set once, before the loop, so each iteration is an operation under an unchanged
  // key. The next benchmark changes it every time.
  qz::TQZ_BFCryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  const std::string text(64, 'x');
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
    // Changing one byte makes each key differ from the one before, even when the byte wraps from
    // 255 to 0. The local copy is needed because kKey is const.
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
    // Declared and filled inside the loop, so the timing covers a full key schedule plus eight
    // single-block calls.
    BF_KEY k;
    BF_set_key(&k, 16, kKey);
    for (int o = 0; o < 64; o += 8) BF_ecb_encrypt(in + o, out + o, &k, BF_ENCRYPT);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_OpenSSL_BF_SetKeyAndEncrypt64);

void BM_OpenSSL_EVP_BF_SetKeyAndEncrypt64(benchmark::State& state) {
  // BF-ECB comes from the legacy provider, so this one is enough here.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  benchmark::DoNotOptimize(legacy);
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char in[64], out[80];
  std::memset(in, 'x', 64);
  for (auto _ : state) {
    // The set-up is repeated on purpose, as its cost is what this row measures. The context is
    // reused, so its allocation is not timed, and the key is expanded at the second init call,
    // after its length is set.
    EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(ctx, 16);
    EVP_EncryptInit_ex2(ctx, nullptr, kKey, nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    EVP_EncryptUpdate(ctx, out, &n, in, 64);
    benchmark::DoNotOptimize(out);
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
}
BENCHMARK(BM_OpenSSL_EVP_BF_SetKeyAndEncrypt64);

}  // namespace
