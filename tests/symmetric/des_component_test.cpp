// The DES component: multiple DES, CipherQuant / CipherMask / CipherMaskText, key errors and
// persistence. Vectors, modes and peers of single and triple DES: cipher_conformance_test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "framework/Persistence.h"
#include "support/CipherPeer.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoDES.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;
using Bytes = std::string;

// Turns the outcome of f into text, so one comparison checks both that an ErrorCipher was raised
// and its exact wording. A call that wrongly succeeds yields "(no error)" and mismatches;
// exceptions of other types pass through and fail the test.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorCipher& e) {
    return e.what();
  }
  return "(no error)";
}

// One complete DES operation by the peer.
Bytes DES1(const Bytes& key, const Bytes& block, bool encrypt) {
  test::PeerCall call;
  call.cipher = test::PeerCipher::DES;
  call.encrypt = encrypt;
  call.key = key;
  call.data = block;
  // A refusal by the peer becomes text of nine characters, not a block of eight, so it surfaces as
  // a mismatch instead of being skipped.
  return test::PeerRun(test::PeerLibrary::OpenSSL, call).value_or("(refused)");
}

TEST(DESComponent, MultipleDESIsAChainOfDESOperations) {
  std::mt19937 rng(3);
  auto random = [&](size_t n) {
    Bytes s(n, '\0');
    for (char& ch : s) ch = char(rng());
    return s;
  };
  struct Case {
    uint32_t quant;
    const char* mask;
  } cases[] = {{2, "ED"}, {2, "EE"}, {2, "DE"}, {2, "dd"}, {4, "EDDE"}, {5, "EEDED"}, {32, nullptr}};
  TQZ_DESCryptography c(nullptr);
  for (const Case& k : cases) {
    // The count has to be set before the key, because SetUserKey accepts only 8 * CipherQuant
    // bytes.
    c.SetCipherQuant(k.quant);
    if (k.mask) c.SetCipherMaskText(k.mask);
    else c.SetCipherMask(uint32_t(rng()));
    const Bytes key = random(8 * k.quant), block = random(8);
    c.SetUserKey(key.data(), uint32_t(key.size()));
    Bytes expect = block;
    // Step i uses key bytes 8i to 8i+7, and bit i of the mask picks its direction, set meaning
    // encrypt. "EDDE" is mask 9 (bits 0 and 3): encrypt with key 0, decrypt with keys 1 and 2,
    // encrypt with key 3.
    for (uint32_t i = 0; i < k.quant; ++i) expect = DES1(key.substr(8 * i, 8), expect, (c.GetCipherMask() >> i) & 1);
    SCOPED_TRACE(c.GetCipherMaskText());
    EXPECT_EQ(c.EncryptString(block), ToHex(expect));
    // Decryption has to run the chain backwards with each direction flipped: for "EDDE", decrypt
    // with key 3, encrypt with keys 2 and 1, decrypt with key 0.
    EXPECT_EQ(c.DecryptHexString(ToHex(expect)), ToHex(block));
  }
}

TEST(DESComponent, TripleDESIgnoresTheMaskAndSingleKeysRepeatSingleDES) {
  TQZ_DESCryptography c(nullptr);
  EXPECT_EQ(c.GetCipherMaskText(), "EDE");
  const std::string k = "133457799BBCDFF1";
  c.SetKeyHexStr(k + k + k);  // the same key three times is single DES
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDEF"), "85E813540F0AB405");
  c.SetCipherMaskText("DDD");
  EXPECT_EQ(c.GetCipherMaskText(), "DDD");
  EXPECT_EQ(c.GetCipherMask(), 0u);
  // The key is set after the mask, so a schedule built from "DDD" would show up in the next
  // result.
  c.SetKeyHexStr("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDE7"), "DE0B7C06AE5E0ED5");  // still E-D-E
}

TEST(DESComponent, CipherMaskText) {
  TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(2);
  c.SetCipherMaskText("ed");
  EXPECT_EQ(c.GetCipherMask(), 1u);
  EXPECT_EQ(c.GetCipherMaskText(), "ED");
  // The 'x' lies beyond the two letters CipherQuant uses, yet it is still refused, and the mask
  // keeps its earlier value of 1.
  EXPECT_EQ(Message([&] { c.SetCipherMaskText("edx"); }), "Invalid multiple DES cipher sequence: 'edx'");
  EXPECT_EQ(c.GetCipherMask(), 1u);
  c.SetCipherMaskText("");
  EXPECT_EQ(c.GetCipherMask(), 0u);
  c.SetCipherMaskText(std::string(40, 'E'));  // characters beyond the 32nd set no bit
  EXPECT_EQ(c.GetCipherMask(), 0xFFFFFFFFu);
  EXPECT_EQ(c.GetCipherMaskText(), "EE");  // CipherQuant letters
  c.SetCipherQuant(32);
  EXPECT_EQ(c.GetCipherMaskText(), std::string(32, 'E'));
}

TEST(DESComponent, CipherQuant) {
  TQZ_DESCryptography c(nullptr);
  int changes = 0;
  c.OnChangeCipherQuant = [&](TObject* sender) {
    EXPECT_EQ(sender, &c);
    ++changes;
  };
  // 3 is already the default, so storing it again raises no event.
  c.SetCipherQuant(3);
  EXPECT_EQ(changes, 0);
  c.SetCipherQuant(40);
  EXPECT_EQ(c.GetCipherQuant(), 32u);
  EXPECT_EQ(changes, 1);
  c.SetCipherQuant(33);  // stored as 32 again: no change
  EXPECT_EQ(changes, 1);

  // The key in force stays and keeps its own kind of DES.
  c.SetCipherQuant(1);
  c.SetKeyHexStr("133457799BBCDFF1");
  c.SetCipherQuant(3);
  EXPECT_TRUE(c.IsReadyToEncrypt());
  // An 8-byte key could not be set at CipherQuant 3, but the schedule expanded at 1 remains in
  // use, so the single DES result is unchanged.
  EXPECT_EQ(c.EncryptHexString("0123456789ABCDEF"), "85E813540F0AB405");
}

TEST(DESComponent, KeyLengthMustMatchCipherQuant) {
  struct Case {
    uint32_t quant, keyBytes;
    const char* message;
  } cases[] = {
      {3, 16, "Key length must be equal to 3 * 8 = 24 bytes"},
      {1, 24, "Key length must be equal to 1 * 8 = 8 bytes"},
      {32, 264, "Key length must be equal to 32 * 8 = 256 bytes"},
      {0, 0, "Key too short: 0 bytes, must be at least 8 bytes"},  // matches, then the frame's rule
      {0, 8, "Key length must be equal to 0 * 8 = 0 bytes"},
  };
  // Long enough for the largest length passed below, 264 bytes.
  const Bytes big(300, '\x5A');
  for (const Case& k : cases) {
    TQZ_DESCryptography c(nullptr);
    // Set while CipherQuant is still the default 3, which these 24 bytes match; after the next
    // line most cases would refuse it.
    c.SetKeyHexStr("0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");
    c.SetCipherQuant(k.quant);
    SCOPED_TRACE(k.message);
    EXPECT_EQ(Message([&] { c.SetUserKey(big.data(), k.keyBytes); }), k.message);
    EXPECT_EQ(c.GetKeyHexStr(), "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567");  // the old key stays
  }
  TQZ_DESCryptography c(nullptr);
  EXPECT_EQ(Message([&] { c.GenerateKeys(16); }), "Key length must be equal to 3 * 8 = 24 bytes");
  c.GenerateKeys(24);
  EXPECT_EQ(c.GetKeyHexStr().size(), 48u);
  c.SetCipherQuant(32);
  c.SetUserKey(big.data(), 256);
  // 32 schedules of 128 bytes each, at two hex digits a byte, make 8192 characters.
  EXPECT_EQ(c.GetExtKeyHexStr().size(), 2u * 32 * 128);
}

TEST(DESComponent, ExpandedKeyIsTheScheduleLayout) {
  TQZ_DESCryptography c(nullptr);
  c.SetCipherQuant(1);
  c.SetKeyHexStr("133457799BBCDFF1");
  const std::string ext = c.GetExtKeyHexStr();
  ASSERT_EQ(ext.size(), 256u);
  const Bytes bytes = FromHex(ext);
  // Each of the 16 round keys has 48 bits, spread as eight 6-bit groups over eight bytes, which
  // gives 128 bytes with the top two bits clear.
  for (unsigned char b : bytes) EXPECT_LT(b, 0x40);
  // Each group is stored with its bits reversed: K1 begins 000110 110000, which becomes 011000
  // 000011, or 18 03.
  EXPECT_EQ(ext.substr(0, 16), "1803343D3F382013");  // K1 of the FIPS 46 worked example
}

TEST(DESComponent, PersistsCipherQuantBeforeTheKey) {
  TQZ_DESCryptography c(nullptr);
  c.SetName("Des1");
  const std::string plain = ComponentToText(c);
  EXPECT_EQ(plain.find("CipherQuant"), std::string::npos);  // defaults are not written
  EXPECT_EQ(plain.find("CipherMask"), std::string::npos);
  c.SetCipherQuant(2);
  c.SetCipherMaskText("EE");
  // This 16-byte key fits only CipherQuant 2, so loading it while the count was still the default
  // 3 would be refused.
  c.SetKeyHexStr("0123456789ABCDEFFEDCBA9876543210");
  c.SetCipherMode(cmCBC);
  c.SetInitVectorHexStr("1234567890ABCDEF");
  const std::string text = ComponentToText(c);
  EXPECT_EQ(text.find("CipherMaskText"), std::string::npos);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* d = dynamic_cast<TQZ_DESCryptography*>(back.get());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetCipherQuant(), 2u);
  // The default mask would read "ED" at two letters, so "EE" shows that the mask itself was
  // restored.
  EXPECT_EQ(d->GetCipherMaskText(), "EE");
  EXPECT_EQ(d->GetKeyHexStr(), "0123456789ABCDEFFEDCBA9876543210");
  // Two blocks under CBC also depend on the restored mode and initialization vector, not just on
  // the key.
  EXPECT_EQ(d->EncryptString("sixteen bytes!!!"), c.EncryptString("sixteen bytes!!!"));
}

}  // namespace
}  // namespace qz
