// IDEA: the core against the standard vectors and a peer, its multiplication and inverse, the
// expanded-key layout. Vectors, modes and peers through the component: cipher_conformance_test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoIDEA.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

TEST(IDEACore, Vectors) {
  int n = ForEachVector("idea.txt", [](const VectorRecord& r) {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    ASSERT_EQ(key.size(), 16u);
    IdeaExtendedKey k;
    IdeaKeySetup(key.data(), k);
    std::string b = pt;
    IdeaBlockEncrypt(k, b.data());
    EXPECT_EQ(ToHex(b), ToHex(ct));
    IdeaBlockDecrypt(k, b.data());
    EXPECT_EQ(ToHex(b), ToHex(pt));
  });
  EXPECT_EQ(n, 14);
}

uint32_t Widen(uint16_t w) { return w ? w : 65536; }

TEST(IDEACore, MultiplicationReadsZeroAs65536) {
  std::mt19937 rng(65537);
  for (int i = 0; i < 20000; ++i) {
    uint16_t a = uint16_t(rng()), b = uint16_t(rng());
    if (i % 4 == 0) b = 0;
    if (i % 16 == 0) a = 0;
    const uint64_t p = uint64_t(Widen(a)) * Widen(b) % 65537;
    ASSERT_EQ(IdeaMul(a, b), uint16_t(p)) << a << " * " << b;
  }
  EXPECT_EQ(IdeaMul(0, 0), 1);
  EXPECT_EQ(IdeaMul(5, 0), 65537 - 5);
  EXPECT_EQ(IdeaMul(0xFFFF, 0xFFFF), 4);  // (-2)(-2)
}

TEST(IDEACore, InverseOfEveryWord) {
  for (uint32_t x = 0; x < 65536; ++x) {
    const uint16_t inv = IdeaMulInv(uint16_t(x));
    ASSERT_EQ(IdeaMul(uint16_t(x), inv), 1) << x;
  }
  EXPECT_EQ(IdeaMulInv(0), 0);
  EXPECT_EQ(IdeaMulInv(1), 1);
}

TEST(IDEACore, ExpandedKeyLayout) {
  const std::string key = test::FromHex("00010002000300040005000600070008");
  IdeaExtendedKey k;
  std::memset(&k, 0xAA, sizeof k);
  IdeaKeySetup(key.data(), k);
  const std::string bytes(reinterpret_cast<const char*>(&k), sizeof k);
  EXPECT_EQ(ToHex(bytes.substr(0, 8)), "0100020003000400");
  EXPECT_EQ(k.Enc[8], 0x0400);  // the key rotated left by 25 bits starts with word 0x0400
  EXPECT_EQ(k.Unused1, 0);
  EXPECT_EQ(k.Unused2, 0);
  EXPECT_EQ(k.Dec[0], IdeaMulInv(k.Enc[48]));
  EXPECT_EQ(k.Dec[4], k.Enc[46]);
}

// Debian's OpenSSL has no IDEA; Crypto++ is the peer.
TEST(IDEACore, MatchesThePeer) {
  std::mt19937 rng(1991);
  for (int iter = 0; iter < 1000; ++iter) {
    test::PeerCall call;
    call.cipher = test::PeerCipher::IDEA;
    call.key.resize(16);
    call.data.resize(8);
    for (auto& c : call.key) c = char(rng());
    for (auto& c : call.data) c = char(rng());
    if (iter % 10 == 0) std::memset(call.key.data(), 0, 8 + iter % 8);  // zero subkeys
    const std::string theirs = test::PeerRunAny(call).value_or("(refused)");
    IdeaExtendedKey ours;
    IdeaKeySetup(call.key.data(), ours);
    std::string mine = call.data;
    IdeaEncryptBlocks(ours, mine.data(), 1);
    ASSERT_EQ(ToHex(mine), ToHex(theirs)) << iter;
    IdeaDecryptBlocks(ours, mine.data(), 1);
    ASSERT_EQ(mine, call.data) << iter;
  }
}

// ---- the component ----

TEST(IDEAComponent, ExpandedKeyStartsWithTheFirstSubkeys) {
  TQZ_IDEACryptography c(nullptr);
  c.SetKeyHexStr("00010002000300040005000600070008");
  const std::string ext = c.GetExtKeyHexStr();
  ASSERT_EQ(ext.size(), 424u);
  EXPECT_EQ(ext.substr(0, 16), "0100020003000400");
  EXPECT_EQ(ext.substr(208, 4), "0000");  // word 52, unused
  EXPECT_EQ(ext.substr(420, 4), "0000");  // word 105, unused
}

}  // namespace
}  // namespace qz
