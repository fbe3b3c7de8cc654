// SAFER: the core against the standard vectors of all four forms and a peer; the component's
// rounds, variant and key length. Vectors, modes and peers through the component:
// cipher_conformance_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "framework/Persistence.h"
#include "internal/QZUnits.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoSAFER.h"

namespace qz {
namespace {

using test::ForEachVector;
using test::FromHex;
using test::ToHex;
using test::VectorRecord;

// Runs one 8-byte block through a newly built schedule, on a copy of the caller's block. The key
// must be 16 bytes long, because SaferKeySetup is given no length and could not notice a shorter
// one.
std::string SaferRun(const std::string& key16, int rounds, bool sk, std::string block, bool encrypt) {
  uint8_t x[SAFER_EXT_KEY_BYTE_LEN];
  SaferKeySetup(key16.data(), x, rounds, sk);
  if (encrypt)
    SaferBlockEncrypt(x, block.data());
  else
    SaferBlockDecrypt(x, block.data());
  return block;
}

TEST(SaferCore, StandardVectors) {
  // The 64-bit forms are the 128-bit ones with both key halves equal, so every record runs.
  const int n = ForEachVector("safer.txt", [](const VectorRecord& r) {
    const std::string variant = r.Text("variant");
    const int rounds = static_cast<int>(r.Number("rounds"));
    std::string key = r.Bytes("key");
    const std::string pt = r.Bytes("pt"), ct = r.Bytes("ct");
    // True only when the name begins with SK: "SK128" matches at position 0, "K128" does not.
    const bool sk = variant.rfind("SK", 0) == 0;
    // A misspelt variant would otherwise run as a K form. The assertion leaves just this record's
    // lambda, and the remaining records are still visited.
    ASSERT_TRUE(variant == "K64" || variant == "K128" || variant == "SK64" || variant == "SK128");
    if (variant.ends_with("64")) {
      ASSERT_EQ(key.size(), 8u);
      key += key;
    }
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(ToHex(SaferRun(key, rounds, sk, pt, true)), ToHex(ct));
    EXPECT_EQ(ToHex(SaferRun(key, rounds, sk, ct, false)), ToHex(pt));
  });
  // Guards against a vector file that yields fewer records than expected, or none.
  EXPECT_EQ(n, 28);
}

TEST(SaferCore, ExpandedKeyLayout) {
  // Byte 0 the rounds (limited to 13), bytes 1..8 the key's second half, 16 bytes per round,
  // nothing written after them.
  std::string key(16, '\0');
  // Sixteen different bytes, 0x10 to 0x1F, so the second half (0x18 to 0x1F) cannot be mistaken
  // for the first.
  for (int i = 0; i < 16; ++i) key[i] = static_cast<char>(0x10 + i);
  for (int rounds : {6, 10, 13, 20}) {
    SCOPED_TRACE(rounds);
    uint8_t x[SAFER_EXT_KEY_BYTE_LEN];
    // The filler marks bytes that the setup leaves alone, for the check at the end of the loop.
    std::memset(x, 0xEE, sizeof x);
    SaferKeySetup(key.data(), x, rounds, true);
    const int r = std::min(rounds, 13);
    EXPECT_EQ(x[0], r);
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(x + 1), 8)), ToHex(key.substr(8)));
    // The used part is 1 + 8 * (1 + 2r) bytes: 105 for 6 rounds, 169 for 10 and 217 for 13. A
    // request for 20 is cut to 13 and so ends at 217 too.
    for (size_t k = 1 + 8 * (1 + 2 * r); k < sizeof x; ++k) EXPECT_EQ(x[k], 0xEE);
  }
}

// Fills in all that the SAFER peer calls share. The caller still has to add the data, and the
// initial vector for CBC.
test::PeerCall SaferCall(bool sk, int rounds, const std::string& key, test::PeerMode mode = test::PeerMode::ECB) {
  test::PeerCall call;
  call.cipher = sk ? test::PeerCipher::SaferSK : test::PeerCipher::SaferK;
  call.mode = mode;
  call.rounds = rounds;
  call.key = key;
  return call;
}

// Takes one draw per byte from the caller's generator and advances it, so the order of the calls
// decides which bytes a seed produces.
std::string Bytes(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Compares 500 random keys and blocks with the peer in both directions. The seed is fixed, so a
// failing case comes up again on the next run.
void DiffPeer(bool sk, uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (int t = 0; t < 500; ++t) {
    const int rounds = 6 + static_cast<int>(rng() % 8);  // 6..13
    const std::string key = Bytes(rng, 16), pt = Bytes(rng, 8);
    test::PeerCall call = SaferCall(sk, rounds, key);
    call.data = pt;
    const std::string ct = test::PeerRunAny(call).value_or("(refused)");
    ASSERT_EQ(ToHex(SaferRun(key, rounds, sk, pt, true)), ToHex(ct)) << "rounds " << rounds << " key " << ToHex(key);
    ASSERT_EQ(ToHex(SaferRun(key, rounds, sk, ct, false)), ToHex(pt));
  }
}

// The many-blocks paths and CBC (eight blocks at a time where the processor allows) over odd
// block counts and a misaligned buffer.
void ManyBlocks(bool sk, uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (int rounds : {6, 10, 13}) {
    // With groups of eight, these counts give a lone block, one full group, two groups and one
    // block over, and eight groups and three over.
    for (uint32_t blocks : {1u, 8u, 17u, 67u}) {
      SCOPED_TRACE(testing::Message() << rounds << " rounds, " << blocks << " blocks");
      const std::string key = Bytes(rng, 16), iv = Bytes(rng, 8);
      const std::string data = Bytes(rng, 8 * blocks);
      uint8_t x[SAFER_EXT_KEY_BYTE_LEN];
      SaferKeySetup(key.data(), x, rounds, sk);
      // The extra character in front shifts the data by one byte. It is skipped at each call and
      // comparison below.
      std::string buf = "#" + data;
      SaferEncryptBlocks(x, buf.data() + 1, blocks);
      test::PeerCall ecb = SaferCall(sk, rounds, key);
      ecb.data = data;
      ASSERT_EQ(ToHex(buf.substr(1)), ToHex(test::PeerRunAny(ecb).value_or("(refused)")));
      // Decrypting in place also restores the plain data, which the CBC part below needs in this
      // same buffer.
      SaferDecryptBlocks(x, buf.data() + 1, blocks);
      ASSERT_EQ(buf.substr(1), data);

      // CBC through the component, whose chained loop is SAFER's own, over the same buffer.
      test::PeerCall cbcCall = SaferCall(sk, rounds, key, test::PeerMode::CBC);
      cbcCall.iv = iv;
      cbcCall.data = data;
      const std::string cbc = test::PeerRunAny(cbcCall).value_or("(refused)");
      TQZ_SaferCryptography c(nullptr);
      c.SetNumRounds(rounds);
      c.SetUseSaferSK(sk);
      c.SetKeyText(key);
      c.SetInitVectorText(iv);
      c.SetCipherMode(cmCBC);
      // Without this the result would go to the component's own storage and the comparison would
      // read the unencrypted buffer.
      c.SetCipherInPlace(true);
      c.Encrypt(buf.data() + 1, 8 * blocks);
      ASSERT_EQ(ToHex(buf.substr(1)), ToHex(cbc));
      // The first block comes back right only if decryption starts again from the initial vector
      // and not from the last block of the encryption.
      c.Decrypt(buf.data() + 1, 8 * blocks);
      ASSERT_EQ(buf.substr(1), data);
    }
  }
}

TEST(SaferCore, ManyBlocksPathsMatchThePeer) {
  ManyBlocks(false, 1);
  ManyBlocks(true, 2);
}

// The numbers 64 and 128 here are seeds, not key sizes. Both tests use 16-byte keys.
TEST(SaferCore, K128MatchesThePeer) { DiffPeer(false, 64); }
TEST(SaferCore, SK128MatchesThePeer) { DiffPeer(true, 128); }

// ---- the component ----

TEST(SaferComponent, DefaultsAndRoundClamping) {
  TQZ_SaferCryptography c(nullptr);
  EXPECT_TRUE(c.GetUseSaferSK());
  EXPECT_EQ(c.GetNumRounds(), 6);
  EXPECT_EQ(c.GetAbout().GetProductName(), "Safer cryptography");
  // Values below 6, negative ones included, become 6, and values above 13 become 13.
  for (auto [set, get] : {std::pair{3, 6}, {20, 13}, {10, 10}, {6, 6}, {13, 13}, {14, 13}, {-1, 6}}) {
    c.SetNumRounds(set);
    EXPECT_EQ(c.GetNumRounds(), get) << set;
  }
  EXPECT_FALSE(c.IsReadyToEncrypt());

  // A new component is SK-128 with 6 rounds.
  TQZ_SaferCryptography d(nullptr);
  const std::string key = FromHex("01020304050607080000000000000000");
  d.SetKeyText(key);
  // Neither rounds nor variant were set on d, so a match with the core at 6 rounds and SK proves
  // both defaults in use, not just in the getters.
  EXPECT_EQ(d.EncryptHexString("0102030405060708"), ToHex(SaferRun(key, 6, true, FromHex("0102030405060708"), true)));
}

TEST(SaferComponent, ExpandedKeyFollowsRoundsAtOnceAndTheVariantAtTheNextOperation) {
  TQZ_SaferCryptography c(nullptr);
  const std::string key = FromHex("00000000000000010000000000000001");
  // Builds the expected schedule as hex, cut to the part the rounds use: 105 bytes, or 210 digits,
  // for 6 rounds. The count is not limited here, so callers must stay within 13.
  auto schedule = [&](int rounds, bool sk) {
    uint8_t x[SAFER_EXT_KEY_BYTE_LEN] = {};
    SaferKeySetup(key.data(), x, rounds, sk);
    return ToHex(std::string(reinterpret_cast<char*>(x), 1 + 8 * (1 + 2 * rounds)));
  };
  int changes = 0;
  c.OnChangeKey = [&](TObject*) { ++changes; };
  c.SetKeyText(key);
  EXPECT_EQ(c.GetExtKeyHexStr().size(), 2u * 217);
  // The component returns all 217 bytes whatever the rounds, so its text is cut to the length of
  // the expected part before comparing.
  auto shown = [&](const std::string& want) { return c.GetExtKeyHexStr().substr(0, want.size()); };
  EXPECT_EQ(shown(schedule(6, true)), schedule(6, true));
  c.SetNumRounds(10);  // rebuilt at once, no event
  EXPECT_EQ(shown(schedule(10, true)), schedule(10, true));
  EXPECT_EQ(changes, 1);

  const std::string pt = "9091929394959697";
  EXPECT_EQ(c.EncryptHexString(pt), "9EAA4DF1E0EFF445");  // SK-128, 10 rounds
  c.SetUseSaferSK(false);
  // Between the change of variant and the next operation, the displayed key still belongs to the
  // old variant. Code that reads it must allow for that.
  EXPECT_EQ(shown(schedule(10, true)), schedule(10, true));  // not yet rebuilt
  const std::string k = c.EncryptHexString(pt);
  EXPECT_NE(k, "9EAA4DF1E0EFF445");
  EXPECT_EQ(k, ToHex(SaferRun(key, 10, false, FromHex(pt), true)));
  EXPECT_EQ(shown(schedule(10, false)), schedule(10, false));
  // Still the single event from SetKeyText: neither the rounds nor the variant raised another.
  EXPECT_EQ(changes, 1);
}

TEST(SaferComponent, OnlySixteenByteKeys) {
  TQZ_SaferCryptography c(nullptr);
  struct Case {
    size_t len;
    const char* message;
  } cases[] = {
      {15, "Key too short: 15 bytes, must be at least 16 bytes"},
      {17, "Key too long: 17 bytes, must not exceed 16 bytes"},
      {0, "Key too short: 0 bytes, must be at least 16 bytes"},
  };
  for (const Case& k : cases) {
    const std::string key(k.len, 'k');
    try {
      // The length is passed explicitly, so 0 bytes is refused here as a key that is too short and
      // does not count as clearing the key.
      c.SetUserKey(key.data(), static_cast<uint32_t>(key.size()));
      // Reached only when no exception was thrown. It records the failure and lets the other
      // lengths run.
      ADD_FAILURE() << k.len << " bytes accepted";
    } catch (const ErrorCipher& e) {
      EXPECT_STREQ(e.what(), k.message);
    }
  }
  // None of the refused keys has left the component ready.
  EXPECT_FALSE(c.IsReadyToEncrypt());
  c.SetKeyText(std::string(16, 'k'));
  EXPECT_TRUE(c.IsReadyToEncrypt());
}

TEST(SaferComponent, RoundsAndVariantPersist) {
  InitializeUnits();
  TQZ_SaferCryptography safer(nullptr);
  safer.SetName("S");
  const std::string defaults = ComponentToText(safer);
  EXPECT_EQ(defaults.find("NumRounds"), std::string::npos);  // defaults are not written
  EXPECT_EQ(defaults.find("UseSaferSK"), std::string::npos);
  safer.SetKeyHexStr("08070605040302010807060504030201");
  safer.SetNumRounds(12);
  safer.SetUseSaferSK(false);
  std::unique_ptr<TComponent> back(TextToComponent(ComponentToText(safer), nullptr));
  auto* s = dynamic_cast<TQZ_SaferCryptography*>(back.get());
  // The cast gives null if the text produced another class, and the assertion stops the test
  // before s is used.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetNumRounds(), 12);
  EXPECT_FALSE(s->GetUseSaferSK());
  EXPECT_EQ(s->EncryptHexString("5051525354555657"), "38E64DBF6E0F896E");  // K-128, 12 rounds
}

}  // namespace
}  // namespace qz
