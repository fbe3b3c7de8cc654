// The symmetric ciphers the command-line tool knows, by name, for qz enc and qz keygen.
//
// Adding a cipher is one row of kCipherTable: its name on the command line, one help line, a
// factory making the component, the key size qz keygen draws by default, and, for a cipher that
// takes a parameter written NAME:N, the function that applies N with the range N must lie in and
// what N means (a row whose N is required rejects the name without ":N"). A stream cipher takes
// no mode and no vector.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "symmetric/QZCryptoAES.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"
#include "symmetric/QZSymmCrypto.h"
#include "symmetric/internal/CipherMakers.h"

namespace qz::cli {

struct CipherRow {
  const char* name;
  const char* help;
  std::unique_ptr<TQZ_SymmCryptography> (*create)();
  uint32_t (*keygenBytes)(const TQZ_SymmCryptography& c);
  void (*applyN)(TQZ_SymmCryptography& c, uint32_t N) = nullptr;
  uint32_t nMin = 0, nMax = 0;
  const char* nMeaning = nullptr;  // "DES passes"
  bool requiresN = false;
  bool stream = false;
  // Sets the direction of each pass from E/D letters (desx:N only).
  void (*applyMask)(TQZ_SymmCryptography& c, const std::string& letters) = nullptr;
};

// The names openssl enc gives the ciphers we have, where they differ from ours: NAME-MODE
// ("des-ede3-cbc", "bf-ofb", MODE one of ecb, cbc, cfb, ofb, ctr) or NAME alone for `mode`, each
// standing for one cipher of kCipherTable (with its parameter). Adding an openssl name is one
// row; names that are ours already ("des", "rc4") take the -MODE suffix without a row.
struct OpenSSLCipherName {
  const char* name;  // without the mode: "des-ede3"
  const char* ours;  // "des3", "rc2:40"
  const char* mode;  // the mode of the name alone: "cbc" (bf, ...), "ecb" (des-ede3)
};

namespace ciphers {

using makers::Make;
using makers::MakeAES;
using makers::MakeDES;
using makers::MakeSafer;

template <uint32_t Bytes>
uint32_t KeyBytes(const TQZ_SymmCryptography&) {
  return Bytes;
}

inline uint32_t DESKeyBytes(const TQZ_SymmCryptography& c) {
  uint32_t lo, hi;
  c.GetKeyByteLenRange(lo, hi);
  return lo;
}

inline void SetDESPasses(TQZ_SymmCryptography& c, uint32_t N) {
  static_cast<TQZ_DESCryptography&>(c).SetCipherQuant(N);
}

inline void SetDESMask(TQZ_SymmCryptography& c, const std::string& letters) {
  static_cast<TQZ_DESCryptography&>(c).SetCipherMaskText(letters);
}

// The property raises a count below 40 to 40 and takes a larger one modulo 256, so only 40..255
// mean what they say; the tool accepts those.
inline void SetRC2Bits(TQZ_SymmCryptography& c, uint32_t N) {
  static_cast<TQZ_RC2Cryptography&>(c).SetEffectiveBits(N);
}

inline void SetRC5Rounds(TQZ_SymmCryptography& c, uint32_t N) {
  static_cast<TQZ_RC5Cryptography&>(c).SetNumRounds(static_cast<int32_t>(N));
}

inline void SetSaferRounds(TQZ_SymmCryptography& c, uint32_t N) {
  static_cast<TQZ_SaferCryptography&>(c).SetNumRounds(static_cast<int32_t>(N));
}

}  // namespace ciphers

inline const CipherRow kCipherTable[] = {
    {"des", "DES, 8-byte key", ciphers::MakeDES<1>, ciphers::KeyBytes<8>},
    {"des3", "triple DES (E-D-E, three keys), 24-byte key", ciphers::MakeDES<3>, ciphers::KeyBytes<24>},
    {"desx", "N = 1..32 chained DES passes (see --mask), 8 x N-byte key", ciphers::MakeDES<3>, ciphers::DESKeyBytes,
     ciphers::SetDESPasses, 1, kDESMaxPasses, "DES passes", true, false, ciphers::SetDESMask},
    {"bf", "Blowfish, 0 to 72-byte key (keygen: 16)", ciphers::Make<TQZ_BFCryptography>, ciphers::KeyBytes<16>},
    {"cast", "CAST-128 (16 rounds for every key), 0 to 16-byte key", ciphers::Make<TQZ_CASTCryptography>,
     ciphers::KeyBytes<16>},
    {"idea", "IDEA, 16-byte key", ciphers::Make<TQZ_IDEACryptography>, ciphers::KeyBytes<16>},
    {"rc2", "RC2, 1 to 128-byte key (keygen: 16); N = 40..255 effective key bits, default 128",
     ciphers::Make<TQZ_RC2Cryptography>, ciphers::KeyBytes<16>, ciphers::SetRC2Bits, 40, 255, "effective key bits"},
    {"rc4", "RC4 stream cipher, key of 1 byte or more (keygen: 16); takes no --mode or --iv",
     ciphers::Make<TQZ_RC4Cryptography>, ciphers::KeyBytes<16>, nullptr, 0, 0, nullptr, false, true},
    {"rc5", "RC5-32, N = 12..31 rounds (default 12), 0..256-byte key (keygen: 16)", ciphers::Make<TQZ_RC5Cryptography>,
     ciphers::KeyBytes<16>, ciphers::SetRC5Rounds, 12, 31, "rounds"},
    {"safer", "SAFER SK-128, N = 6..13 rounds (default 6), 16-byte key", ciphers::MakeSafer<true>,
     ciphers::KeyBytes<16>, ciphers::SetSaferRounds, 6, static_cast<uint32_t>(SAFER_MAX_NOF_ROUNDS), "rounds"},
    {"safer-k", "SAFER K-128, N = 6..13 rounds (default 6), 16-byte key", ciphers::MakeSafer<false>,
     ciphers::KeyBytes<16>, ciphers::SetSaferRounds, 6, static_cast<uint32_t>(SAFER_MAX_NOF_ROUNDS), "rounds"},
    {"skipjack", "Skipjack, 10-byte key", ciphers::Make<TQZ_SkipJackCryptography>, ciphers::KeyBytes<10>},
    {"aes-128", "AES-128, 16-byte key", ciphers::MakeAES<128>, ciphers::KeyBytes<16>},
    {"aes-192", "AES-192, 24-byte key", ciphers::MakeAES<192>, ciphers::KeyBytes<24>},
    {"aes-256", "AES-256, 32-byte key", ciphers::MakeAES<256>, ciphers::KeyBytes<32>},
};

inline const OpenSSLCipherName kOpenSSLCipherNames[] = {
    {"des-ede3", "des3", "ecb"},  {"blowfish", "bf", "cbc"},    {"cast5", "cast", "cbc"},
    {"rc2-40", "rc2:40", "cbc"},  {"rc2-64", "rc2:64", "cbc"},  {"aes128", "aes-128", "cbc"},
    {"aes192", "aes-192", "cbc"}, {"aes256", "aes-256", "cbc"},
};

// openssl names that mean something else here, with what to say instead of guessing.
struct CipherNameClash {
  const char* name;
  const char* why;
};
inline const CipherNameClash kCipherNameClashes[] = {
    {"desx-cbc",
     "openssl's desx-cbc is DES-X (DES with key whitening), which qz does not have; qz's desx:N is N "
     "chained DES passes"},
};

}  // namespace qz::cli
