// Every block cipher in every mode, both directions, 16 KiB and 64 bytes per call, through the
// component as callers use it (result stream, key re-expanded per call, no block events) beside
// Crypto++ with its key kept, and beside Nettle for the CFB rows of the ciphers it has.
// Names: Modes/<cipher>/<mode>/<Encrypt|Decrypt>/<bytes>/<QZ|CryptoPP|Nettle>; the ratio of a
// row is the peer's time over QZ's. Run with repetitions and
// --benchmark_enable_random_interleaving on a shared machine.
#include <benchmark/benchmark.h>

#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc2.h>
#include <cryptopp/rc5.h>
#include <cryptopp/safer.h>
#include <cryptopp/skipjack.h>

#include <nettle/arctwo.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/cfb.h>
#include <nettle/des.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace {

// Sized for the longest key, the 24 bytes of 3DES. Shorter keys are prefixes of it: 8 bytes for
// DES, 10 for Skipjack, 16 for the others.
const uint8_t kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                          0x76, 0x54, 0x32, 0x10, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};
const uint8_t kIV[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
constexpr size_t kSizes[] = {16 * 1024, 64};
// The position in this list is the mode number used everywhere below: it is cast to
// qz::TCipherMode and picks the row of kFns. All three orders must agree, or a row would be timed
// under the wrong name.
const char* const kModeNames[] = {"ECB", "CBC", "CFB", "OFB"};

// A repeatable pattern, reduced modulo 256 by the cast: index 36 gives 253, index 37 gives 260 and
// so 4.
std::vector<uint8_t> Data(size_t n) {
  std::vector<uint8_t> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(i * 7 + 1);
  return d;
}

// ---- ours ----

using Factory = std::function<std::unique_ptr<qz::TQZ_SymmCryptography>()>;

// Returns a recipe rather than an object, so each benchmark run builds its own component. The
// captures are copies, which lets the recipe outlive this call. The optional configure step runs
// before SetUserKey, so the key arrives at an object that already has its settings; an empty
// function is skipped.
template <typename C>
Factory Make(uint32_t keyBytes, std::function<void(C&)> configure = {}) {
  return [=] {
    auto c = std::make_unique<C>(nullptr);
    if (configure) configure(*c);
    c->SetUserKey(kKey, keyBytes);
    return std::unique_ptr<qz::TQZ_SymmCryptography>(std::move(c));
  };
}

// Construction, mode, vector and key are set outside the timed loop; what is timed is one whole
// Encrypt or Decrypt call per pass. Decryption is fed the same pattern as encryption, not real
// ciphertext, so its output has no meaning beyond being produced.
void Ours(benchmark::State& state, const Factory& make, qz::TCipherMode mode, bool encrypting, size_t n) {
  auto c = make();
  c->SetCipherMode(mode);
  c->SetInitVector(kIV, 8);
  auto d = Data(n);
  for (auto _ : state) {
    if (encrypting) {
      c->Encrypt(d.data(), static_cast<uint32_t>(n));
      benchmark::DoNotOptimize(c->GetEncryptedData().Memory());
    } else {
      c->Decrypt(d.data(), static_cast<uint32_t>(n));
      benchmark::DoNotOptimize(c->GetDecryptedData().Memory());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// ---- Crypto++, its key set once, the vector set again per call ----

template <typename M>
void CryptoPPRun(benchmark::State& state, uint32_t keyBytes, int rounds, size_t n) {
  M m;
  CryptoPP::AlgorithmParameters params;
  // ECB takes no vector and reports NOT_RESYNCHRONIZABLE; calling Resynchronize on it would throw.
  // The other modes need the vector already when the key is set, hence the parameter below.
  const bool hasIV = m.IVRequirement() != CryptoPP::SimpleKeyingInterface::NOT_RESYNCHRONIZABLE;
  if (hasIV) params(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(kIV, 8));
  // Zero leaves the parameter out, and Crypto++ then uses the cipher's own default round count.
  if (rounds > 0) params(CryptoPP::Name::Rounds(), rounds);
  m.SetKey(kKey, keyBytes, params);
  auto d = Data(n);
  std::vector<uint8_t> out(n);
  for (auto _ : state) {
    // Each call leaves the chain at its last block, so the vector is put back to make every pass
    // the same message.
    if (hasIV) m.Resynchronize(kIV, 8);
    m.ProcessData(out.data(), d.data(), n);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

using PeerFn = void (*)(benchmark::State&, uint32_t, int, size_t);

template <typename Cipher>
struct CryptoPPModes {
  // Indexed as [mode][encrypting], so column 0 decrypts and column 1 encrypts. OFB has the same
  // entry twice because both directions XOR the data with the same keystream.
  static constexpr PeerFn kFns[4][2] = {
      {&CryptoPPRun<typename CryptoPP::ECB_Mode<Cipher>::Decryption>,
       &CryptoPPRun<typename CryptoPP::ECB_Mode<Cipher>::Encryption>},
      {&CryptoPPRun<typename CryptoPP::CBC_Mode<Cipher>::Decryption>,
       &CryptoPPRun<typename CryptoPP::CBC_Mode<Cipher>::Encryption>},
      {&CryptoPPRun<typename CryptoPP::CFB_Mode<Cipher>::Decryption>,
       &CryptoPPRun<typename CryptoPP::CFB_Mode<Cipher>::Encryption>},
      {&CryptoPPRun<typename CryptoPP::OFB_Mode<Cipher>::Encryption>,
       &CryptoPPRun<typename CryptoPP::OFB_Mode<Cipher>::Encryption>},
  };
};

// ---- Nettle, CFB ----

template <typename Ctx, void (*SetKey)(Ctx*, const uint8_t*), nettle_cipher_func* Encrypt>
void NettleCFB(benchmark::State& state, bool encrypting, size_t n) {
  // The key and cipher functions are template arguments, so every instance has the plain NettleFn
  // signature and can sit in one table.
  Ctx ctx;
  SetKey(&ctx, kKey);
  auto d = Data(n);
  std::vector<uint8_t> out(n);
  uint8_t iv[8];
  for (auto _ : state) {
    // Nettle's CFB functions advance iv in place, so it is restored from kIV before each pass.
    std::memcpy(iv, kIV, 8);
    // CFB runs the block cipher forwards in both directions, which is why cfb_decrypt is also
    // handed the Encrypt function.
    if (encrypting)
      cfb_encrypt(&ctx, Encrypt, 8, iv, n, out.data(), d.data());
    else
      cfb_decrypt(&ctx, Encrypt, 8, iv, n, out.data(), d.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

// Nettle's generic modes call a cipher through a const void pointer, while its ciphers take typed
// contexts. This adapter has the exact generic signature, so no function pointer has to be cast.
template <typename Ctx, void (*Fn)(const Ctx*, size_t, uint8_t*, const uint8_t*)>
void NettleBlocks(const void* c, size_t n, uint8_t* dst, const uint8_t* src) {
  Fn(static_cast<const Ctx*>(c), n, dst, src);
}

// These wrappers bring the key functions to one shape: the DES ones drop a return value, the
// others fix the key length at 16 bytes.
void NettleDESKey(des_ctx* c, const uint8_t* k) { des_set_key(c, k); }
void NettleDES3Key(des3_ctx* c, const uint8_t* k) { des3_set_key(c, k); }
void NettleBFKey(blowfish_ctx* c, const uint8_t* k) { blowfish_set_key(c, 16, k); }
void NettleCASTKey(cast128_ctx* c, const uint8_t* k) { cast5_set_key(c, 16, k); }
// 16 bytes: Nettle takes 128 effective bits, the component's default.
void NettleRC2Key(arctwo_ctx* c, const uint8_t* k) { arctwo_set_key(c, 16, k); }
// Nettle's RC2 takes its context without const, though it only reads it.
void NettleRC2Encrypt(const arctwo_ctx* c, size_t n, uint8_t* dst, const uint8_t* src) {
  arctwo_encrypt(const_cast<arctwo_ctx*>(c), n, dst, src);
}

using NettleFn = void (*)(benchmark::State&, bool, size_t);

// One cipher and its contenders; the registration loop below turns each row into benchmarks for
// all modes, directions and sizes.
struct Row {
  const char* name;
  Factory ours;
  // Points at the first pair of a kFns table, so cryptopp[mode][enc] reaches the right function.
  const PeerFn (*cryptopp)[2];
  uint32_t keyBytes;
  int rounds;  // for Crypto++; 0 its default
  // Null where there is no Nettle row for the cipher.
  NettleFn nettle;
};

std::vector<Row> Rows() {
  using namespace qz;
  // DES and 3DES share one component class: the first sets its cipher quant to 1 and takes 8 key
  // bytes, the second keeps the component's setting and takes 24. RC5 and SaferSK name their
  // rounds, 12 and 6, instead of leaving Crypto++ to its default.
  return {
      {"DES", Make<TQZ_DESCryptography>(8, [](TQZ_DESCryptography& c) { c.SetCipherQuant(1); }),
       CryptoPPModes<CryptoPP::DES>::kFns, 8, 0,
       &NettleCFB<des_ctx, &NettleDESKey, &NettleBlocks<des_ctx, &des_encrypt>>},
      {"3DES", Make<TQZ_DESCryptography>(24), CryptoPPModes<CryptoPP::DES_EDE3>::kFns, 24, 0,
       &NettleCFB<des3_ctx, &NettleDES3Key, &NettleBlocks<des3_ctx, &des3_encrypt>>},
      {"Blowfish", Make<TQZ_BFCryptography>(16), CryptoPPModes<CryptoPP::Blowfish>::kFns, 16, 0,
       &NettleCFB<blowfish_ctx, &NettleBFKey, &NettleBlocks<blowfish_ctx, &blowfish_encrypt>>},
      {"CAST", Make<TQZ_CASTCryptography>(16), CryptoPPModes<CryptoPP::CAST128>::kFns, 16, 0,
       &NettleCFB<cast128_ctx, &NettleCASTKey, &NettleBlocks<cast128_ctx, &cast128_encrypt>>},
      {"IDEA", Make<TQZ_IDEACryptography>(16), CryptoPPModes<CryptoPP::IDEA>::kFns, 16, 0, nullptr},
      {"RC2", Make<TQZ_RC2Cryptography>(16), CryptoPPModes<CryptoPP::RC2>::kFns, 16, 0,
       &NettleCFB<arctwo_ctx, &NettleRC2Key, &NettleBlocks<arctwo_ctx, &NettleRC2Encrypt>>},
      {"RC5", Make<TQZ_RC5Cryptography>(16), CryptoPPModes<CryptoPP::RC5>::kFns, 16, 12, nullptr},
      {"SaferSK", Make<TQZ_SaferCryptography>(16), CryptoPPModes<CryptoPP::SAFER_SK>::kFns, 16, 6, nullptr},
      {"Skipjack", Make<TQZ_SkipJackCryptography>(10), CryptoPPModes<CryptoPP::SKIPJACK>::kFns, 10, 0, nullptr},
  };
}

// Registration happens while this constant is initialised, before main runs the benchmarks. Nine
// ciphers, four modes, two directions and two sizes give 144 rows each for QZ and CryptoPP; five
// ciphers add 20 CFB rows for Nettle, 308 in all.
const int kRegistered = [] {
  for (const Row& row : Rows()) {
    for (int mode = 0; mode < 4; ++mode) {
      // Counts down so that Encrypt is listed first, while enc still serves as the column index
      // into kFns.
      for (int enc = 1; enc >= 0; --enc) {
        for (size_t n : kSizes) {
          // For DES with mode 2, enc 1 and n 64 this gives Modes/DES/CFB/Encrypt/64/, to which the
          // contender's name is added.
          const std::string base = std::string("Modes/") + row.name + "/" + kModeNames[mode] + "/" +
                                   (enc ? "Encrypt" : "Decrypt") + "/" + std::to_string(n) + "/";
          // The capture must be by value: row refers into the temporary vector from Rows(), which
          // is gone by the time the benchmark runs. Capturing it this way copies the Row, factory
          // included.
          benchmark::RegisterBenchmark((base + "QZ").c_str(), [=](benchmark::State& s) {
            Ours(s, row.ours, static_cast<qz::TCipherMode>(mode), enc != 0, n);
          });
          const PeerFn peer = row.cryptopp[mode][enc];
          const uint32_t keyBytes = row.keyBytes;
          const int rounds = row.rounds;
          benchmark::RegisterBenchmark((base + "CryptoPP").c_str(),
                                       [=](benchmark::State& s) { peer(s, keyBytes, rounds, n); });
          // Mode 2 is CFB in kModeNames.
          if (mode == 2 && row.nettle) {
            const NettleFn nettle = row.nettle;
            benchmark::RegisterBenchmark((base + "Nettle").c_str(),
                                         [=](benchmark::State& s) { nettle(s, enc != 0, n); });
          }
        }
      }
    }
  }
  return 0;
}();

}  // namespace
