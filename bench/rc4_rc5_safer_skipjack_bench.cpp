// RC4, RC5, SAFER and Skipjack beside the fastest peer that has each cipher (OpenSSL's
// assembly RC4; Crypto++ for the others, which OpenSSL lacks or leaves out of its default
// build), 16 KiB per iteration. The comparisons are BM_<cipher>_<mode> (the component, as
// callers use it: result stream, key re-expanded per call) against BM_Peer_<cipher>_<mode>;
// BM_Core_* time the free functions alone. Run with --benchmark_enable_random_interleaving
// and repetitions on a shared machine.
#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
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
#include "symmetric/QZSymmCrypto.h"

namespace {

// Times each cipher on one shared 16 KiB buffer pattern and one shared key. The component
// benchmarks set their key and hand over to Component, which sets mode and vector and runs the
// timed loop; the core ones call the free functions on the buffer in place; the Crypto++ ones
// build a keyed mode object and pass it to Peer. Each path ends in Done, which turns iterations
// into bytes, so the reported throughputs compare directly. The size must stay a multiple of 8,
// the block step used below.
constexpr size_t kSize = 16 * 1024;
// Also supplies the initialization vector: bytes 8 to 15, FE DC BA 98 76 54 32 10, are passed as
// kKey + 8. Skipjack takes only the first 10 bytes as its key.
const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

std::vector<uint8_t> Data() {
  std::vector<uint8_t> d(kSize);
  // The cast keeps the low byte, so i = 37 gives 259 and stores 3. As 7 is odd, the pattern runs
  // through all 256 byte values before it repeats.
  for (size_t i = 0; i < kSize; ++i) d[i] = static_cast<uint8_t>(i * 7);
  return d;
}

void Done(benchmark::State& state) {
  // Must run after the timed loop, when the iteration count is final: 1000 iterations report
  // 16,384,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

// --- through the components: 16 KiB into the result stream, the key re-expanded per call ---

template <typename C>
void Component(benchmark::State& state, C& c, qz::TCipherMode mode) {
  auto d = Data();
  c.SetCipherMode(mode);
  // Set for every mode, though only a chained mode such as CBC needs a vector; its 8 bytes match
  // the block size of RC5, SAFER and Skipjack.
  c.SetInitVector(kKey + 8, 8);
  for (auto _ : state) {
    c.Encrypt(d.data(), kSize);
    benchmark::DoNotOptimize(c.GetEncryptedData().Memory());
  }
  Done(state);
}

void BM_RC4_Stream(benchmark::State& state) {
  qz::TQZ_RC4Cryptography c(nullptr);
  c.SetUserKey(kKey, 16);
  // RC4 is a stream cipher without block chaining; the ECB value fills the mode parameter that
  // Component shares with the block ciphers.
  Component(state, c, qz::cmECB);
}
BENCHMARK(BM_RC4_Stream);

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

void BM_SkipJack_ECB(benchmark::State& state) {
  qz::TQZ_SkipJackCryptography c(nullptr);
  // Skipjack has an 80-bit key, hence 10 bytes here and a KeyLen of 10 in the peer registrations.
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

// --- cores ---

void BM_Core_RC4(benchmark::State& state) {
  auto d = Data();
  qz::RC4ExtendedKey x;
  for (auto _ : state) {
    // Set-up belongs inside the loop, because ciphering advances the RC4 state and the next pass
    // would otherwise continue the keystream.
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
  // Expanded once outside the loop, so only block encryption is timed. The 16 key bytes and 12
  // rounds must match the template arguments of the RC5 peers.
  qz::RC5KeySetup(kKey, 16, 12, &x);
  for (auto _ : state) {
    // Makes 16384 / 8 = 2048 separate calls, one per block. Encryption is in place, so each
    // iteration takes the previous one's ciphertext as its input.
    for (size_t o = 0; o < kSize; o += 8) qz::RC5BlockEncrypt(&x, reinterpret_cast<qz::RC5Data*>(d.data() + o));
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC5);

void BM_Core_SaferSK(benchmark::State& state) {
  auto d = Data();
  uint8_t x[qz::SAFER_EXT_KEY_BYTE_LEN];
  // The 6 rounds equal the Rounds argument of the SAFER_SK peers; change both together.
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
  qz::SkipJackKeySetup(kKey, &x);
  for (auto _ : state) {
    for (size_t o = 0; o < kSize; o += 8) qz::SkipJackBlockEncrypt(&x, d.data() + o);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_SkipJack);

void BM_Core_RC5_Blocks(benchmark::State& state) {
  auto d = Data();
  qz::RC5ExtendedKey x;
  qz::RC5KeySetup(kKey, 16, 12, &x);
  for (auto _ : state) {
    // The last argument counts blocks, not bytes: 2048 for the whole buffer. Set against
    // BM_Core_RC5, this shows what one bulk call gains over a call per block.
    qz::RC5EncryptBlocks(&x, d.data(), kSize / 8);
    benchmark::DoNotOptimize(d.data());
  }
  Done(state);
}
BENCHMARK(BM_Core_RC5_Blocks);

// --- peers ---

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

// Crypto++'s mode objects with the key set once; CBC restarts from the vector every call, as
// the component does.
template <typename Mode>
void Peer(benchmark::State& state, Mode& m, bool resync) {
  auto d = Data();
  std::vector<uint8_t> out(kSize);
  for (auto _ : state) {
    // Without this, CBC would chain on from the last ciphertext block of the previous iteration.
    // ECB keeps no vector, so PeerECB passes false.
    if (resync) m.Resynchronize(kKey + 8);
    m.ProcessData(out.data(), d.data(), kSize);
    benchmark::DoNotOptimize(out.data());
  }
  Done(state);
}

template <typename Cipher, int Rounds, int KeyLen>
void PeerECB(benchmark::State& state) {
  typename CryptoPP::ECB_Mode<Cipher>::Encryption m;
  // Rounds of 0 means the cipher's own default. This is an ordinary if, so both calls must compile
  // for every Cipher used.
  if (Rounds) m.SetKeyWithRounds(kKey, KeyLen, Rounds);
  else m.SetKey(kKey, KeyLen);
  Peer(state, m, false);
}

template <typename Cipher, int Rounds, int KeyLen>
void PeerCBC(benchmark::State& state) {
  typename CryptoPP::CBC_Mode<Cipher>::Encryption m;
  // The vector has to be among the parameters when the key is set, since a Crypto++ CBC object
  // refuses a key without one.
  CryptoPP::AlgorithmParameters params =
      CryptoPP::MakeParameters(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(kKey + 8, 8));
  if (Rounds) params(CryptoPP::Name::Rounds(), Rounds);
  m.SetKey(kKey, KeyLen, params);
  Peer(state, m, true);
}

// Name replaces the template expression in the report, so a filter on BM_Peer_ finds these too.
BENCHMARK(PeerECB<CryptoPP::RC5, 12, 16>)->Name("BM_Peer_RC5_ECB_CryptoPP");
BENCHMARK(PeerCBC<CryptoPP::RC5, 12, 16>)->Name("BM_Peer_RC5_CBC_CryptoPP");
BENCHMARK(PeerECB<CryptoPP::SAFER_SK, 6, 16>)->Name("BM_Peer_SaferSK_ECB_CryptoPP");
BENCHMARK(PeerCBC<CryptoPP::SAFER_SK, 6, 16>)->Name("BM_Peer_SaferSK_CBC_CryptoPP");
BENCHMARK(PeerECB<CryptoPP::SKIPJACK, 0, 10>)->Name("BM_Peer_SkipJack_ECB_CryptoPP");
BENCHMARK(PeerCBC<CryptoPP::SKIPJACK, 0, 10>)->Name("BM_Peer_SkipJack_CBC_CryptoPP");

}  // namespace
