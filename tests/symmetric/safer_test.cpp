// SAFER core: the standard vectors of all four forms and a differential test against Crypto++.
#include <gtest/gtest.h>

#include <cryptopp/safer.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoSAFER.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

std::string SaferRun(const std::string& key16, int rounds, bool sk, std::string block, bool encrypt) {
  uint8_t x[SAFER_EXT_KEY_BYTE_LEN];
  SaferKeySetup(key16.data(), x, rounds, sk);
  if (encrypt) SaferBlockEncrypt(x, block.data());
  else SaferBlockDecrypt(x, block.data());
  return block;
}

TEST(SaferCore, StandardVectors) {
  // The 64-bit forms are the 128-bit ones with both key halves equal, so every record runs.
  const int n = ForEachVector("safer.txt", [](const VectorRecord& r) {
    const std::string variant = r.Text("variant");
    const int rounds = static_cast<int>(r.Number("rounds"));
    std::string key = r.Bytes("key");
    const std::string pt = r.Bytes("pt"), ct = r.Bytes("ct");
    const bool sk = variant.rfind("SK", 0) == 0;
    ASSERT_TRUE(variant == "K64" || variant == "K128" || variant == "SK64" || variant == "SK128");
    if (variant.ends_with("64")) {
      ASSERT_EQ(key.size(), 8u);
      key += key;
    }
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(ToHex(SaferRun(key, rounds, sk, pt, true)), ToHex(ct));
    EXPECT_EQ(ToHex(SaferRun(key, rounds, sk, ct, false)), ToHex(pt));
  });
  EXPECT_EQ(n, 28);
}

TEST(SaferCore, ExpandedKeyLayout) {
  // Byte 0 the rounds (limited to 13), bytes 1..8 the key's second half, 16 bytes per round,
  // nothing written after them.
  std::string key(16, '\0');
  for (int i = 0; i < 16; ++i) key[i] = static_cast<char>(0x10 + i);
  for (int rounds : {6, 10, 13, 20}) {
    SCOPED_TRACE(rounds);
    uint8_t x[SAFER_EXT_KEY_BYTE_LEN];
    std::memset(x, 0xEE, sizeof x);
    SaferKeySetup(key.data(), x, rounds, true);
    const int r = std::min(rounds, 13);
    EXPECT_EQ(x[0], r);
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(x + 1), 8)), ToHex(key.substr(8)));
    for (size_t k = 1 + 8 * (1 + 2 * r); k < sizeof x; ++k) EXPECT_EQ(x[k], 0xEE);
  }
}

template <typename Cipher>
void DiffCryptoPP(bool sk, uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (int t = 0; t < 500; ++t) {
    const int rounds = 6 + static_cast<int>(rng() % 8);  // 6..13
    std::string key(16, '\0'), pt(8, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    for (char& c : pt) c = static_cast<char>(rng());
    typename Cipher::Encryption ref;
    ref.SetKeyWithRounds(reinterpret_cast<const CryptoPP::byte*>(key.data()), 16, rounds);
    std::string ct(8, '\0');
    ref.ProcessBlock(reinterpret_cast<const CryptoPP::byte*>(pt.data()),
                     reinterpret_cast<CryptoPP::byte*>(ct.data()));
    ASSERT_EQ(ToHex(SaferRun(key, rounds, sk, pt, true)), ToHex(ct)) << "rounds " << rounds << " key " << ToHex(key);
    ASSERT_EQ(ToHex(SaferRun(key, rounds, sk, ct, false)), ToHex(pt));
  }
}

TEST(SaferCore, K128MatchesCryptoPP) { DiffCryptoPP<CryptoPP::SAFER_K>(false, 64); }
TEST(SaferCore, SK128MatchesCryptoPP) { DiffCryptoPP<CryptoPP::SAFER_SK>(true, 128); }

}  // namespace
}  // namespace qz
