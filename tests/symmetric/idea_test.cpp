// IDEA: the core against the standard vectors and a peer, its multiplication and inverse, the
// expanded-key layout. Vectors, modes and peers through the component: cipher_conformance_test.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "core/internal/CpuFeatures.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoIDEA.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

// The decryption runs on the block just encrypted in place, so it starts from the computed
// ciphertext and not from the record's ct.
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
  // The exact count fails the test if the vector file yields fewer records than expected, since
  // the checks inside the lambda would then simply not run.
  EXPECT_EQ(n, 14);
}

// IDEA multiplies modulo the prime 65537 and lets the word 0 stand for 65536, so each nonzero
// residue fits in 16 bits.
uint32_t Widen(uint16_t w) { return w ? w : 65536; }

TEST(IDEACore, MultiplicationReadsZeroAs65536) {
  std::mt19937 rng(65537);
  for (int i = 0; i < 20000; ++i) {
    uint16_t a = uint16_t(rng()), b = uint16_t(rng());
    // Random words are rarely zero, so zeros are forced: b on every fourth pass, and both operands
    // on every sixteenth.
    if (i % 4 == 0) b = 0;
    if (i % 16 == 0) a = 0;
    // The product needs 64 bits, because 65536 * 65536 is 2^32. A residue of 65536 narrows back to
    // the word 0, as for 1 * 0.
    const uint64_t p = uint64_t(Widen(a)) * Widen(b) % 65537;
    ASSERT_EQ(IdeaMul(a, b), uint16_t(p)) << a << " * " << b;
  }
  EXPECT_EQ(IdeaMul(0, 0), 1);
  // The word 0 is 65536, which is -1 modulo 65537, so 5 * 0 gives -5, that is 65532.
  EXPECT_EQ(IdeaMul(5, 0), 65537 - 5);
  EXPECT_EQ(IdeaMul(0xFFFF, 0xFFFF), 4);  // (-2)(-2)
}

TEST(IDEACore, InverseOfEveryWord) {
  for (uint32_t x = 0; x < 65536; ++x) {
    const uint16_t inv = IdeaMulInv(uint16_t(x));
    ASSERT_EQ(IdeaMul(uint16_t(x), inv), 1) << x;
  }
  // Zero is its own inverse, because (-1)(-1) is 1.
  EXPECT_EQ(IdeaMulInv(0), 0);
  EXPECT_EQ(IdeaMulInv(1), 1);
}

TEST(IDEACore, ExpandedKeyLayout) {
  const std::string key = test::FromHex("00010002000300040005000600070008");
  IdeaExtendedKey k;
  // The fill makes the zero checks on the unused words prove that key setup writes them.
  std::memset(&k, 0xAA, sizeof k);
  IdeaKeySetup(key.data(), k);
  const std::string bytes(reinterpret_cast<const char*>(&k), sizeof k);
  // Key bytes are read as big-endian words but held in host order, so 0x0001 appears as 01 00 on a
  // little-endian machine.
  EXPECT_EQ(ToHex(bytes.substr(0, 8)), "0100020003000400");
  EXPECT_EQ(k.Enc[8], 0x0400);  // the key rotated left by 25 bits starts with word 0x0400
  EXPECT_EQ(k.Unused1, 0);
  EXPECT_EQ(k.Unused2, 0);
  // Decryption starts from the output transform's subkeys, Enc[48] to Enc[51], with the
  // multiplicative ones inverted. Dec[4] comes from the last round's inner pair, Enc[46] and
  // Enc[47], which is used unchanged.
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
    // Clears the first 8, 10, 12 or 14 key bytes, so the first four to seven subkeys are zero.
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

// A path of the many-blocks functions, forced through the feature mask.
struct Path {
  const char* name;
  // The CPU must have the features in needs; those in masks are hidden so that a faster path isn't
  // chosen instead.
  uint32_t needs, masks;
};
void PrintTo(const Path& p, std::ostream* os) { *os << p.name; }

class IDEAPaths : public ::testing::TestWithParam<Path> {};
INSTANTIATE_TEST_SUITE_P(All, IDEAPaths,
                         ::testing::Values(Path{"AVX-512", cpu::kAVX512F | cpu::kAVX512BW, 0},
                                           Path{"AVX2", cpu::kAVX2, cpu::kAVX512F},
                                           Path{"portable", 0, cpu::kAVX2 | cpu::kAVX512F}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest allows no hyphen in a parameterized test name.
                           return n == "AVX-512" ? std::string("AVX512") : n;
                         });

// The vector paths multiply in lanes, where a zero word (2^16) takes a way of its own: zero
// subkeys and data of zero, one and all-ones words, against the one-block function.
TEST_P(IDEAPaths, MultiplyZeroWordsAsTheBlockFunction) {
  const Path& path = GetParam();
  if ((cpu::Detected() & path.needs) != path.needs)
    GTEST_SKIP() << "IDEA path " << path.name << " needs " << cpu::Names(path.needs & ~cpu::Detected());
  cpu::ScopedMask mask(path.masks);
  if (!cpu::Has(path.needs)) GTEST_SKIP() << "IDEA path " << path.name << ": masked";
  // Without this check a fallback to another path would pass unnoticed.
  ASSERT_STREQ(IdeaPathName(), path.name);
  std::mt19937 rng(52);
  const uint16_t special[] = {0, 0, 1, 0xFFFF};
  for (int iter = 0; iter < 40; ++iter) {
    // One to 80 blocks, so that lengths which don't fill a whole vector batch occur too.
    std::string key(16, '\0'), data(8 * (1 + rng() % 80), '\0');
    for (auto& c : key) c = char(rng());
    // Only even passes get here, so the cleared pair is key words 0 and 1, 2 and 3, or 4 and 5.
    if (iter % 2 == 0) std::memset(key.data() + 2 * (iter % 6), 0, 4);  // zero subkeys
    for (size_t i = 0; i < data.size(); i += 2) {
      const uint16_t w = rng() % 2 ? special[rng() % 4] : uint16_t(rng());
      data[i] = char(w >> 8), data[i + 1] = char(w);
    }
    IdeaExtendedKey k;
    IdeaKeySetup(key.data(), k);
    std::string want = data, got = data;
    for (size_t o = 0; o < want.size(); o += 8) IdeaBlockEncrypt(k, want.data() + o);
    IdeaEncryptBlocks(k, got.data(), uint32_t(got.size() / 8));
    ASSERT_EQ(ToHex(got), ToHex(want)) << "key " << ToHex(key);
    IdeaDecryptBlocks(k, got.data(), uint32_t(got.size() / 8));
    ASSERT_EQ(ToHex(got), ToHex(data)) << "key " << ToHex(key);
  }
}

// ---- the component ----

TEST(IDEAComponent, ExpandedKeyStartsWithTheFirstSubkeys) {
  TQZ_IDEACryptography c(nullptr);
  c.SetKeyHexStr("00010002000300040005000600070008");
  const std::string ext = c.GetExtKeyHexStr();
  // 106 words of four hex digits: 52 encryption subkeys, an unused word, 52 decryption subkeys and
  // another unused word.
  ASSERT_EQ(ext.size(), 424u);
  EXPECT_EQ(ext.substr(0, 16), "0100020003000400");
  EXPECT_EQ(ext.substr(208, 4), "0000");  // word 52, unused
  EXPECT_EQ(ext.substr(420, 4), "0000");  // word 105, unused
}

}  // namespace
}  // namespace qz
