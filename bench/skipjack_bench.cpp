// Skipjack beside Crypto++, 16 KiB per iteration.
#include <benchmark/benchmark.h>

#include <cryptopp/skipjack.h>

#include "ComponentBesideCryptoPP.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace {

using namespace component_beside_cryptopp;

// Times Skipjack through the component in ECB and CBC, through the free block function, and
// through Crypto++, with a 10-byte key.
void BM_SkipJack_ECB(benchmark::State& state) {
  qz::TQZ_SkipJackCryptography c(nullptr);
  c.SetUserKey(kKey, 10);
  Component(state, c, qz::cmECB);
}
BENCHMARK(BM_SkipJack_ECB);

void BM_SkipJack_CBC(benchmark::State& state) {
  qz::TQZ_SkipJackCryptography c(nullptr);
  c.SetUserKey(kKey, 10);
  Component(state, c, qz::cmCBC);
}
BENCHMARK(BM_SkipJack_CBC);

void BM_Core_SkipJack(benchmark::State& state) {
  auto d = Data();
  qz::SkipJackExtendedKey x;
  // No length is passed: Skipjack's key is fixed at 80 bits. Expanding it here keeps that cost out
  // of the timing.
  qz::SkipJackKeySetup(kKey, &x);
  for (auto _ : state) {
    for (size_t o = 0; o < kSize; o += 8) qz::SkipJackBlockEncrypt(&x, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_SkipJack);

// The 0 stands for no explicit round count, as Skipjack's 32 rounds are fixed.
BENCHMARK(PeerECB<CryptoPP::SKIPJACK, 0, 10>)->Name("BM_Peer_SkipJack_ECB_CryptoPP");
BENCHMARK(PeerCBC<CryptoPP::SKIPJACK, 0, 10>)->Name("BM_Peer_SkipJack_CBC_CryptoPP");

}  // namespace
