// Makers of cipher components with a parameter fixed, one function per variant, for the tables
// that name ciphers by row (the password-based schemes, the tool's --cipher names): a row holds
// a plain function pointer, and every table takes its makers from here.
#pragma once

#include <cstdint>
#include <memory>

#include "symmetric/QZCryptoAES.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZSymmCrypto.h"

namespace qz::makers {

template <typename C>
std::unique_ptr<TQZ_SymmCryptography> Make() {
  return std::make_unique<C>(nullptr);
}

// DES of `Quant` passes (1: DES, 3: triple DES).
template <uint32_t Quant>
std::unique_ptr<TQZ_SymmCryptography> MakeDES() {
  auto c = std::make_unique<TQZ_DESCryptography>(nullptr);
  c->SetCipherQuant(Quant);
  return c;
}

// RC2 of `Bits` effective key bits.
template <uint32_t Bits>
std::unique_ptr<TQZ_SymmCryptography> MakeRC2() {
  auto c = std::make_unique<TQZ_RC2Cryptography>(nullptr);
  c->SetEffectiveBits(Bits);
  return c;
}

// AES of one key size: the component then takes keys of that length only.
template <uint32_t Bits>
std::unique_ptr<TQZ_SymmCryptography> MakeAES() {
  auto c = std::make_unique<TQZ_AESCryptography>(nullptr);
  c->SetKeyBits(Bits);
  return c;
}

// SAFER SK (the strengthened key schedule) or SAFER K.
template <bool SK>
std::unique_ptr<TQZ_SymmCryptography> MakeSafer() {
  auto c = std::make_unique<TQZ_SaferCryptography>(nullptr);
  c->SetUseSaferSK(SK);
  return c;
}

}  // namespace qz::makers
