// A component as callers use it (result stream, key re-expanded per call) beside Crypto++'s
// mode objects with the key set once, 16 KiB per iteration. BM_<cipher>_<mode> is the
// component, BM_Peer_<cipher>_<mode> the peer, BM_Core_* the free functions alone. Run with
// --benchmark_enable_random_interleaving and repetitions on a shared machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/modes.h>

#include <vector>

#include "symmetric/QZSymmCrypto.h"

namespace component_beside_cryptopp {

constexpr size_t kSize = 16 * 1024;
inline const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

inline std::vector<uint8_t> Data() {
  std::vector<uint8_t> d(kSize);
  for (size_t i = 0; i < kSize; ++i) d[i] = static_cast<uint8_t>(i * 7);
  return d;
}

inline void Done(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize); }

// 16 KiB into the result stream, the key re-expanded per call.
template <typename C>
void Component(benchmark::State& state, C& c, qz::TCipherMode mode) {
  auto d = Data();
  c.SetCipherMode(mode);
  c.SetInitVector(kKey + 8, 8);
  for (auto _ : state) {
    c.Encrypt(d.data(), kSize);
    benchmark::DoNotOptimize(c.GetEncryptedData().Memory());
  }
  Done(state);
}

// Crypto++'s mode objects with the key set once; CBC restarts from the vector every call, as
// the component does.
template <typename Mode>
void Peer(benchmark::State& state, Mode& m, bool resync) {
  auto d = Data();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    if (resync) m.Resynchronize(kKey + 8);
    m.ProcessData(out.data(), d.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}

template <typename Cipher, int Rounds, int KeyLen>
void PeerECB(benchmark::State& state) {
  typename CryptoPP::ECB_Mode<Cipher>::Encryption m;
  if (Rounds)
    m.SetKeyWithRounds(kKey, KeyLen, Rounds);
  else
    m.SetKey(kKey, KeyLen);
  Peer(state, m, false);
}

template <typename Cipher, int Rounds, int KeyLen>
void PeerCBC(benchmark::State& state) {
  typename CryptoPP::CBC_Mode<Cipher>::Encryption m;
  CryptoPP::AlgorithmParameters params =
      CryptoPP::MakeParameters(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(kKey + 8, 8));
  if (Rounds) params(CryptoPP::Name::Rounds(), Rounds);
  m.SetKey(kKey, KeyLen, params);
  Peer(state, m, true);
}

}  // namespace component_beside_cryptopp
