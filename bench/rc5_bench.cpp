// RC5-32/12 beside Crypto++ (OpenSSL leaves RC5 out of its default build), 16 KiB per
// iteration.
#include <benchmark/benchmark.h>

#include <cryptopp/rc5.h>

#include "ComponentBesideCryptoPP.h"
#include "symmetric/QZCryptoRC5.h"

namespace {

using namespace component_beside_cryptopp;

// Times RC5 at three levels: the component in ECB and CBC, the free functions, and Crypto++ as the
// peer. The core benchmarks expand the key once before timing. The peer lines repeat the same 12
// rounds and 16-byte key, and these must change together for the figures to stay comparable.
void BM_RC5_ECB(benchmark::State& state) {
  qz::TQZ_RC5Cryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  Component(state, c, qz::cmECB);
}
BENCHMARK(BM_RC5_ECB);

void BM_RC5_CBC(benchmark::State& state) {
  qz::TQZ_RC5Cryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  Component(state, c, qz::cmCBC);
}
BENCHMARK(BM_RC5_CBC);

void BM_Core_RC5(benchmark::State& state) {
  auto d = Data();
  qz::RC5ExtendedKey x;
  qz::RC5KeySetup(kKey, 16, 12, &x);
  for (auto _ : state) {
    // One call per 8-byte block, working in place, so the next iteration encrypts this one's
    // output.
    for (size_t o = 0; o < kSize; o += 8) qz::RC5BlockEncrypt(&x, reinterpret_cast<qz::RC5Data*>(d.data() + o));
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC5);

void BM_Core_RC5_Blocks(benchmark::State& state) {
  auto d = Data();
  qz::RC5ExtendedKey x;
  qz::RC5KeySetup(kKey, 16, 12, &x);
  for (auto _ : state) {
    // Takes a number of blocks, hence the division by 8.
    qz::RC5EncryptBlocks(&x, d.data(), kSize / 8);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC5_Blocks);

BENCHMARK(PeerECB<CryptoPP::RC5, 12, 16>)->Name("BM_Peer_RC5_ECB_CryptoPP");
BENCHMARK(PeerCBC<CryptoPP::RC5, 12, 16>)->Name("BM_Peer_RC5_CBC_CryptoPP");

}  // namespace
