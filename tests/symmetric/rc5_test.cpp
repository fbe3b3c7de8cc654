// RC5-32: the core against the standard vectors and a peer; the component's rounds, expanded
// key and key lengths. Vectors, modes and peers through the component: cipher_conformance_test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "coding/QZUtils.h"
#include "framework/Persistence.h"
#include "internal/QZUnits.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoRC5.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::FromHex;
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

TEST(RC5Core, MatchesThePeer) {
  std::mt19937_64 rng(1994);
  for (int t = 0; t < 1000; ++t) {
    test::PeerCall call;
    call.cipher = test::PeerCipher::RC5;
    call.rounds = 12 + static_cast<int>(rng() % 20);  // 12..31
    call.key.resize(rng() % 65);
    call.data.resize(8);
    for (char& c : call.key) c = static_cast<char>(rng());
    for (char& c : call.data) c = static_cast<char>(rng());
    const std::string ct = test::PeerRunAny(call).value_or("(refused)");
    ASSERT_EQ(ToHex(RC5Encrypt(call.key, call.rounds, call.data)), ToHex(ct))
        << "rounds " << call.rounds << " key " << ToHex(call.key);
    ASSERT_EQ(ToHex(RC5Decrypt(call.key, call.rounds, ct)), ToHex(call.data));
  }
}

// ---- the component ----

TEST(RC5Component, NumRoundsClampsAndRebuildsTheKeyWithoutEvent) {
  TQZ_RC5Cryptography c(nullptr);
  EXPECT_EQ(c.GetNumRounds(), 12);
  for (auto [set, get] : {std::pair{8, 12}, {40, 31}, {20, 20}, {12, 12}, {31, 31}, {32, 31}, {-5, 12}}) {
    c.SetNumRounds(set);
    EXPECT_EQ(c.GetNumRounds(), get) << set;
  }
  // Without a key a changed count does not make the component ready.
  EXPECT_FALSE(c.IsReadyToEncrypt());
  EXPECT_EQ(c.GetExtKeyHexStr(), "");

  int changes = 0;
  c.OnChangeKey = [&](TObject*) { ++changes; };
  c.SetNumRounds(12);
  c.SetKeyHexStr("000102030405060708090A0B0C0D0E0F");
  EXPECT_EQ(changes, 1);
  const std::string ext12 = c.GetExtKeyHexStr();
  const std::string ct12 = c.EncryptHexString("0001020304050607");
  c.SetNumRounds(20);
  EXPECT_EQ(changes, 1);
  EXPECT_NE(c.GetExtKeyHexStr(), ext12);  // rebuilt at once: word 64 now 20
  EXPECT_EQ(c.GetExtKeyHexStr().substr(512), "14000000");
  EXPECT_EQ(c.EncryptHexString("0001020304050607"), "2A0EDC0E9431FF73");  // RC5-32/20/16
  EXPECT_NE(ct12, "2A0EDC0E9431FF73");
}

TEST(RC5Component, ExpandedKeyIsTheCoreLayout) {
  TQZ_RC5Cryptography c(nullptr);
  c.SetNumRounds(16);
  const std::string key = FromHex("3312EEB8E2B619738A");
  c.SetKeyText(key);
  RC5ExtendedKey x;
  RC5KeySetup(key.data(), static_cast<uint32_t>(key.size()), 16, &x);
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(std::string(reinterpret_cast<const char*>(&x), sizeof x)));
  EXPECT_EQ(c.GetExtKeyHexStr().size(), 2u * 260);
  EXPECT_EQ(c.GetAbout().GetProductName(), "RC5 cryptography");
}

TEST(RC5Component, KeyLengths) {
  TQZ_RC5Cryptography c(nullptr);
  // A key of 0 bytes given through a pointer is a key: one zero key word.
  const char none = 0;
  c.SetUserKey(&none, 0);
  EXPECT_TRUE(c.IsReadyToEncrypt());
  RC5ExtendedKey x;
  RC5KeySetup(nullptr, 0, 12, &x);
  EXPECT_EQ(c.GetExtKeyHexStr(), ToHex(std::string(reinterpret_cast<const char*>(&x), sizeof x)));
  EXPECT_EQ(c.GetKeyHexStr(), "");

  const std::string k256(256, '\x5A'), k257(257, '\x5A');
  c.SetKeyText(k256);
  EXPECT_EQ(c.UserKeyByteLen(), 256u);
  try {
    c.SetKeyText(k257);
    ADD_FAILURE() << "257 bytes accepted";
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(), "Key too long: 257 bytes, must not exceed 256 bytes");
  }
  EXPECT_EQ(c.UserKeyByteLen(), 256u);  // the old key stays
  c.SetKeyHexStr("");                   // the empty text clears the key
  EXPECT_FALSE(c.IsReadyToEncrypt());
}

TEST(RC5Component, NumRoundsPersist) {
  InitializeUnits();
  TQZ_RC5Cryptography rc5(nullptr);
  rc5.SetName("R");
  rc5.SetKeyHexStr("000102030405060708090A0B0C0D0E0F");
  rc5.SetNumRounds(20);
  std::unique_ptr<TComponent> back(TextToComponent(ComponentToText(rc5), nullptr));
  auto* r = dynamic_cast<TQZ_RC5Cryptography*>(back.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetNumRounds(), 20);
  EXPECT_EQ(r->EncryptHexString("0001020304050607"), "2A0EDC0E9431FF73");
}

}  // namespace
}  // namespace qz
