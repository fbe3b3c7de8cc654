/*
 * Holds the CAST-128 key setup and block functions to recorded vectors, peer libraries and
 * OpenSSL's masking keys, then checks short keys through the component. Keys under 16 bytes are
 * expected to act as their zero-padded form with the full 16 rounds, which decides where a peer
 * can serve as reference. Block calls overwrite their buffer, so tests that need the plaintext
 * again keep a copy.
 */
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/cast.h>

#include <cstring>
#include <random>
#include <string>

#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoCAST.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::ToHex;
using test::VectorRecord;

// Expands the key on each call and handles a single 8-byte block, in its own copy of the argument.
std::string Crypt(const std::string& key, std::string block, bool decrypt = false) {
  CASTExtendedKey k;
  CASTKeySetup(key.data(), uint32_t(key.size()), k);
  decrypt ? CASTBlockDecrypt(k, block.data()) : CASTBlockEncrypt(k, block.data());
  return block;
}

// RFC 2144, B.2: a and b encrypt each other's halves `iterations` times.
void MaintenanceTest(const VectorRecord& r) {
  std::string a = r.Bytes("a_in"), b = r.Bytes("b_in");
  const long long iterations = r.Number("iterations");
  CASTExtendedKey k;
  for (long long i = 0; i < iterations; ++i) {
    CASTKeySetup(b.data(), 16, k);
    CASTEncryptBlocks(k, a.data(), 2);
    // The key is a as just enciphered, not its earlier value, so the two halves of the step cannot
    // be swapped. Each buffer is 16 bytes: one key, or two blocks.
    CASTKeySetup(a.data(), 16, k);
    CASTEncryptBlocks(k, b.data(), 2);
  }
  EXPECT_EQ(ToHex(a), ToHex(r.Bytes("a_out")));
  EXPECT_EQ(ToHex(b), ToHex(r.Bytes("b_out")));
}

TEST(CAST128Core, Vectors) {
  int n = ForEachVector("cast128.txt", [](const VectorRecord& r) {
    // These records carry a_in and b_in instead of a key and plaintext, so they must leave before
    // those fields are read.
    if (r.Has("iterations")) return MaintenanceTest(r);
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    EXPECT_EQ(ToHex(Crypt(key, pt)), ToHex(ct));
    EXPECT_EQ(ToHex(Crypt(key, ct, true)), ToHex(pt));
  });
  EXPECT_EQ(n, 4);
}

TEST(CAST128Core, ShortKeysAreZeroPaddedAndLongOnesCut) {
  const std::string pt = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
  const std::string five = "\x01\x23\x45\x67\x12";
  // 5 bytes and 11 zeros make the full 16. The two sides agree only because the round count does
  // not drop for the short key.
  EXPECT_EQ(Crypt(five, pt), Crypt(five + std::string(11, '\0'), pt));
  EXPECT_EQ(Crypt("", pt), Crypt(std::string(16, '\0'), pt));
  CASTExtendedKey fromNull, zeros;
  CASTKeySetup(nullptr, 0, fromNull);
  CASTKeySetup(std::string(16, '\0').data(), 16, zeros);
  // The expanded key is an array, so its name passes as a pointer while sizeof still covers all
  // its words.
  EXPECT_EQ(std::memcmp(fromNull, zeros, sizeof zeros), 0);
  const std::string k16 = "0123456789abcdef";
  EXPECT_EQ(Crypt(k16 + "extra", pt), Crypt(k16, pt));
  for (size_t len = 0; len <= 16; ++len) {  // every length round-trips
    const std::string key = k16.substr(0, len);
    EXPECT_EQ(Crypt(key, Crypt(key, pt), true), pt) << len;
  }
}

// The peers follow RFC 2144 exactly, so they are oracles for keys of 11 to 16 bytes only (they
// use 12 rounds below that).
TEST(CAST128Core, MatchesThePeerForKeysOf11To16Bytes) {
  std::mt19937 rng(2144);
  for (int iter = 0; iter < 600; ++iter) {
    test::PeerCall call;
    call.cipher = test::PeerCipher::CAST128;
    // Cycles through the lengths: iter 0 gives 11, iter 5 gives 16, iter 6 gives 11 again, so 600
    // cases try each length 100 times.
    call.key.resize(11 + iter % 6);
    call.data.resize(32);
    for (char& c : call.key) c = char(rng());
    for (char& c : call.data) c = char(rng());
    CASTExtendedKey ours;
    CASTKeySetup(call.key.data(), uint32_t(call.key.size()), ours);
    std::string mine = call.data;
    CASTEncryptBlocks(ours, mine.data(), 4);
    ASSERT_EQ(ToHex(mine), ToHex(test::PeerRunAny(call).value_or("(refused)"))) << call.key.size();
    CASTDecryptBlocks(ours, mine.data(), 4);
    ASSERT_EQ(mine, call.data);
  }
}

// The layout: Km_i then Kr_i per round. OpenSSL keeps the same masking keys at the same places.
TEST(CAST128Core, ExpandedKeyHoldsMaskingAndRotationPairs) {
  const std::string key = "\x01\x23\x45\x67\x12\x34\x56\x78\x23\x45\x67\x89\x34\x56\x78\x9A";
  CASTExtendedKey k;
  CASTKeySetup(key.data(), 16, k);
  CAST_KEY theirs;
  CAST_set_key(&theirs, 16, reinterpret_cast<const unsigned char*>(key.data()));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(k[2 * i], theirs.data[2 * i]);
    // Rotation words are checked only for range, 0 to 31 for a 32-bit word, and not against
    // OpenSSL's.
    EXPECT_LT(k[2 * i + 1], 32u);
  }
}

// ---- the component ----

TEST(CASTComponent, ShortKeysUseSixteenRoundsOverTheZeroPaddedKey) {
  TQZ_CASTCryptography c(nullptr);
  c.SetKeyHexStr("0123456712");
  const std::string short5 = c.EncryptHexString("0123456789ABCDEF");
  // The fixed value pins the result itself; the comparison with the padded key alone would still
  // pass if both sides changed together.
  EXPECT_EQ(short5, "F00B0530833D7444");
  c.SetKeyHexStr("01234567120000000000000000000000");
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDEF"), short5);
  const char none = 0;
  c.SetUserKey(&none, 0);  // the all-zero key
  const std::string empty = c.EncryptHexString("0123456789ABCDEF");
  // These are 32 hex digits, so 16 zero bytes, not 32 characters of key.
  c.SetKeyHexStr(std::string(32, '0'));
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDEF"), empty);
  // 16 rounds of two 4-byte words make 128 bytes, or 256 hex digits, whatever the key length.
  EXPECT_EQ(c.GetExtKeyHexStr().size(), 256u);
}

}  // namespace
}  // namespace qz
