// RC5-32 core: the standard vectors and a differential test against Crypto++.
#include <gtest/gtest.h>

#include <cryptopp/rc5.h>

#include <cstring>
#include <random>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoRC5.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

std::string RC5Encrypt(const std::string& key, int rounds, std::string block) {
  RC5ExtendedKey x;
  RC5KeySetup(key.data(), static_cast<uint32_t>(key.size()), rounds, &x);
  RC5Data d;
  std::memcpy(&d, block.data(), 8);
  RC5BlockEncrypt(&x, &d);
  std::memcpy(block.data(), &d, 8);
  return block;
}

std::string RC5Decrypt(const std::string& key, int rounds, std::string block) {
  RC5ExtendedKey x;
  RC5KeySetup(key.data(), static_cast<uint32_t>(key.size()), rounds, &x);
  RC5Data d;
  std::memcpy(&d, block.data(), 8);
  RC5BlockDecrypt(&x, &d);
  std::memcpy(block.data(), &d, 8);
  return block;
}

TEST(RC5Core, StandardVectors) {
  const int n = ForEachVector("rc5.txt", [](const VectorRecord& r) {
    const int rounds = static_cast<int>(r.Number("rounds"));
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    EXPECT_EQ(ToHex(RC5Encrypt(key, rounds, pt)), ToHex(ct));
    EXPECT_EQ(ToHex(RC5Decrypt(key, rounds, ct)), ToHex(pt));
  });
  EXPECT_EQ(n, 24);
}

TEST(RC5Core, ExpandedKeyLayout) {
  // Word 64 holds the rounds (limited to 31); the words after the 2r + 2 round keys keep
  // the starting values P32 + k * Q32.
  for (int rounds : {0, 12, 20, 31, 40}) {
    SCOPED_TRACE(rounds);
    RC5ExtendedKey x;
    const uint8_t key[5] = {1, 2, 3, 4, 5};
    RC5KeySetup(key, sizeof key, rounds, &x);
    const uint32_t r = std::min(rounds, 31);
    EXPECT_EQ(x.Rounds, r);
    for (uint32_t k = 2 * r + 2; k < 64; ++k) EXPECT_EQ(x.S[k], 0xB7E15163u + k * 0x9E3779B9u);
  }
}

TEST(RC5Core, EmptyKeyIsOneZeroWord) {
  // A key of 0 bytes (no pointer needed) schedules like a key of four zero bytes.
  RC5ExtendedKey a, b;
  const uint8_t zeros[4] = {};
  RC5KeySetup(nullptr, 0, 12, &a);
  RC5KeySetup(zeros, 4, 12, &b);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
}

TEST(RC5Core, MatchesCryptoPP) {
  std::mt19937_64 rng(1994);
  for (int t = 0; t < 1000; ++t) {
    const int rounds = 12 + static_cast<int>(rng() % 20);  // 12..31
    std::string key(rng() % 65, '\0'), pt(8, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    for (char& c : pt) c = static_cast<char>(rng());
    CryptoPP::RC5::Encryption ref;
    ref.SetKeyWithRounds(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(), rounds);
    std::string ct(8, '\0');
    ref.ProcessBlock(reinterpret_cast<const CryptoPP::byte*>(pt.data()),
                     reinterpret_cast<CryptoPP::byte*>(ct.data()));
    ASSERT_EQ(ToHex(RC5Encrypt(key, rounds, pt)), ToHex(ct)) << "rounds " << rounds << " key " << ToHex(key);
    ASSERT_EQ(ToHex(RC5Decrypt(key, rounds, ct)), ToHex(pt));
  }
}

}  // namespace
}  // namespace qz
