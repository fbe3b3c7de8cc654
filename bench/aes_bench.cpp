// AES through the component as callers use it (result stream, the key kept, so the expansion is
// the cache's copy) beside OpenSSL's EVP interface with its context kept, every mode, both
// directions where they differ, at 64 bytes, 16 KiB and 1 MiB, AES-128 and AES-256.
// Names: AES/<bits>/<mode>_<Encrypt|Decrypt>/<bytes>/<QZ|OpenSSL>.
//
// The paths: a run takes the fastest path the processor has (VAES, then AES-NI). To compare the
// constant-time code with OpenSSL's, mask the AES instructions on both sides in one run:
//   QZ_CPU_MASK=aes OPENSSL_ia32cap="~0x200000000000000" qz_bench --benchmark_filter=AES/
// (QZ runs its vector-permute path, on AVX2 where the processor has it: QZ_CPU_MASK=aes,avx2
// times the SSSE3 one; OpenSSL runs its vector-permute code). QZ_CPU_MASK=vaes times the AES-NI
// path alone, beside OPENSSL_ia32cap=":~0x20000010000" (VAES and AVX-512F masked). Run with repetitions and random
// interleaving on a shared machine.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "ComponentBesideEvp.h"
#include "symmetric/QZCryptoAES.h"

namespace {

const unsigned char kKey[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                                0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                                0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
const unsigned char kIV[16] = {0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
                               0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};

using component_beside_evp::Data;

void QZ(benchmark::State& state, int bits, qz::TCipherMode mode, bool decrypt, size_t size) {
  qz::TQZ_AESCryptography c(nullptr);
  c.SetUserKey(kKey, static_cast<uint32_t>(bits / 8));
  c.SetInitVector(kIV, 16);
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
  state.SetLabel(qz::AESPathName());
}

const bool kRegistered = [] {
  const struct {
    const char* name;
    const char* evp;
    qz::TCipherMode mode;
    bool decrypt;
  } modes[] = {
      {"ECB_Encrypt", "ECB", qz::cmECB, false}, {"ECB_Decrypt", "ECB", qz::cmECB, true},
      {"CBC_Encrypt", "CBC", qz::cmCBC, false}, {"CBC_Decrypt", "CBC", qz::cmCBC, true},
      {"CFB_Encrypt", "CFB", qz::cmCFB, false}, {"CFB_Decrypt", "CFB", qz::cmCFB, true},
      {"OFB", "OFB", qz::cmOFB, false},         {"CTR", "CTR", qz::cmCTR, false},
  };
  for (int bits : {128, 256})
    for (const auto& m : modes)
      for (size_t size : {size_t{64}, size_t{16384}, size_t{1} << 20}) {
        const std::string base = "AES/" + std::to_string(bits) + "/" + m.name + "/" + std::to_string(size);
        const std::string evp = "AES-" + std::to_string(bits) + "-" + m.evp;
        benchmark::RegisterBenchmark((base + "/QZ").c_str(),
                                     [=](benchmark::State& st) { QZ(st, bits, m.mode, m.decrypt, size); });
        benchmark::RegisterBenchmark((base + "/OpenSSL").c_str(), [=](benchmark::State& st) {
          component_beside_evp::Evp(st, evp.c_str(), m.decrypt, size, kKey, bits / 8, kIV);
        });
      }
  return true;
}();

}  // namespace
