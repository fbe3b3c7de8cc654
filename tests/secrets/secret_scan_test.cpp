// Keys die with their owner: after each use of a key below, no block released to the
// allocator may still hold the key's bytes or its hex text, and a component whose key was
// cleared may not keep a copy inside itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "containers/QZPBE.h"
#include "containers/QZPKCS12KDF.h"
#include "containers/QZPKCS8.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"
#include "framework/Persistence.h"
#include "framework/SecureMem.h"
#include "random/QZPrimes.h"
#include "secrets/ScanningAllocator.h"
#include "support/Ciphers.h"

namespace qz {
namespace {

// A key no cipher or test text contains by chance: 40 bytes, the longest a test below uses (the
// five keys of multiple DES).
constexpr unsigned char kKey[40] = {0x9E, 0x37, 0x79, 0xB9, 0x7F, 0x4A, 0x7C, 0x15, 0xF3, 0x9C, 0xC0, 0x60, 0x5C, 0xED,
                                    0xC8, 0x34, 0x10, 0x82, 0x27, 0x6B, 0xF3, 0xA2, 0x72, 0x39, 0x8E, 0x4B, 0x1D, 0xC6,
                                    0x3F, 0xA5, 0x57, 0xD2, 0x94, 0x0B, 0xE8, 0x61, 0x2C, 0xB7, 0x45, 0xF0};

// A string that wipes itself, for the test's own copies of the secret.
struct Secret {
  std::string s;
  explicit Secret(std::string v) : s(std::move(v)) {}
  ~Secret() { SecureWipe(s); }
};

// Plants the first Len bytes of the key and their hex text (the form in which the library
// shows and stores keys). At least 8 bytes each, so chance matches are out of the question.
class SecretScan : public ::testing::Test {
 protected:
  void Plant(size_t Len) {
    test::ClearPlantedSecrets();
    test::PlantSecret(kKey, Len);
    Secret hex(BytesToHexStr(kKey, static_cast<int32_t>(Len)));
    test::PlantSecret(hex.s.data(), hex.s.size());
    test::ResetScan();
  }
  void TearDown() override { test::ClearPlantedSecrets(); }
  static Secret KeyBytes(size_t Len) { return Secret(std::string(reinterpret_cast<const char*>(kKey), Len)); }
  static Secret KeyHex(size_t Len) { return Secret(BytesToHexStr(kKey, static_cast<int32_t>(Len))); }
  static bool HoldsSecret(const TObject& O) { return test::LiveBlockHoldsSecret(dynamic_cast<const void*>(&O)); }
};

std::string Name(const ::testing::TestParamInfo<test::CipherCase>& I) { return I.param.name; }

class CipherSecrets : public SecretScan, public ::testing::WithParamInterface<test::CipherCase> {
 protected:
  std::unique_ptr<TQZ_SymmCryptography> Make() { return GetParam().make(); }
  size_t Len() const { return GetParam().keyBytes; }
};

TEST_P(CipherSecrets, KeySetAsHexUsedAndClearedLeavesNoCopy) {
  Plant(Len());
  auto c = Make();
  {
    Secret hex = KeyHex(Len());
    c->SetKeyHexStr(hex.s);
  }
  const std::string iv(8, '\x42');
  c->SetInitVectorText(iv);
  const std::string ct = c->EncryptString("a message of some thirty-two b.");
  EXPECT_FALSE(c->DecryptHexString(ct).empty());
  std::string piece;
  auto stream = c->StartEncrypt();
  stream.Update("streamed bytes", 14, piece);
  stream.Finish(piece);
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0) << "while the key is set";
  c->SetKeyHexStr("");
  EXPECT_FALSE(HoldsSecret(*c)) << "a copy of the cleared key inside the component";
  c.reset();
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

TEST_P(CipherSecrets, KeySetAsTextReplacedByAShorterKeyAndDestroyed) {
  Plant(Len());
  auto c = Make();
  {
    Secret bytes = KeyBytes(Len());
    c->SetKeyText(bytes.s);
  }
  c->EncryptString("0123456789abcdef");
  // A shorter key over a longer one: nothing of the old one may survive behind it.
  // (A cipher of one key length refuses it, which must not leave a copy either.)
  const uint32_t shortest = std::max<uint32_t>(c->GetKeyMinByteLen(), 5);
  if (shortest < Len()) {
    try {
      c->SetKeyText(std::string(shortest, 'k'));
      c->EncryptString("0123456789abcdef");
      EXPECT_FALSE(HoldsSecret(*c)) << "the old key behind the new one";
    } catch (const ErrorCipher&) {
    }
  }
  c.reset();
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

TEST_P(CipherSecrets, KeyFileSavedAndLoadedLeavesNoCopy) {
  Plant(Len());
  std::string dir = testing::TempDir() + "qz_secret_scanXXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string file = std::string(dir) + "/key";
  {
    auto c = Make();
    Secret bytes = KeyBytes(Len());
    c->SetKeyText(bytes.s);
    c->SaveKeysToFile(file);
    auto d = Make();
    d->LoadKeysFromFile(file);
    EXPECT_EQ(c->EncryptString("0123456789abcdef"), d->EncryptString("0123456789abcdef"));
  }
  std::remove(file.c_str());
  rmdir(dir.c_str());
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

// A form holds the key as its hex text (the property is stored); the text handed back is the
// caller's, but nothing the writer and the reader made on the way may keep a copy.
TEST_P(CipherSecrets, FormWrittenAndReadLeavesNoCopyButTheText) {
  Plant(Len());
  {
    auto c = Make();
    c->SetName("Cipher");
    Secret bytes = KeyBytes(Len());
    c->SetKeyText(bytes.s);
    Secret text(ComponentToText(*c));
    std::unique_ptr<TComponent> back(TextToComponent(text.s, nullptr));
    auto* d = dynamic_cast<TQZ_SymmCryptography*>(back.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c->EncryptString("0123456789abcdef"), d->EncryptString("0123456789abcdef"));
  }
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

INSTANTIATE_TEST_SUITE_P(All, CipherSecrets, ::testing::ValuesIn(test::AllCiphers()), Name);

TEST_F(SecretScan, HMACKeyInEveryFormLeavesNoCopy) {
  Plant(20);
  {
    TQZ_DigestSHA256 sha(nullptr);
    TQZ_HMAC mac(nullptr);
    mac.SetDigestComponent(&sha);
    {
      Secret hex = KeyHex(20);
      mac.SetKeyHexStr(hex.s);
    }
    mac.CalcDigestOfString("message");
    auto ctx = mac.NewDigestContext();
    ctx->Update("message", 7);
    EXPECT_EQ(BytesToHexStr(ctx->Finish().data(), 32), mac.GetDigestHex());
    {
      Secret bytes = KeyBytes(20);
      mac.SetKeyText(bytes.s);
    }
    mac.CalcDigestOfString("message");
    // A key longer than the block is hashed first.
    Secret longKey(std::string(100, 'x') + KeyBytes(20).s);
    EXPECT_EQ(HMACBytes(sha, longKey.s, "m").size(), 32u);
  }
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

TEST_F(SecretScan, PasswordThroughTheKeyDerivationsLeavesNoCopy) {
  Plant(16);
  {
    TQZ_DigestSHA1 sha(nullptr);
    Secret password = KeyBytes(16);
    Secret k1(PBKDF2(sha, password.s, "salt", 3, 40));
    TDerivedKey d = BytesToKey(sha, password.s, "saltsalt", 1, 32, 16);
    EXPECT_EQ(d.Key.size(), 32u);
    SecureWipe(d.Key);
    SecureWipe(d.IV);
  }
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

// Password-based encryption: the password (and its BMPString, which the PKCS #12 schemes
// derive from) and the plaintext, a private key's stand-in here, through encryption and
// decryption under each family of schemes and an EncryptedPrivateKeyInfo.
TEST_F(SecretScan, PasswordAndPlaintextThroughPBELeaveNoCopy) {
  Plant(16);
  Secret password = KeyBytes(16);
  Secret bmp(PKCS12PasswordBMP(password.s, false));
  test::PlantSecret(bmp.s.data(), bmp.s.size());
  Secret plain(std::string("\x30\x2E\x02\x01\x00\x30\x05\x06\x03\x2A\x03\x04\x04\x22", 14) +
               std::string(reinterpret_cast<const char*>(kKey), 24) + "0123456789");
  test::PlantSecret(plain.s.data(), plain.s.size());
  test::ResetScan();
  for (const char* scheme : {"PBE-MD5-DES", "PBE-SHA1-3DES", "PBE-SHA1-RC4-128", "PBES2"}) {
    SCOPED_TRACE(scheme);
    {
      TPBEScheme s;
      s.Scheme = PBESchemeByName(scheme);
      s.Iterations = 2;
      std::string alg;
      const std::string ct = PBEEncrypt(s, password.s, plain.s, alg);
      Secret back(PBEDecrypt(alg, password.s, false, ct, TPBELimits()));
      EXPECT_EQ(back.s, plain.s);
      const std::string epki = EncryptPrivateKeyInfo(plain.s, s, password.s);
      Secret opened(DecryptPrivateKeyInfo(epki, password.s, false, TPBELimits()));
      EXPECT_EQ(opened.s, plain.s);
    }
    EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
  }
}

// RSA: the private exponent, as the text the component shows and as bytes, through the key's
// assignment, a signature and a decryption, the key's clearing and destruction.
TEST_F(SecretScan, RSAPrivateExponentLeavesNoCopy) {
  static const TRSAKeyParts k = [] {
    TQZ_PrimeGenerator gen(nullptr);
    return RSAGenerateKeyParts(768, 65537, gen);
  }();
  // A stretch from the middle of d: its hex text and its bytes.
  Secret dHex(k.D.substr(k.D.size() / 2, 32));
  Secret dBytes(HexStrToStr(dHex.s));
  test::ClearPlantedSecrets();
  test::PlantSecret(dHex.s.data(), dHex.s.size());
  test::PlantSecret(dBytes.s.data(), dBytes.s.size());
  test::ResetScan();
  {
    TQZ_RSACryptography rsa(nullptr);
    AssignRSAKeyParts(rsa, k);
    rsa.SignString("message");
    const std::string ct = rsa.EncryptString("secret message");
    EXPECT_EQ(rsa.DecryptHexString(ct), StrToHexStr("secret message"));
    rsa.SetPrivateKeyBitValue("");
  }
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

// The scan itself: a freed block holding the pattern is seen, a wiped one is not.
TEST_F(SecretScan, TheScanSeesAnUnwipedBlock) {
  Plant(16);
  { std::string leak = std::string(40, '-') + KeyBytes(16).s; }
  EXPECT_EQ(test::FreedBlocksWithSecret(), 1);
  test::ResetScan();
  { Secret kept(std::string(40, '-') + KeyBytes(16).s); }
  EXPECT_EQ(test::FreedBlocksWithSecret(), 0);
}

}  // namespace
}  // namespace qz
