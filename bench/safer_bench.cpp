// SAFER-SK/6 beside Crypto++, 16 KiB per iteration.
#include <benchmark/benchmark.h>

#include <cryptopp/safer.h>

#include "ComponentBesideCryptoPP.h"
#include "symmetric/QZCryptoSAFER.h"

namespace {

using namespace component_beside_cryptopp;

// Times SAFER through the component in ECB and CBC, through the free block function, and through
// Crypto++'s SAFER_SK with the same 16-byte key.
void BM_SaferSK_ECB(benchmark::State& state) {
  qz::TQZ_SaferCryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  Component(state, c, qz::cmECB);
}
BENCHMARK(BM_SaferSK_ECB);

void BM_SaferSK_CBC(benchmark::State& state) {
  qz::TQZ_SaferCryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  Component(state, c, qz::cmCBC);
}
BENCHMARK(BM_SaferSK_CBC);

void BM_Core_SaferSK(benchmark::State& state) {
  auto d = Data();
  uint8_t x[qz::SAFER_EXT_KEY_BYTE_LEN];
  // Key expansion stays outside the timed loop. The 6 rounds must equal the second template
  // argument of the peers below.
  qz::SaferKeySetup(kKey, x, 6, true);
  for (auto _ : state) {
    // Each 8-byte block is overwritten, so iterations build on earlier ciphertext.
    for (size_t o = 0; o < kSize; o += 8) qz::SaferBlockEncrypt(x, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_SaferSK);

BENCHMARK(PeerECB<CryptoPP::SAFER_SK, 6, 16>)->Name("BM_Peer_SaferSK_ECB_CryptoPP");
BENCHMARK(PeerCBC<CryptoPP::SAFER_SK, 6, 16>)->Name("BM_Peer_SaferSK_CBC_CryptoPP");

}  // namespace
