// DES and triple DES over 16 KiB, ours beside OpenSSL's libcrypto in the same run.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <string>
#include <vector>

#include "symmetric/QZCryptoDES.h"

namespace {

// Measures DES and 3DES at three levels: bare block functions, key expansion alone, and
// whole-buffer or whole-string calls. The rows share one key, one IV and a constant fill, so rows
// with the same name prefix do the same cipher work. Templates pick single or triple DES at
// compile time. The function and component rows end in Done, which turns the iteration count into
// throughput. The EVP rows depend on kProviders, which is set during static initialization, before
// main runs a benchmark. The size must stay a multiple of 8, since nothing here pads the bulk
// data.
constexpr size_t kBytes = 16 * 1024;
// Single DES reads the first 8 bytes, triple DES all 24. The three parts differ, so triple DES
// does not collapse into single DES as it would with equal neighbours. Not const, because the
// casts to DES_cblock* below could not drop a const.
uint8_t kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                    0x76, 0x54, 0x32, 0x10, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};
const uint8_t kIV[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void Done(benchmark::State& state, const std::vector<uint8_t>& buf) {
  benchmark::DoNotOptimize(buf.data());
  // Counts kBytes per iteration, so a benchmark that calls this must process the whole buffer
  // exactly once in each pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

// ---- the block functions -------------------------------------------------------------------

template <bool Triple>
void BM_QZ_Func_ECB(benchmark::State& state) {
  // Room for three schedules serves both instantiations; single DES fills only the first third.
  uint8_t ks[3 * qz::kDESKeyScheduleBytes];
  if (Triple)
    qz::DESTripleKeySetup(kKey, ks);
  else
    qz::DESKeySetup(kKey, ks);
  std::vector<uint8_t> buf(kBytes, 0x5A);
  for (auto _ : state) {
    // Encrypts in place, 16384 / 8 = 2048 calls per pass. Each pass takes the previous pass's
    // output as input, so the buffer needs no refill inside the timed loop.
    for (size_t o = 0; o < kBytes; o += 8) {
      if (Triple)
        qz::DESTripleBlockCipher(ks, buf.data() + o, true);
      else
        qz::DESBlockCipher(ks, buf.data() + o, true);
    }
    // Makes the compiler treat the buffer as observed, so the stores of a pass cannot be dropped.
    benchmark::ClobberMemory();
  }
  Done(state, buf);
}

template <bool Triple>
void BM_QZ_Func_CBC(benchmark::State& state) {
  uint8_t ks[3 * qz::kDESKeyScheduleBytes];
  if (Triple)
    qz::DESTripleKeySetup(kKey, ks);
  else
    qz::DESKeySetup(kKey, ks);
  std::vector<uint8_t> buf(kBytes, 0x5A);
  for (auto _ : state) {
    // r carries the chaining value: the IV for the first block, then the previous ciphertext
    // block. It restarts from kIV on every pass.
    uint64_t r;
    std::memcpy(&r, kIV, 8);
    for (size_t o = 0; o < kBytes; o += 8) {
      uint64_t b;
      // Copying through memcpy avoids alignment and aliasing trouble. Byte order does not matter,
      // as the XOR works on whole blocks loaded the same way.
      std::memcpy(&b, buf.data() + o, 8);
      b ^= r;
      if (Triple)
        qz::DESTripleBlockCipher(ks, &b, true);
      else
        qz::DESBlockCipher(ks, &b, true);
      std::memcpy(buf.data() + o, &b, 8);
      // The next block needs this ciphertext, so blocks cannot overlap in the processor as
      // independent ECB blocks can.
      r = b;
    }
    benchmark::ClobberMemory();
  }
  Done(state, buf);
}

template <bool Triple>
void BM_OpenSSL_Func_ECB(benchmark::State& state) {
  DES_key_schedule s1, s2, s3;
  // The unchecked call skips the parity and weak-key tests. All three schedules are built outside
  // the timed loop, though single DES uses only s1.
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey), &s1);
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey + 8), &s2);
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey + 16), &s3);
  std::vector<uint8_t> buf(kBytes, 0x5A);
  for (auto _ : state) {
    for (size_t o = 0; o < kBytes; o += 8) {
      auto* b = reinterpret_cast<DES_cblock*>(buf.data() + o);
      if (Triple)
        DES_ecb3_encrypt(b, b, &s1, &s2, &s3, DES_ENCRYPT);
      else
        DES_ecb_encrypt(b, b, &s1, DES_ENCRYPT);
    }
    benchmark::ClobberMemory();
  }
  Done(state, buf);
}

template <bool Triple>
void BM_OpenSSL_Func_CBC(benchmark::State& state) {
  DES_key_schedule s1, s2, s3;
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey), &s1);
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey + 8), &s2);
  DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey + 16), &s3);
  std::vector<uint8_t> buf(kBytes, 0x5A);
  for (auto _ : state) {
    // A fresh copy for each pass: both CBC calls below write the last ciphertext block back into
    // the IV they are given.
    DES_cblock iv;
    std::memcpy(iv, kIV, 8);
    if (Triple)
      DES_ede3_cbc_encrypt(buf.data(), buf.data(), kBytes, &s1, &s2, &s3, &iv, DES_ENCRYPT);
    else
      DES_ncbc_encrypt(buf.data(), buf.data(), kBytes, &s1, &iv, DES_ENCRYPT);
    benchmark::ClobberMemory();
  }
  Done(state, buf);
}

// Rows are registered in pairs, ours then the peer's, so they print next to each other. The names
// can be filtered by cipher, mode or size.
BENCHMARK(BM_QZ_Func_ECB<false>)->Name("DES/ECB/16K/qz_func");
BENCHMARK(BM_OpenSSL_Func_ECB<false>)->Name("DES/ECB/16K/openssl_func");
BENCHMARK(BM_QZ_Func_CBC<false>)->Name("DES/CBC/16K/qz_func");
BENCHMARK(BM_OpenSSL_Func_CBC<false>)->Name("DES/CBC/16K/openssl_func");
BENCHMARK(BM_QZ_Func_ECB<true>)->Name("3DES/ECB/16K/qz_func");
BENCHMARK(BM_OpenSSL_Func_ECB<true>)->Name("3DES/ECB/16K/openssl_func");
BENCHMARK(BM_QZ_Func_CBC<true>)->Name("3DES/CBC/16K/qz_func");
BENCHMARK(BM_OpenSSL_Func_CBC<true>)->Name("3DES/CBC/16K/openssl_func");

// No byte count is set, so the result is the time of one key expansion.
void BM_QZ_KeySetup(benchmark::State& state) {
  uint8_t ks[qz::kDESKeyScheduleBytes];
  for (auto _ : state) {
    qz::DESKeySetup(kKey, ks);
    benchmark::DoNotOptimize(ks);
  }
}
void BM_OpenSSL_KeySetup(benchmark::State& state) {
  DES_key_schedule s;
  for (auto _ : state) {
    DES_set_key_unchecked(reinterpret_cast<DES_cblock*>(kKey), &s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_QZ_KeySetup)->Name("DES/KeySetup/qz_func");
BENCHMARK(BM_OpenSSL_KeySetup)->Name("DES/KeySetup/openssl_func");

// ---- the component, beside OpenSSL's fastest interface for whole buffers -------------------

void BM_QZ_Component(benchmark::State& state, uint32_t Quant, qz::TCipherMode mode) {
  qz::TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(Quant);
  // 8 bytes for a Quant of 1, 24 for 3. Key, IV and mode are set before the loop, so only Encrypt
  // is timed.
  c.SetUserKey(kKey, 8 * Quant);
  c.SetInitVector(kIV, 8);
  c.SetCipherMode(mode);
  std::vector<uint8_t> buf(kBytes, 0x5A);
  for (auto _ : state) {
    c.Encrypt(buf.data(), kBytes);  // into EncryptedData, the buffer stays as it is
    benchmark::DoNotOptimize(c.GetEncryptedData().Memory());
  }
  Done(state, buf);
}

BENCHMARK_CAPTURE(BM_QZ_Component, ecb1, 1, qz::cmECB)->Name("DES/ECB/16K/qz_component");
BENCHMARK_CAPTURE(BM_QZ_Component, cbc1, 1, qz::cmCBC)->Name("DES/CBC/16K/qz_component");
BENCHMARK_CAPTURE(BM_QZ_Component, ecb3, 3, qz::cmECB)->Name("3DES/ECB/16K/qz_component");
BENCHMARK_CAPTURE(BM_QZ_Component, cbc3, 3, qz::cmCBC)->Name("3DES/CBC/16K/qz_component");

// OpenSSL 3 keeps single DES in its legacy provider.
const bool kProviders = OSSL_PROVIDER_load(nullptr, "legacy") && OSSL_PROVIDER_load(nullptr, "default");

void BM_OpenSSL_EVP(benchmark::State& state, const char* name, size_t bytes) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  // Without the legacy provider the single DES fetch yields null; the row then reports an error
  // instead of crashing.
  if (!kProviders || !cipher) {
    state.SkipWithError("cipher not available");
    return;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<uint8_t> in(bytes, 0x5A), out(bytes);
  for (auto _ : state) {
    // Initializing inside the loop resets the CBC chain and charges the key schedule to every
    // pass. That weighs little on 16 KiB but much on 64 bytes.
    EVP_EncryptInit_ex2(ctx, cipher, kKey, kIV, nullptr);
    // The data is whole blocks and out has no room for a padding block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // Calls the cipher directly, without the partial-block buffering of EVP_EncryptUpdate, so the
    // length must be a multiple of 8.
    EVP_Cipher(ctx, out.data(), in.data(), static_cast<unsigned>(bytes));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK_CAPTURE(BM_OpenSSL_EVP, des_ecb, "DES-ECB", kBytes)->Name("DES/ECB/16K/openssl_evp");
BENCHMARK_CAPTURE(BM_OpenSSL_EVP, des_cbc, "DES-CBC", kBytes)->Name("DES/CBC/16K/openssl_evp");
BENCHMARK_CAPTURE(BM_OpenSSL_EVP, des3_ecb, "DES-EDE3-ECB", kBytes)->Name("3DES/ECB/16K/openssl_evp");
BENCHMARK_CAPTURE(BM_OpenSSL_EVP, des3_cbc, "DES-EDE3-CBC", kBytes)->Name("3DES/CBC/16K/openssl_evp");

// ---- a short string: the whole call, key expansion and result conversion included -----------

template <uint32_t Quant>
void BM_QZ_EncryptString64(benchmark::State& state) {
  qz::TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(Quant);
  // Neither mode nor IV is set, so the component's defaults apply.
  c.SetUserKey(kKey, 8 * Quant);
  const std::string data(64, 'x');
  // 64 bytes make 8 blocks, few enough for the fixed costs of a call to show.
  for (auto _ : state) benchmark::DoNotOptimize(c.EncryptString(data));
}

BENCHMARK(BM_QZ_EncryptString64<1>)->Name("DES/ECB/64/qz_EncryptString");
BENCHMARK_CAPTURE(BM_OpenSSL_EVP, des_ecb_64, "DES-ECB", 64)->Name("DES/ECB/64/openssl_init_and_EVP_Cipher");
BENCHMARK(BM_QZ_EncryptString64<3>)->Name("3DES/ECB/64/qz_EncryptString");
BENCHMARK_CAPTURE(BM_OpenSSL_EVP, des3_ecb_64, "DES-EDE3-ECB", 64)->Name("3DES/ECB/64/openssl_init_and_EVP_Cipher");

}  // namespace
