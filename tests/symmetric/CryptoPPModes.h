// A reference for the symmetric frame's four modes over a Crypto++ block cipher with 8-byte
// blocks: whole-block CFB/OFB, no padding, ECB/CBC leaving a final partial block as it is.
// `reversed` handles ciphers that Crypto++ reads in the opposite byte order (key, every block
// and the vector byte-reversed going in, every result block reversed coming out).
#pragma once

#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/modes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "symmetric/QZSymmCrypto.h"

namespace qz::test {

namespace detail {

inline std::string ReverseEachBlock(std::string s) {
  for (size_t o = 0; o + 8 <= s.size(); o += 8) std::reverse(s.begin() + o, s.begin() + o + 8);
  return s;
}

template <typename Mode>
std::string RunMode(const std::string& key, int rounds, const std::string& iv, const std::string& padded) {
  Mode m;
  CryptoPP::AlgorithmParameters params;
  if (m.IVRequirement() != CryptoPP::SimpleKeyingInterface::NOT_RESYNCHRONIZABLE)
    params(CryptoPP::Name::IV(), CryptoPP::ConstByteArrayParameter(reinterpret_cast<const CryptoPP::byte*>(iv.data()), 8));
  if (rounds > 0) params(CryptoPP::Name::Rounds(), rounds);
  m.SetKey(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(), params);
  std::string out(padded.size(), '\0');
  m.ProcessData(reinterpret_cast<CryptoPP::byte*>(out.data()), reinterpret_cast<const CryptoPP::byte*>(padded.data()),
                padded.size());
  return out;
}

}  // namespace detail

// What the frame gives for `data` in `mode` (encrypting or decrypting) with an 8-byte `iv`;
// `rounds` 0 keeps the cipher's default.
template <typename Cipher>
std::string CryptoPPReference(TCipherMode mode, bool encrypting, std::string key, int rounds, std::string iv,
                              const std::string& data, bool reversed = false) {
  using namespace CryptoPP;
  std::string padded = data + std::string((8 - data.size() % 8) % 8, '\0');
  if (reversed) {
    std::reverse(key.begin(), key.end());
    std::reverse(iv.begin(), iv.end());
    padded = detail::ReverseEachBlock(padded);
  }
  std::string out;
  if (padded.empty()) return data;
  switch (mode) {
    case cmECB:
      out = encrypting ? detail::RunMode<typename ECB_Mode<Cipher>::Encryption>(key, rounds, iv, padded)
                       : detail::RunMode<typename ECB_Mode<Cipher>::Decryption>(key, rounds, iv, padded);
      break;
    case cmCBC:
      out = encrypting ? detail::RunMode<typename CBC_Mode<Cipher>::Encryption>(key, rounds, iv, padded)
                       : detail::RunMode<typename CBC_Mode<Cipher>::Decryption>(key, rounds, iv, padded);
      break;
    case cmCFB:
      out = encrypting ? detail::RunMode<typename CFB_Mode<Cipher>::Encryption>(key, rounds, iv, padded)
                       : detail::RunMode<typename CFB_Mode<Cipher>::Decryption>(key, rounds, iv, padded);
      break;
    case cmOFB:
      out = detail::RunMode<typename OFB_Mode<Cipher>::Encryption>(key, rounds, iv, padded);
      break;
  }
  if (reversed) out = detail::ReverseEachBlock(out);
  out.resize(data.size());
  if (mode == cmECB || mode == cmCBC) {
    const size_t whole = data.size() / 8 * 8;
    out.replace(whole, std::string::npos, data.substr(whole));
  }
  return out;
}

inline std::string RandomBytes(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& ch : s) ch = static_cast<char>(rng());
  return s;
}

// Random keys (from `makeKey`), vectors and lengths 0..100 in every mode, through the component
// `c` (configured by the caller, e.g. its rounds) against the reference: encrypting into the
// result stream, decrypting in place from a misaligned buffer; every other case with a block
// event assigned, so that both the per-block and the many-blocks paths run.
template <typename Cipher>
void CheckModesAgainstCryptoPP(TQZ_SymmCryptography& c, int rounds, bool reversed, int cases, uint64_t seed,
                               const std::function<std::string(std::mt19937_64&)>& makeKey) {
  std::mt19937_64 rng(seed);
  for (TCipherMode mode : {cmECB, cmCBC, cmCFB, cmOFB}) {
    c.SetCipherMode(mode);
    for (int t = 0; t < cases; ++t) {
      const std::string key = makeKey(rng), iv = RandomBytes(rng, 8), data = RandomBytes(rng, rng() % 101);
      SCOPED_TRACE(testing::Message() << "mode " << mode << " case " << t << " length " << data.size());
      c.SetUserKey(key.data(), static_cast<uint32_t>(key.size()));
      c.SetInitVector(iv.data(), 8);
      int events = 0;
      if (t % 2) c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = [&](TObject*, void*, uint32_t, uint32_t) { ++events; };
      else c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = nullptr;

      const std::string want = CryptoPPReference<Cipher>(mode, true, key, rounds, iv, data, reversed);
      std::string in = data;
      c.SetCipherInPlace(false);
      c.Encrypt(in.data(), static_cast<uint32_t>(in.size()));
      ASSERT_EQ(in, data) << "input changed";
      const std::string got(reinterpret_cast<const char*>(c.GetEncryptedData().Memory()),
                            static_cast<size_t>(c.GetEncryptedData().Size()));
      ASSERT_EQ(got, want);

      const std::string back = CryptoPPReference<Cipher>(mode, false, key, rounds, iv, want, reversed);
      ASSERT_EQ(back, data);
      std::string buf = "x" + want;
      c.SetCipherInPlace(true);
      c.Decrypt(buf.data() + 1, static_cast<uint32_t>(want.size()));
      c.SetCipherInPlace(false);
      ASSERT_EQ(buf.substr(1), data);
      if (t % 2 && data.size() >= 8) {
        ASSERT_GT(events, 0);
      }
    }
  }
  c.OnAfterEncryptBlock = c.OnAfterDecryptBlock = nullptr;
}

}  // namespace qz::test
