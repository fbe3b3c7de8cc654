#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/rc2.h>

#include <cstring>
#include <random>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoRC2.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

std::string Crypt(const std::string& key, uint32_t bits, std::string block, bool decrypt = false) {
  RC2ExtendedKey k;
  RC2KeySetup(key.data(), uint32_t(key.size()), bits, k);
  decrypt ? RC2BlockDecrypt(k, block.data()) : RC2BlockEncrypt(k, block.data());
  return block;
}

TEST(RC2Core, Vectors) {
  int n = ForEachVector("rc2.txt", [](const VectorRecord& r) {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    const uint32_t bits = uint32_t(r.Number("effbits"));
    EXPECT_EQ(ToHex(Crypt(key, bits, pt)), ToHex(ct));
    EXPECT_EQ(ToHex(Crypt(key, bits, ct, true)), ToHex(pt));
  });
  EXPECT_EQ(n, 8);
}

TEST(RC2Core, EffectiveBitsAreTakenModulo256) {
  const std::string key = test::FromHex("88BCA90E90875A7F0F79C384627BAFB2"), pt(8, '\x5A');
  EXPECT_EQ(Crypt(key, 300, pt), Crypt(key, 44, pt));
  EXPECT_EQ(Crypt(key, 257, pt), Crypt(key, 1, pt));
  EXPECT_NE(Crypt(key, 44, pt), Crypt(key, 64, pt));
  // A multiple of 256 would be a count of 0, outside the schedule; it acts as 255 (and the
  // sanitizers see that nothing beyond the 128 bytes is touched).
  for (uint32_t bits : {0u, 256u, 512u, 1024u}) EXPECT_EQ(Crypt(key, bits, pt), Crypt(key, 255, pt)) << bits;
}

TEST(RC2Core, KeysBeyond128BytesAreCut) {
  std::string key(140, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = char(i * 13 + 5);
  const std::string pt(8, '\x01');
  EXPECT_EQ(Crypt(key, 128, pt), Crypt(key.substr(0, 128), 128, pt));
}

// OpenSSL's RC2_KEY holds the same 64 words K[0..63], one per 32-bit slot.
TEST(RC2Core, MatchesOpenSSL) {
  std::mt19937 rng(2268);
  for (int iter = 0; iter < 1000; ++iter) {
    const int len = 1 + iter % 128;
    const int bits = 1 + int(rng() % 1024);
    unsigned char key[128], data[16], out[16];
    for (unsigned char& c : key) c = uint8_t(rng());
    for (unsigned char& c : data) c = uint8_t(rng());
    RC2_KEY theirs;
    // OpenSSL takes 1..1024 bits and reduces nothing; compare where the byte count agrees.
    const int ourBits = bits % 256 ? bits % 256 : 255;
    RC2_set_key(&theirs, len, key, ourBits);
    for (int o = 0; o < 16; o += 8) RC2_ecb_encrypt(data + o, out + o, &theirs, RC2_ENCRYPT);
    RC2ExtendedKey ours;
    RC2KeySetup(key, uint32_t(len), uint32_t(bits), ours);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(ours.K[i], theirs.data[i] & 0xFFFF) << iter;
    std::string mine(reinterpret_cast<char*>(data), 16);
    RC2EncryptBlocks(ours, mine.data(), 2);
    ASSERT_EQ(ToHex(mine), ToHex(std::string(reinterpret_cast<char*>(out), 16))) << iter;
    RC2DecryptBlocks(ours, mine.data(), 2);
    ASSERT_EQ(mine, std::string(reinterpret_cast<char*>(data), 16));
  }
}

}  // namespace
}  // namespace qz
