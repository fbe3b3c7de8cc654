// AES's own behaviour; its vectors, modes, paths and peers run in the conformance suite.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "core/QZOID.h"
#include "core/internal/CpuFeatures.h"
#include "framework/Persistence.h"
#include "support/ErrorOf.h"
#include "support/VectorFile.h"
#include "symmetric/QZCryptoAES.h"

namespace qz {
namespace {

using test::ErrorOf;
using test::ToHex;

// Between 16 and 32 bytes only the multiples of 8 are keys; the others name what is taken and
// leave the key in force.
TEST(AES, KeyLengthsBetweenTheThreeAreRefused) {
  TQZ_AESCryptography c(nullptr);
  c.SetKeyHexStr(std::string(48, 'A'));
  for (uint32_t len = 17; len < 32; ++len) {
    if (len == 24) continue;
    const std::string key(len, 'k');
    EXPECT_EQ(ErrorOf([&] { c.SetUserKey(key.data(), len); }),
              "Invalid key length: " + std::to_string(len) + " bytes, must be 16, 24 or 32 bytes");
    EXPECT_EQ(c.GetKeyHexStr(), std::string(48, 'A'));
  }
}

// KeyBits names the one size taken; 0 takes the three. A key of another size is cleared.
TEST(AES, KeyBitsFixesTheKeySize) {
  TQZ_AESCryptography c(nullptr);
  c.SetKeyHexStr(std::string(64, 'B'));
  c.SetKeyBits(256);
  EXPECT_TRUE(c.IsReadyToEncrypt());
  c.SetKeyBits(192);
  EXPECT_FALSE(c.IsReadyToEncrypt());
  EXPECT_EQ(c.GetKeyHexStr(), "");
  uint32_t lo = 0, hi = 0;
  c.GetKeyByteLenRange(lo, hi);
  EXPECT_EQ(lo, 24u);
  EXPECT_EQ(hi, 24u);
  EXPECT_EQ(ErrorOf([&] { c.SetKeyHexStr(std::string(32, 'C')); }), "Invalid key length: 16 bytes, must be 24 bytes");
  c.SetKeyHexStr(std::string(48, 'C'));
  EXPECT_EQ(ErrorOf([&] { c.SetKeyBits(100); }), "Invalid key size: 100 bits, must be 0 (any), 128, 192 or 256");
  EXPECT_EQ(c.GetKeyBits(), 192u);
  c.SetKeyBits(0);
  c.GetKeyByteLenRange(lo, hi);
  EXPECT_EQ(lo, 16u);
  EXPECT_EQ(hi, 32u);
  EXPECT_EQ(c.GetKeyHexStr(), std::string(48, 'C'));
}

// FIPS 197 A.1-A.3: the key length sets the rounds, and the last round key is the published one.
TEST(AES, ExpansionOfTheAppendixAKeys) {
  const struct {
    const char* key;
    uint32_t rounds;
    const char* last;
  } cases[] = {
      {"2B7E151628AED2A6ABF7158809CF4F3C", 10, "D014F9A8C9EE2589E13F0CC8B6630CA6"},
      {"8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B", 12, "E98BA06F448C773C8ECC720401002202"},
      {"603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4", 14, "FE4890D1E6188D0B046DF344706C631E"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.key);
    TQZ_AESCryptography c(nullptr);
    c.SetKeyHexStr(t.key);
    const std::string ext = c.GetExtKeyHexStr();
    ASSERT_EQ(ext.size(), 2 * sizeof(AESExtendedKey));
    EXPECT_EQ(ext.substr(32 * t.rounds, 32), t.last);
    EXPECT_EQ(ext.substr(0, 32), std::string(t.key).substr(0, 32));
    EXPECT_EQ(ext.substr(2 * offsetof(AESExtendedKey, Rounds), 2), ToHex(std::string(1, char(t.rounds))));
    // Decryption starts from the last round key.
    EXPECT_EQ(ext.substr(2 * offsetof(AESExtendedKey, Dec), 32), t.last);
  }
}

// Each identifier creates the component, carrying the one asked for.
TEST(AES, CreatedFromEachIdentifier) {
  for (const char* oid : {kOIDAES128CBC, kOIDAES192CBC, kOIDAES256CBC}) {
    SCOPED_TRACE(oid);
    std::unique_ptr<TComponent> c(CreateComponentByOID(oid, nullptr));
    auto* aes = dynamic_cast<TQZ_AESCryptography*>(c.get());
    ASSERT_NE(aes, nullptr);
    EXPECT_EQ(aes->GetObjectID(), oid);
    EXPECT_EQ(aes->BlockByteLen(), 16u);
  }
  EXPECT_EQ(TQZ_AESCryptography(nullptr).GetObjectID(), kOIDAES128CBC);
}

// The published switch masks the AES instructions and only them.
TEST(AES, HardwareSwitch) {
  const bool saved = AESUsingHardware();
  AESUseHardware(false);
  EXPECT_FALSE(AESUsingHardware());
  EXPECT_STRNE(AESPathName(), "AES-NI");
  EXPECT_STRNE(AESPathName(), "VAES");
  AESUseHardware(true);
  EXPECT_EQ(AESUsingHardware(), AESHardwareAvailable() && cpu::Has(cpu::kSSSE3 | cpu::kSSE41));
  AESUseHardware(saved);
}

// Mode (CTR included), padding, key and vector persist; the key file gives back key and vector.
TEST(AES, PersistsAndKeepsItsKeyFile) {
  RegisterClass(TQZ_AESCryptography::StaticClass());
  TQZ_AESCryptography c(nullptr);
  c.SetName("AES1");
  c.SetKeyHexStr("000102030405060708090A0B0C0D0E0F1011121314151617");
  c.SetInitVectorHexStr("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
  for (TCipherMode mode : {cmCBC, cmCTR}) {
    c.SetCipherMode(mode);
    c.SetPadding(mode == cmCBC ? padPKCS7 : padNone);
    std::unique_ptr<TComponent> back(TextToComponent(ComponentToText(c), nullptr));
    auto* t = dynamic_cast<TQZ_AESCryptography*>(back.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetCipherMode(), mode);
    EXPECT_EQ(t->GetPadding(), c.GetPadding());
    EXPECT_EQ(t->EncryptString("a message of 33 bytes, not whole"),
              c.EncryptString("a message of 33 bytes, not whole"));
  }
  const std::string file = ::testing::TempDir() + "aes_keys.txt";
  c.SaveKeysToFile(file);
  TQZ_AESCryptography d(nullptr);
  d.LoadKeysFromFile(file);
  std::remove(file.c_str());
  EXPECT_EQ(d.GetKeyHexStr(), c.GetKeyHexStr());
  EXPECT_EQ(d.GetInitVectorHexStr(), c.GetInitVectorHexStr());
}

// A counter at the top of its range wraps to zero over the whole block, as SP 800-38A B.1 and
// OpenSSL count, also across the pieces of a stream and on every path.
TEST(AES, CounterWrapsOverTheWholeBlock) {
  TQZ_AESCryptography c(nullptr);
  c.SetKeyHexStr("2B7E151628AED2A6ABF7158809CF4F3C");
  c.SetCipherMode(cmCTR);
  c.SetInitVectorHexStr("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE");
  const std::string zeros(40 * 16, '\0');
  const std::string stream = test::FromHex(c.EncryptString(zeros));
  // The keystream is the ECB encryption of ...FE, ...FF, 0, 1, 2 ...
  TQZ_AESCryptography e(nullptr);
  e.SetKeyHexStr("2B7E151628AED2A6ABF7158809CF4F3C");
  std::string counters(std::string(15, '\xFF') + '\xFE' + std::string(16, '\xFF'));
  for (int i = 0; i < 38; ++i) counters += std::string(15, '\0') + char(i);
  EXPECT_EQ(ToHex(stream), e.EncryptString(counters));
  for (const uint32_t mask : {0u, uint32_t{cpu::kVAES}, uint32_t{cpu::kAESNI}, uint32_t{cpu::kAESNI | cpu::kAVX2},
                              uint32_t{cpu::kAESNI | cpu::kSSSE3}}) {
    cpu::ScopedMask m(mask);
    SCOPED_TRACE(AESPathName());
    EXPECT_EQ(c.EncryptString(zeros), ToHex(stream));
    TSymmCipherStream s = c.StartEncrypt();
    std::string out;
    s.Update(zeros.data(), 24, out);
    s.Update(zeros.data() + 24, zeros.size() - 24, out);
    s.Finish(out);
    EXPECT_EQ(ToHex(out), ToHex(stream));
  }
}

}  // namespace
}  // namespace qz
