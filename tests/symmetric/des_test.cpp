// DES free functions: the standard's vectors, the schedule layout, and a differential check
// against a peer for single, triple and chained DES.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoDES.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::FromHex;
using test::ToHex;
using test::VectorRecord;

// Runs whole blocks (ECB) through a cipher function over a schedule built from `key`: single
// DES for 8 bytes, triple DES for 24 without a mask, multiple DES otherwise.
std::string Cipher(const std::string& key, std::string data, bool encrypt, uint32_t mask = 0) {
  std::vector<uint8_t> ks(key.size() / 8 * kDESKeyScheduleBytes);
  const auto len = static_cast<uint32_t>(key.size());
  if (len == 8) DESKeySetup(key.data(), ks.data());
  else if (len == 24 && mask == 0) DESTripleKeySetup(key.data(), ks.data());
  else DESExtKeySetup(key.data(), len, ks.data());
  for (size_t o = 0; o + 8 <= data.size(); o += 8) {
    char* block = data.data() + o;
    if (len == 8 && mask == 0) DESBlockCipher(ks.data(), block, encrypt);
    else if (len == 24 && mask == 0) DESTripleBlockCipher(ks.data(), block, encrypt);
    else DESExtBlockCipher(ks.data(), block, len, mask, encrypt);
  }
  return data;
}

TEST(DESFunctions, StandardVectorsBothWays) {
  // Every record decrypts too: that is the inverse-permutation known-answer test of SP 800-17.
  int single = 0, triple = 0;
  ForEachVector("des.txt", [&](const VectorRecord& r) {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    ASSERT_TRUE(key.size() == 8 || key.size() == 24);
    EXPECT_EQ(ToHex(Cipher(key, pt, true)), ToHex(ct));
    EXPECT_EQ(ToHex(Cipher(key, ct, false)), ToHex(pt));
    // The same key as multiple DES: one encrypting pass, or E-D-E (mask 101b).
    const uint32_t mask = key.size() == 8 ? 1 : 5;
    EXPECT_EQ(ToHex(Cipher(key, pt, true, mask)), ToHex(ct));
    EXPECT_EQ(ToHex(Cipher(key, ct, false, mask)), ToHex(pt));
    ++(key.size() == 8 ? single : triple);
  });
  EXPECT_GT(single, 150);
  EXPECT_GT(triple, 0);
}

TEST(DESFunctions, ParityBitsAreIgnored) {
  std::mt19937 rng(7);
  for (int i = 0; i < 64; ++i) {
    std::string key(8, '\0'), block(8, '\0');
    for (auto& c : key) c = static_cast<char>(rng());
    for (auto& c : block) c = static_cast<char>(rng());
    std::string flipped = key;
    flipped[i % 8] ^= 1;
    EXPECT_EQ(Cipher(key, block, true), Cipher(flipped, block, true));
  }
}

TEST(DESFunctions, ScheduleLayout) {
  // The classic worked example of FIPS 46 (key 133457799BBCDFF1): K1 is
  // 000110 110000 001011 101111 111111 000111 000001 110010 and K16 is
  // 110010 110011 110110 001011 000011 100001 011111 110101; each group of six is stored with
  // its first bit in bit 0.
  uint8_t ks[kDESKeyScheduleBytes];
  DESKeySetup(FromHex("133457799BBCDFF1").data(), ks);
  const std::string bytes(reinterpret_cast<const char*>(ks), sizeof ks);
  EXPECT_EQ(ToHex(bytes.substr(0, 8)), "1803343D3F382013");
  EXPECT_EQ(ToHex(bytes.substr(120, 8)), "13331B3430213E2B");
  for (uint8_t b : ks) EXPECT_LT(b, 0x40);
  EXPECT_EQ(ToHex(Cipher(FromHex("133457799BBCDFF1"), FromHex("0123456789ABCDEF"), true)),
            "85E813540F0AB405");
}

// The peer's DES (8-byte key) or triple DES (24) of whole blocks.
std::string PeerDES(const std::string& key, const std::string& in, bool encrypt) {
  test::PeerCall call;
  call.cipher = key.size() == 24 ? test::PeerCipher::TripleDES : test::PeerCipher::DES;
  call.encrypt = encrypt;
  call.key = key;
  call.data = in;
  return test::PeerRun(test::PeerLibrary::OpenSSL, call).value_or("(refused)");
}

std::string RandomBytes(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(DESFunctions, MatchesThePeer) {
  std::mt19937_64 rng(20240601);
  for (int i = 0; i < 500; ++i) {
    const std::string key = RandomBytes(rng, 24), block = RandomBytes(rng, 8);
    const bool encrypt = i & 1;
    // Single DES.
    EXPECT_EQ(ToHex(Cipher(key.substr(0, 8), block, encrypt)), ToHex(PeerDES(key.substr(0, 8), block, encrypt)));
    // Triple DES, EDE with three keys.
    EXPECT_EQ(ToHex(Cipher(key, block, encrypt)), ToHex(PeerDES(key, block, encrypt)));
  }
}

TEST(DESFunctions, MultipleDESIsAChainOfFullDESOperations) {
  std::mt19937_64 rng(99);
  for (uint32_t passes = 1; passes <= 34; ++passes) {
    const std::string key = RandomBytes(rng, 8 * passes), block = RandomBytes(rng, 8);
    const uint32_t mask = static_cast<uint32_t>(rng());
    const uint32_t used = passes > kDESMaxPasses ? kDESMaxPasses : passes;  // the rest is ignored
    std::string expect = block;
    for (uint32_t i = 0; i < used; ++i) expect = PeerDES(key.substr(8 * i, 8), expect, (mask >> i) & 1);
    SCOPED_TRACE(passes);
    EXPECT_EQ(ToHex(Cipher(key, block, true, mask)), ToHex(expect));
    EXPECT_EQ(ToHex(Cipher(key, expect, false, mask)), ToHex(block));
  }
}

}  // namespace
}  // namespace qz
