// Every symmetric cipher of the library, as the tests that run over all of them see it: one row
// per cipher or configuration of one (DES with one, three and five keys), with the key length the
// tests use. A new cipher is one row here, and every such test runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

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

namespace qz::test {

using CipherFactory = std::function<std::unique_ptr<TQZ_SymmCryptography>()>;

// A factory of `C`, set up by `configure` when given.
template <typename C>
CipherFactory MakeCipher(std::function<void(C&)> configure = {}) {
  return [configure] {
    auto c = std::make_unique<C>(nullptr);
    if (configure) configure(*c);
    return std::unique_ptr<TQZ_SymmCryptography>(std::move(c));
  };
}

struct CipherCase {
  const char* name;
  CipherFactory make;
  uint32_t keyBytes;
  bool stream = false;  // no blocks and no modes (RC4)
};
inline void PrintTo(const CipherCase& c, std::ostream* os) { *os << c.name; }

inline const std::vector<CipherCase>& AllCiphers() {
  static const std::vector<CipherCase> all = {
      {"DES", MakeCipher<TQZ_DESCryptography>([](TQZ_DESCryptography& c) { c.SetCipherQuant(1); }), 8},
      {"TripleDES", MakeCipher<TQZ_DESCryptography>(), 24},
      {"MultipleDES", MakeCipher<TQZ_DESCryptography>([](TQZ_DESCryptography& c) {
         c.SetCipherQuant(5);
         c.SetCipherMaskText("EDDED");
       }),
       40},
      {"Blowfish", MakeCipher<TQZ_BFCryptography>(), 16},
      {"CAST", MakeCipher<TQZ_CASTCryptography>(), 16},
      {"IDEA", MakeCipher<TQZ_IDEACryptography>(), 16},
      {"RC2", MakeCipher<TQZ_RC2Cryptography>(), 16},
      {"RC4", MakeCipher<TQZ_RC4Cryptography>(), 16, true},
      {"RC5", MakeCipher<TQZ_RC5Cryptography>(), 16},
      {"Safer", MakeCipher<TQZ_SaferCryptography>(), 16},
      {"SkipJack", MakeCipher<TQZ_SkipJackCryptography>(), 10},
      {"AES", MakeCipher<TQZ_AESCryptography>(), 16},
  };
  return all;
}

// The rows of AllCiphers that `keep` accepts, for a suite over part of them.
inline std::vector<CipherCase> CiphersWhere(const std::function<bool(const CipherCase&)>& keep) {
  std::vector<CipherCase> out;
  for (const CipherCase& c : AllCiphers())
    if (keep(c)) out.push_back(c);
  return out;
}

}  // namespace qz::test
