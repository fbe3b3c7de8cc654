#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>
#include <string>

#include "support/VectorFile.h"
#include "symmetric/QZCryptoBF.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

std::string EncryptECB(const BFExtendedKey& k, std::string data, bool decrypt = false) {
  for (size_t o = 0; o + 8 <= data.size(); o += 8)
    decrypt ? BFBlockDecrypt(k, &data[o]) : BFBlockEncrypt(k, &data[o]);
  return data;
}

TEST(BlowfishCore, Vectors) {
  int n = ForEachVector("blowfish.txt", [](const VectorRecord& r) {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    BFExtendedKey k;
    BFKeySetup(key.data(), uint32_t(key.size()), k);
    EXPECT_EQ(ToHex(EncryptECB(k, pt)), ToHex(ct));
    EXPECT_EQ(ToHex(EncryptECB(k, ct, true)), ToHex(pt));
    std::string many = pt;
    BFEncryptBlocks(k, many.data(), uint32_t(many.size() / 8));
    EXPECT_EQ(ToHex(many), ToHex(ct));
    BFDecryptBlocks(k, many.data(), uint32_t(many.size() / 8));
    EXPECT_EQ(ToHex(many), ToHex(pt));
  });
  EXPECT_EQ(n, 59);
}

TEST(BlowfishCore, EmptyKeyLeavesThePiTable) {
  BFExtendedKey k;
  BFKeySetup(nullptr, 0, k);
  EXPECT_EQ(k.P[0], 0x243F6A88u);
  EXPECT_EQ(k.P[17], 0x8979FB1Bu);
  EXPECT_EQ(k.S[0][0], 0xD1310BA6u);
  EXPECT_EQ(k.S[3][255], 0x3AC372E6u);
  uint8_t first[4];
  std::memcpy(first, &k, 4);
  EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(first), 4)), "886A3F24");  // little-endian words
}

// OpenSSL's BF_KEY holds the same P-array and S-boxes in host words, so the whole expanded key
// can be compared, not just ciphertexts. OpenSSL uses at most 72 key bytes, as this library does;
// an empty key is not defined there (it reads a byte of it), so lengths start at 1.
TEST(BlowfishCore, MatchesOpenSSLForEveryKeyLength) {
  std::mt19937 rng(20240601);
  for (uint32_t len = 1; len <= 90; ++len) {
    SCOPED_TRACE(len);
    std::string key(len, '\0');
    for (char& c : key) c = char(rng());
    BFExtendedKey ours;
    BFKeySetup(key.data(), len, ours);
    BF_KEY theirs;
    BF_set_key(&theirs, int(len), reinterpret_cast<const unsigned char*>(key.data()));
    static_assert(sizeof theirs == sizeof ours);
    ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0);

    unsigned char data[64], out[64];
    for (unsigned char& c : data) c = uint8_t(rng());
    for (int o = 0; o < 64; o += 8) BF_ecb_encrypt(data + o, out + o, &theirs, BF_ENCRYPT);
    std::string mine(reinterpret_cast<char*>(data), 64);
    BFEncryptBlocks(ours, mine.data(), 8);
    EXPECT_EQ(ToHex(mine), ToHex(std::string(reinterpret_cast<char*>(out), 64)));
    BFDecryptBlocks(ours, mine.data(), 8);
    EXPECT_EQ(mine, std::string(reinterpret_cast<char*>(data), 64));
  }
}

TEST(BlowfishCore, KeysBeyond72BytesUseTheFirst72) {
  std::string key(100, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = char(i * 7 + 1);
  BFExtendedKey a, b;
  BFKeySetup(key.data(), 100, a);
  BFKeySetup(key.data(), 72, b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  BFKeySetup(key.data(), 71, b);
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);  // the 72nd byte still counts
}

}  // namespace
}  // namespace qz
