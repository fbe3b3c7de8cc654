// Skipjack: the core against the standard vectors and a peer; the component's key length and
// expanded key. Vectors, modes and peers through the component: cipher_conformance_test.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoSKIPJACK.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::FromHex;
using test::ToHex;
using test::VectorRecord;

std::string SkipJackRun(const std::string& key, std::string block, bool encrypt) {
  SkipJackExtendedKey x;
  SkipJackKeySetup(key.data(), &x);
  if (encrypt)
    SkipJackBlockEncrypt(&x, block.data());
  else
    SkipJackBlockDecrypt(&x, block.data());
  return block;
}

TEST(SkipJackCore, StandardVectors) {
  const int n = ForEachVector("skipjack.txt", [](const VectorRecord& r) {
    const std::string key = r.Bytes("key"), pt = r.Bytes("pt"), ct = r.Bytes("ct");
    EXPECT_EQ(ToHex(SkipJackRun(key, pt, true)), ToHex(ct));
    EXPECT_EQ(ToHex(SkipJackRun(key, ct, false)), ToHex(pt));
  });
  EXPECT_EQ(n, 85);
}

TEST(SkipJackCore, TablesAreFWithKeyByte) {
  // Table i at x is F[x xor key[i]]: with a zero key all ten tables equal F; a key byte k
  // moves entry x of F to position x xor k.
  SkipJackExtendedKey zero, x;
  const uint8_t z[10] = {}, key[10] = {0, 0x99, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  SkipJackKeySetup(z, &zero);
  SkipJackKeySetup(key, &x);
  EXPECT_EQ(zero.T[0][0], 0xA3);  // first entry of the published F table
  EXPECT_EQ(zero.T[0][255], 0x46);
  for (int i = 0; i < 10; ++i)
    for (int v = 0; v < 256; ++v) ASSERT_EQ(x.T[i][v], zero.T[0][v ^ key[i]]);
}

// Crypto++ reads key, block and result in the reverse byte order; the harness turns them round.
TEST(SkipJackCore, MatchesThePeer) {
  std::mt19937_64 rng(80);
  for (int t = 0; t < 1000; ++t) {
    test::PeerCall call;
    call.cipher = test::PeerCipher::Skipjack;
    call.key.resize(10);
    call.data.resize(8);
    for (char& c : call.key) c = static_cast<char>(rng());
    for (char& c : call.data) c = static_cast<char>(rng());
    const std::string ct = test::PeerRunAny(call).value_or("(refused)");
    ASSERT_EQ(ToHex(SkipJackRun(call.key, call.data, true)), ToHex(ct)) << "key " << ToHex(call.key);
    ASSERT_EQ(ToHex(SkipJackRun(call.key, ct, false)), ToHex(call.data));
  }
}

// ---- the component ----

TEST(SkipJackComponent, KeyLengthAndExpandedKey) {
  TQZ_SkipJackCryptography c(nullptr);
  for (auto [len, message] : {std::pair<size_t, const char*>{9, "Key too short: 9 bytes, must be at least 10 bytes"},
                              {11, "Key too long: 11 bytes, must not exceed 10 bytes"}}) {
    const std::string key(len, 'k');
    try {
      c.SetKeyText(key);
      ADD_FAILURE() << len << " bytes accepted";
    } catch (const ErrorCipher& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
  EXPECT_FALSE(c.IsReadyToEncrypt());
  const std::string key = FromHex("00998877665544332211");
  c.SetKeyText(key);
  SkipJackExtendedKey x;
  SkipJackKeySetup(key.data(), &x);
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(std::string(reinterpret_cast<const char*>(&x), sizeof x)));
  // The block's first byte is the high byte of w1: swapping the bytes of w1 changes the result.
  EXPECT_EQ(c.EncryptHexString("33221100DDCCBBAA"), "2587CAE27A12D300");
  EXPECT_NE(c.EncryptHexString("22331100DDCCBBAA"), "2587CAE27A12D300");
}

}  // namespace
}  // namespace qz
