// RC4, RC5, SAFER and Skipjack beside the fastest peer that has each cipher (OpenSSL for RC4,
// Crypto++ for the others), 16 KiB per iteration.
#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <cryptopp/modes.h>
#include <cryptopp/rc5.h>
#include <cryptopp/safer.h>
#include <cryptopp/skipjack.h>

#include <cstring>
#include <string>
#include <vector>

#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace {

constexpr size_t kSize = 16 * 1024;
const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// Bytes repeat with the low eight bits of i * 7: index 36 gives 252, index 37 gives 259 and so 3.
std::vector<uint8_t> Data() {
  std::vector<uint8_t> d(kSize);
  for (size_t i = 0; i < kSize; ++i) d[i] = static_cast<uint8_t>(i * 7);
  return d;
}

// Call it after the loop, when the iteration count is final. A thousand passes report 16,384,000
// bytes.
void Done(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// --- cores ---

void BM_Core_RC4(benchmark::State& state) {
  auto d = Data();
  qz::RC4ExtendedKey x;
  for (auto _ : state) {
    // RC4 changes its state as it produces keystream, so the key is set again on every pass, as in
    // the OpenSSL row. With the same keystream applied in place, the buffer alternates between
    // plaintext and ciphertext.
    qz::RC4KeySetup(kKey, 16, &x);
    qz::RC4BlockCipher(&x, d.data(), kSize);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC4);

void BM_Core_RC5(benchmark::State& state) {
  auto d = Data();
  qz::RC5ExtendedKey x;
  // The 12 rounds must equal those given to Crypto++ in the RC5 peer below, or the times are not
  // comparable.
  qz::RC5KeySetup(kKey, 16, 12, &x);
  for (auto _ : state) {
    for (size_t o = 0; o < kSize; o += 8) qz::RC5BlockEncrypt(&x, reinterpret_cast<qz::RC5Data*>(d.data() + o));
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC5);

void BM_Core_SaferSK(benchmark::State& state) {
  auto d = Data();
  uint8_t x[qz::SAFER_EXT_KEY_BYTE_LEN];
  // Six rounds, as in the SAFER_SK peer below.
  qz::SaferKeySetup(kKey, x, 6, true);
  for (auto _ : state) {
    for (size_t o = 0; o < kSize; o += 8) qz::SaferBlockEncrypt(x, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_SaferSK);

void BM_Core_SkipJack(benchmark::State& state) {
  auto d = Data();
  qz::SkipJackExtendedKey x;
  // The key length is not passed: a Skipjack key is 10 bytes, so only the start of kKey matters.
  // The peer is given the length 10 explicitly.
  qz::SkipJackKeySetup(kKey, &x);
  for (auto _ : state) {
    for (size_t o = 0; o < kSize; o += 8) qz::SkipJackBlockEncrypt(&x, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_SkipJack);

// --- peers ---

void BM_Peer_RC4_OpenSSL(benchmark::State& state) {
  auto d = Data();
  std::vector<uint8_t> out(kSize);
  RC4_KEY k;
  for (auto _ : state) {
    // Timed together with the cipher, to match BM_Core_RC4.
    RC4_set_key(&k, 16, kKey);
    RC4(&k, kSize, d.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}
BENCHMARK(BM_Peer_RC4_OpenSSL);

template <typename Mode>
void PeerMode(benchmark::State& state, Mode& m) {
  auto d = Data();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    m.Resynchronize(kKey);
    m.ProcessData(out.data(), d.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}

// Expects a mode object that the caller has already keyed, so key set-up stays out of the timing.
// No vector is reset, as ECB has none. Unlike the core loops, which make one call per 8-byte
// block, this hands over the whole buffer in one call, and it writes to a separate output, so the
// input is the same on every pass.
template <typename Mode>
void PeerECB(benchmark::State& state, Mode& m) {
  auto d = Data();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    m.ProcessData(out.data(), d.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}

void BM_Peer_RC5_ECB_CryptoPP(benchmark::State& state) {
  CryptoPP::ECB_Mode<CryptoPP::RC5>::Encryption m;
  // SetKeyWithRounds overrides the default round count of Crypto++.
  m.SetKeyWithRounds(kKey, 16, 12);
  PeerECB(state, m);
}
BENCHMARK(BM_Peer_RC5_ECB_CryptoPP);

void BM_Peer_SaferSK_ECB_CryptoPP(benchmark::State& state) {
  CryptoPP::ECB_Mode<CryptoPP::SAFER_SK>::Encryption m;
  m.SetKeyWithRounds(kKey, 16, 6);
  PeerECB(state, m);
}
BENCHMARK(BM_Peer_SaferSK_ECB_CryptoPP);

void BM_Peer_SkipJack_ECB_CryptoPP(benchmark::State& state) {
  CryptoPP::ECB_Mode<CryptoPP::SKIPJACK>::Encryption m;
  // Uses the first 10 bytes of kKey, the only length Skipjack accepts.
  m.SetKey(kKey, 10);
  PeerECB(state, m);
}
BENCHMARK(BM_Peer_SkipJack_ECB_CryptoPP);

}  // namespace
