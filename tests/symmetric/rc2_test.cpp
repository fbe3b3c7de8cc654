/*
 * Checks RC2 from the bare block functions up to the component that wraps them. The core tests
 * expand a key, run one block or two, and compare the results with recorded vectors, with
 * equivalent settings and with OpenSSL. The component tests change key and effective bits in
 * varying order and check that the expanded key and the next ciphertext follow, then send a
 * component through its text form. The macro has to stand ahead of the OpenSSL header, or the RC2
 * calls could raise deprecation warnings.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/rc2.h>

#include <cstring>
#include <random>
#include <string>

#include "framework/Persistence.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoRC2.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;
using Bytes = std::string;
// The pointer borrows the string's storage, so a temporary argument is good only until the end of
// the full expression that contains the call.
const unsigned char* U(const Bytes& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Expands the key afresh on each call and works on the by-value copy of the block, so no state
// carries over and the caller's string is unchanged. The block must hold 8 bytes, as the core gets
// no length for it.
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
  // Without the count, a vector file that yields no records would pass with no comparison made.
  EXPECT_EQ(n, 8);
}

TEST(RC2Core, EffectiveBitsAreTakenModulo256) {
  const std::string key = test::FromHex("88BCA90E90875A7F0F79C384627BAFB2"), pt(8, '\x5A');
  // 300 - 256 = 44 and 257 - 256 = 1. The unequal pair 44 and 64 then shows that the count does
  // affect the result, which the equalities alone would not.
  EXPECT_EQ(Crypt(key, 300, pt), Crypt(key, 44, pt));
  EXPECT_EQ(Crypt(key, 257, pt), Crypt(key, 1, pt));
  EXPECT_NE(Crypt(key, 44, pt), Crypt(key, 64, pt));
  // A multiple of 256 would be a count of 0, outside the schedule; it acts as 255 (and the
  // sanitizers see that nothing beyond the 128 bytes is touched).
  for (uint32_t bits : {0u, 256u, 512u, 1024u}) EXPECT_EQ(Crypt(key, bits, pt), Crypt(key, 255, pt)) << bits;
}

TEST(RC2Core, KeysBeyond128BytesAreCut) {
  std::string key(140, '\0');
  // The bytes past 128 are not a run of zeros, so a setup that mixed them in would give another
  // ciphertext than the cut key.
  for (size_t i = 0; i < key.size(); ++i) key[i] = char(i * 13 + 5);
  const std::string pt(8, '\x01');
  EXPECT_EQ(Crypt(key, 128, pt), Crypt(key.substr(0, 128), 128, pt));
}

// OpenSSL's RC2_KEY holds the same 64 words K[0..63], one per 32-bit slot.
TEST(RC2Core, MatchesOpenSSL) {
  std::mt19937 rng(2268);
  for (int iter = 0; iter < 1000; ++iter) {
    // Lengths cycle through 1 to 128, so 1000 rounds meet each length at least seven times, while
    // the bit count is drawn from 1 to 1024.
    const int len = 1 + iter % 128;
    const int bits = 1 + int(rng() % 1024);
    unsigned char key[128], data[16];
    for (unsigned char& c : key) c = uint8_t(rng());
    for (unsigned char& c : data) c = uint8_t(rng());
    RC2_KEY theirs;
    // OpenSSL takes 1..1024 bits and reduces nothing; compare where the byte count agrees.
    const int ourBits = bits % 256 ? bits % 256 : 255;
    // OpenSSL gets the count already reduced and our setup gets the raw one, so the reduction
    // itself is under test: a draw of 300 is compared with 44, a draw of 512 with 255.
    RC2_set_key(&theirs, len, key, ourBits);
    RC2ExtendedKey ours;
    RC2KeySetup(key, uint32_t(len), uint32_t(bits), ours);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(ours.K[i], theirs.data[i] & 0xFFFF) << iter;
    test::PeerCall call;
    call.cipher = test::PeerCipher::RC2;
    call.key.assign(reinterpret_cast<char*>(key), size_t(len));
    call.effectiveBits = uint32_t(ourBits);
    call.data.assign(reinterpret_cast<char*>(data), 16);
    std::string mine = call.data;
    RC2EncryptBlocks(ours, mine.data(), 2);
    // If the peer gives no result, the substitute text is 9 bytes against our 16, so the
    // comparison fails instead of passing unnoticed.
    ASSERT_EQ(ToHex(mine), ToHex(test::PeerRunAny(call).value_or("(refused)"))) << iter;
    RC2DecryptBlocks(ours, mine.data(), 2);
    ASSERT_EQ(mine, call.data);
  }
}

// ---- the component ----

TEST(RC2Component, EffectiveBits) {
  TQZ_RC2Cryptography c(nullptr);
  EXPECT_EQ(c.GetEffectiveBits(), 128u);
  // 10 lies below the component's lower limit and is raised to 40.
  c.SetEffectiveBits(10);
  EXPECT_EQ(c.GetEffectiveBits(), 40u);
  EXPECT_FALSE(c.IsReadyToEncrypt());  // a property change without a key makes nothing ready

  int changes = 0;
  c.OnChangeKey = [&](TObject*) { ++changes; };
  c.SetKeyHexStr("88BCA90E90875A7F0F79C384627BAFB2");
  c.SetEffectiveBits(64);
  const std::string ext64 = c.GetExtKeyHexStr();
  EXPECT_EQ(c.EncryptHexString("0000000000000000"), "1A807D272BBE5DB1");
  c.SetEffectiveBits(128);
  EXPECT_EQ(c.EncryptHexString("0000000000000000"), "2269552AB0F85CA6");
  EXPECT_NE(c.GetExtKeyHexStr(), ext64);  // the expanded key followed at once
  // The one event comes from setting the key. Both changes of the effective bits rebuilt the
  // expansion without raising it.
  EXPECT_EQ(changes, 1);

  c.SetEffectiveBits(300);
  const std::string at300 = c.EncryptHexString("0011223344556677");
  c.SetEffectiveBits(44);
  EXPECT_EQ(c.EncryptHexString("0011223344556677"), at300);
  for (uint32_t bits : {256u, 512u, 1024u}) {
    c.SetEffectiveBits(bits);
    // The getter returns the number as it was set, although the cipher treats multiples of 256 as
    // 255.
    EXPECT_EQ(c.GetEffectiveBits(), bits);
    const std::string at = c.EncryptHexString("0011223344556677");
    c.SetEffectiveBits(255);
    EXPECT_EQ(c.EncryptHexString("0011223344556677"), at) << bits;
  }
  EXPECT_EQ(changes, 1);
}

// The expansion is kept between operations while key and effective bits stay; every change of
// either (and a key cleared and set again) must reach the next operation, in both directions.
TEST(RC2Component, KeptExpansionFollowsKeyAndEffectiveBits) {
  TQZ_RC2Cryptography c(nullptr);
  const Bytes pt = "16 bytes of text";
  // Gives the expected ciphertext in hex for any key and count, computed by the peer and thus
  // independent of what the component has kept.
  auto theirs = [&](const Bytes& key, uint32_t bits) {
    test::PeerCall call;
    call.cipher = test::PeerCipher::RC2;
    call.key = key;
    call.effectiveBits = bits;
    call.data = pt;
    return ToHex(test::PeerRunAny(call).value_or("(refused)"));
  };
  // Neighbouring steps differ in the key, the bits or both. "first keY" keeps the length and
  // changes one letter, "first ke" and "first key!" change the length, so comparing lengths or a
  // common prefix alone would let a stale expansion through.
  const struct {
    Bytes key;
    uint32_t bits;
  } steps[] = {{"first key", 128}, {"first key", 64},  {"first key", 128},  {"second key", 128},
               {"first key", 128}, {"first keY", 128}, {"first ke", 128},   {"first key!", 128},
               {"first key", 40},  {"second key", 40}, {"second key", 255}, {"first key", 63}};
  for (const auto& s : steps) {
    c.SetEffectiveBits(s.bits);
    c.SetKeyText(s.key);
    // The second pass repeats the operations with nothing changed, which is where a kept expansion
    // is used again.
    for (int twice = 0; twice < 2; ++twice) {
      const std::string ct = c.EncryptString(pt);
      EXPECT_EQ(ct, theirs(s.key, s.bits)) << s.key << " " << s.bits;
      EXPECT_EQ(c.DecryptHexString(ct), ToHex(pt)) << s.key << " " << s.bits;
    }
  }
  // Bits changed while the key stays, then the key cleared and the same key set again.
  c.SetKeyText("first key");
  c.SetEffectiveBits(128);
  EXPECT_EQ(c.EncryptString(pt), theirs("first key", 128));
  c.SetEffectiveBits(100);
  EXPECT_EQ(c.EncryptString(pt), theirs("first key", 100));
  c.SetKeyText("");
  EXPECT_FALSE(c.IsReadyToEncrypt());
  c.SetKeyText("first key");
  // The 100 bits set earlier outlive the clearing of the key.
  EXPECT_EQ(c.EncryptString(pt), theirs("first key", 100));
  EXPECT_EQ(c.DecryptHexString(c.EncryptString(pt)), ToHex(pt));
}

TEST(RC2Component, ExpandedKeyIsTheRFCByteArray) {
  TQZ_RC2Cryptography c(nullptr);
  c.SetEffectiveBits(63);
  c.SetKeyHexStr("0000000000000000");
  RC2_KEY theirs;
  RC2_set_key(&theirs, 8, U(Bytes(8, '\0')), 63);
  Bytes L;
  // Each 16-bit word is laid out low byte first, so 0x1234 becomes 34 12, and 64 words give 128
  // bytes.
  for (int i = 0; i < 64; ++i) L += {char(theirs.data[i] & 0xFF), char(theirs.data[i] >> 8)};
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(L));
}

TEST(RC2Component, EffectiveBitsPersist) {
  TQZ_RC2Cryptography c(nullptr);
  c.SetName("RC2");
  c.SetKeyHexStr("FFFFFFFFFFFFFFFF");
  EXPECT_EQ(ComponentToText(c).find("EffectiveBits"), std::string::npos);  // the default is not written
  c.SetEffectiveBits(64);
  std::unique_ptr<TComponent> back(TextToComponent(ComponentToText(c), nullptr));
  auto* r = dynamic_cast<TQZ_RC2Cryptography*>(back.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetEffectiveBits(), 64u);
  // The right ciphertext also shows that the key came back, not just the bit count.
  EXPECT_EQ(r->EncryptHexString("FFFFFFFFFFFFFFFF"), "278B27E42E2F0D49");
}

}  // namespace
}  // namespace qz
