/*
 * Holds the Blowfish key setup and block functions to recorded vectors, to OpenSSL's own key
 * schedule and to peer libraries, then holds the cipher component to those functions. Core tests
 * expand a key into a BFExtendedKey and run blocks through it in place; component tests repeat
 * that expansion beside the component and compare hex. The macro must be defined before the
 * OpenSSL include, which reads it to silence deprecation warnings on the BF calls.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <cstring>
#include <random>
#include <string>

#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoBF.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;
using Bytes = std::string;
const unsigned char* U(const Bytes& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Works on its own copy, so the caller's bytes stay. A tail shorter than a block comes back
// unchanged: 20 bytes give offsets 0 and 8, and the last 4 are not enciphered.
std::string EncryptECB(const BFExtendedKey& k, std::string data, bool decrypt = false) {
  for (size_t o = 0; o + 8 <= data.size(); o += 8) decrypt ? BFBlockDecrypt(k, &data[o]) : BFBlockEncrypt(k, &data[o]);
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
    // The count is in blocks, not bytes, and the work is in place, so the decryption below starts
    // from this call's output.
    BFEncryptBlocks(k, many.data(), uint32_t(many.size() / 8));
    EXPECT_EQ(ToHex(many), ToHex(ct));
    BFDecryptBlocks(k, many.data(), uint32_t(many.size() / 8));
    EXPECT_EQ(ToHex(many), ToHex(pt));
  });
  // With no records read, the checks above would pass unnoticed; the count makes a shortened file
  // fail.
  EXPECT_EQ(n, 59);
}

TEST(BlowfishCore, EmptyKeyLeavesThePiTable) {
  BFExtendedKey k;
  BFKeySetup(nullptr, 0, k);
  EXPECT_EQ(k.P[0], 0x243F6A88u);
  EXPECT_EQ(k.P[17], 0x8979FB1Bu);
  EXPECT_EQ(k.S[0][0], 0xD1310BA6u);
  EXPECT_EQ(k.S[3][255], 0x3AC372E6u);
  // Copies the bytes as they are stored: 0x243F6A88 with its low byte first reads 88 6A 3F 24.
  uint8_t first[4];
  std::memcpy(first, &k, 4);
  EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(first), 4)), "886A3F24");  // little-endian words
}

// OpenSSL's BF_KEY holds the same P-array and S-boxes in host words, so the whole expanded key
// can be compared, not just ciphertexts. OpenSSL uses at most 72 key bytes, as this library does;
// an empty key is not defined there (it reads a byte of it), so lengths start at 1.
TEST(BlowfishCore, MatchesOpenSSLForEveryKeyLength) {
  // The fixed seed gives the same keys and data on each run, so a failure can be repeated.
  std::mt19937 rng(20240601);
  for (uint32_t len = 1; len <= 90; ++len) {
    SCOPED_TRACE(len);
    std::string key(len, '\0');
    for (char& c : key) c = char(rng());
    BFExtendedKey ours;
    BFKeySetup(key.data(), len, ours);
    BF_KEY theirs;
    BF_set_key(&theirs, int(len), reinterpret_cast<const unsigned char*>(key.data()));
    // The comparison below reads sizeof ours bytes from both objects, so their sizes must be
    // equal.
    static_assert(sizeof theirs == sizeof ours);
    ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0);

    test::PeerCall call;
    call.cipher = test::PeerCipher::Blowfish;
    call.key = key;
    call.data.resize(64);
    for (char& c : call.data) c = char(rng());
    std::string mine = call.data;
    BFEncryptBlocks(ours, mine.data(), 8);
    // A refused call has no value; the placeholder is not hex, so it shows as a mismatch.
    EXPECT_EQ(ToHex(mine), ToHex(test::PeerRunAny(call).value_or("(refused)")));
    BFDecryptBlocks(ours, mine.data(), 8);
    EXPECT_EQ(mine, call.data);
  }
}

TEST(BlowfishCore, KeysBeyond72BytesUseTheFirst72) {
  std::string key(100, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = char(i * 7 + 1);
  BFExtendedKey a, b;
  BFKeySetup(key.data(), 100, a);
  BFKeySetup(key.data(), 72, b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // The P-array has 18 words, or 72 bytes, to mix key bytes into. A 71-byte key starts over one
  // byte early, so the last byte mixed in is key[0] = 1 instead of key[71] = 71 * 7 + 1 = 498, cut
  // to 0xF2.
  BFKeySetup(key.data(), 71, b);
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);  // the 72nd byte still counts
}

// ---- the component ----

// The expanded key is kept between operations; it must always be the current key's.
TEST(BlowfishComponent, ExpandedKeyAlwaysFollowsTheKey) {
  TQZ_BFCryptography c(nullptr);
  // Expands the key afresh on each call, so the answer cannot share a stale expansion with the
  // component.
  auto expected = [](const Bytes& key, Bytes block) {
    BFExtendedKey k;
    BFKeySetup(key.data(), uint32_t(key.size()), k);
    BFBlockEncrypt(k, block.data());
    return ToHex(block);
  };
  const Bytes a = "first key", b = "second key", pt = "8 bytes!";
  // Returns to a after another key, and tries a key of the same length that differs only in its
  // last byte. The repeated encryption in the loop covers reuse of the kept expansion.
  for (const Bytes& key : {a, b, a, Bytes("first keY"), a}) {
    c.SetKeyText(key);
    EXPECT_EQ(c.EncryptString(pt), expected(key, pt)) << key;
    EXPECT_EQ(c.EncryptString(pt), expected(key, pt)) << key;
  }
  c.SetKeyText("");  // cleared, then the same key again
  c.SetKeyText(a);
  EXPECT_EQ(c.EncryptString(pt), expected(a, pt));
  const char none = 0;
  c.SetUserKey(&none, 0);
  EXPECT_EQ(c.EncryptString(pt), expected("", pt));
}

TEST(BlowfishComponent, EmptyKeyThroughAPointerUsesThePiTable) {
  TQZ_BFCryptography c(nullptr);
  const char none = 0;
  c.SetUserKey(&none, 0);
  ASSERT_TRUE(c.IsReadyToEncrypt());
  BFExtendedKey pi;
  BFKeySetup(nullptr, 0, pi);
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(Bytes(reinterpret_cast<const char*>(&pi), sizeof pi)));
  EXPECT_EQ(c.GetExtKeyHexStr().substr(0, 8), "886A3F24");
  Bytes block = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
  // Taken before the core call, which overwrites block with its own result.
  const std::string ct = c.EncryptString(block);
  BFBlockEncrypt(pi, block.data());
  EXPECT_EQ(ct, ToHex(block));

  // The empty text forms clear the key instead.
  c.SetKeyText("");
  EXPECT_FALSE(c.IsReadyToEncrypt());
  // Puts a key in force again, so that the refusal below comes from the empty hex text and not
  // from the earlier clearing.
  c.SetUserKey(&none, 0);
  c.SetKeyHexStr("");
  EXPECT_FALSE(c.IsReadyToEncrypt());
}

TEST(BlowfishComponent, ExpandedKeyIsOpenSSLsScheduleInLittleEndianWords) {
  TQZ_BFCryptography c(nullptr);
  Bytes key(72, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = char(i * 5 + 3);
  c.SetKeyText(key);
  BF_KEY theirs;
  BF_set_key(&theirs, 72, U(key));
  // OpenSSL's structure holds host words, so comparing its raw bytes with little-endian words
  // needs a little-endian host.
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(Bytes(reinterpret_cast<const char*>(&theirs), sizeof theirs)));
}

}  // namespace
}  // namespace qz
