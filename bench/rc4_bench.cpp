// RC4 beside OpenSSL's assembly RC4, 16 KiB per iteration.
#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <vector>

#include "ComponentBesideCryptoPP.h"
#include "symmetric/QZCryptoRC4.h"

namespace {

using namespace component_beside_cryptopp;

// Times RC4 through the component, the free functions and OpenSSL, with the key given to the
// component once before timing but set up inside the timed loop for the other two.
void BM_RC4_Stream(benchmark::State& state) {
  qz::TQZ_RC4Cryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  Component(state, c, qz::cmECB);
}
BENCHMARK(BM_RC4_Stream);

void BM_Core_RC4(benchmark::State& state) {
  auto d = Data();
  qz::RC4ExtendedKey x;
  for (auto _ : state) {
    // RC4's state moves on with every byte, so a fresh set-up makes each pass start at the same
    // point of the keystream.
    qz::RC4KeySetup(kKey, 16, &x);
    qz::RC4BlockCipher(&x, d.data(), kSize);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC4);

void BM_Peer_RC4_OpenSSL(benchmark::State& state) {
  auto d = Data();
  std::vector<uint8_t> out(kSize);
  RC4_KEY k;
  for (auto _ : state) {
    RC4_set_key(&k, 16, kKey);
    RC4(&k, kSize, d.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}
BENCHMARK(BM_Peer_RC4_OpenSSL);

}  // namespace
