// What a key holder must refuse from outside: decryption blocks no encoder makes (short
// padding, a leading octet other than 00, c + n), signatures under a digest the caller did not
// ask for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "coding/QZUtils.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "framework/Random.h"
#include "support/Cli.h"
#include "support/ErrorOf.h"

namespace qz {
namespace {

using test::ErrorOf;

// PKCS #1 v2.1 oaep-vect.txt, Example 1 (1024 bits).
const char* kN =
    "A8B3B284AF8EB50B387034A860F146C4919F318763CD6C5598C8AE4811A1E0ABC4C7E0B082D693A5E7FCED675CF4668512772C0CBC64A742"
    "C6C630F533C8CC72F62AE833C40BF25842E984BB78BDBF97C0107D55BDB662F5C4E0FAB9845CB5148EF7392DD3AAFF93AE1E6B667BB3D4"
    "247616D4F5BA10D4CFD226DE88D39F16FB";
const char* kE = "010001";
const char* kD =
    "53339CFDB79FC8466A655C7316ACA85C55FD8F6DD898FDAF119517EF4F52E8FD8E258DF93FEE180FA0E4AB29693CD83B152A553D4AC4D181"
    "2B8B9FA5AF0E7F55FE7304DF41570926F3311F15C4D65A732C483116EE3D3D2D0AF3549AD9BF7CBFB78AD884F84D5BEB04724DC7369B31"
    "DEF37D0CF539E9CFCDD3DE653729EAD5D1";
constexpr uint32_t kK = 128;

struct GiantFree {
  void operator()(GiantInt g) const { FreeGiantInt(g); }
};
using Giant = std::unique_ptr<TGiantInt, GiantFree>;

Giant FromHexNumber(const std::string& hex) {
  Giant g(NewGiantInt());
  HexToGiantInt(hex, g.get());
  return g;
}

// The k bytes of block^e mod n, plus `extra` moduli (c + n when 1); empty when that no longer
// fits in k bytes.
std::string RawEncrypt(const std::string& block, int extra = 0) {
  Giant x(NewGiantInt()), n = FromHexNumber(kN), e = FromHexNumber(kE);
  BytesToGiant(reinterpret_cast<const uint8_t*>(block.data()), static_cast<uint32_t>(block.size()), x.get());
  RSAPublicOp(x.get(), e.get(), n.get());
  for (int i = 0; i < extra; ++i) addg(n.get(), x.get());
  if (bytelen(x.get()) > static_cast<int32_t>(kK)) return std::string();
  std::string out(kK, '\0');
  GiantToBytes(x.get(), reinterpret_cast<uint8_t*>(out.data()), kK);
  return out;
}

std::string RandomNonZero(size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(1 + RandomBelow(255));
  return s;
}

// A k-byte type 2 block: lead, 02, padLen non-zero bytes, 00, message.
std::string Pkcs1Block(uint8_t lead, size_t padLen, const std::string& msg) {
  std::string b(1, static_cast<char>(lead));
  b += '\x02';
  b += RandomNonZero(padLen);
  b += '\0';
  b += msg;
  return b;
}

struct Rsa {
  TQZ_RSACryptography rsa{nullptr};
  TQZ_DigestSHA1 sha1{nullptr};
  explicit Rsa(TRSAEncryptionScheme scheme = esPkcs1) {
    rsa.SetName("rsa");
    rsa.AssignPublicKey(kN, kE);
    rsa.AssignPrivateKey(kN, kD);
    rsa.SetEncryptionScheme(scheme);
    rsa.SetEncryptingDigest(&sha1);
  }
  // The plaintext, or the error's text.
  std::string Decrypt(std::string c) {
    const std::string why = ErrorOf([&] { rsa.Decrypt(c.data(), static_cast<uint32_t>(c.size())); });
    if (why != "(no error)") return why;
    return rsa.GetDecryptedData().ToString();
  }
};

const std::string kRefused = "RSA decode error: 'rsa'";

TEST(RSAHostileCiphertexts, Pkcs1BlocksNoEncoderMakesAreRefused) {
  Rsa r;
  const std::string msg(10, 'm');
  struct Case {
    uint8_t lead;
    size_t padLen;
    bool accepted;
  };
  // Padding strings of 0, 1 and 7 bytes; the 8 the standard asks; leading octets 01 and 03,
  // which a reduction to the encoded length would silently drop.
  const Case cases[] = {{0, 0, false}, {0, 1, false}, {0, 7, false}, {0, 8, true},
                        {1, 8, false}, {3, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lead " << int(c.lead) << ", padding " << c.padLen);
    const std::string block = Pkcs1Block(c.lead, c.padLen, std::string(kK - 3 - c.padLen - msg.size(), 'x') + msg);
    ASSERT_EQ(block.size(), kK);
    EXPECT_EQ(r.Decrypt(RawEncrypt(block)), c.accepted ? block.substr(c.padLen + 3) : kRefused);
  }
  // Type 1 (a signature block) and a block without a separator.
  std::string type1 = Pkcs1Block(0, 20, std::string(kK - 23, 'x'));
  type1[1] = '\x01';
  EXPECT_EQ(r.Decrypt(RawEncrypt(type1)), kRefused);
  EXPECT_EQ(r.Decrypt(RawEncrypt(std::string("\0\x02", 2) + RandomNonZero(kK - 2))), kRefused);
  // Empty input, empty output.
  EXPECT_EQ(r.Decrypt(""), "");
}

TEST(RSAHostileCiphertexts, CiphertextNotBelowTheModulusIsRefused) {
  for (TRSAEncryptionScheme scheme : {esPkcs1, esOaep, esPlain}) {
    SCOPED_TRACE(scheme);
    Rsa r(scheme);
    // A ciphertext of the component's own, then the same number plus n (which decrypts to the
    // same block): half of all ciphertexts leave room for it in k bytes.
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 64);
      r.rsa.SetSeedHexStr("");
      const std::string msg = "attack at dawn";
      r.rsa.EncryptString(msg);
      const std::string c = r.rsa.GetEncryptedData().ToString();
      Giant x(NewGiantInt()), n = FromHexNumber(kN);
      BytesToGiant(reinterpret_cast<const uint8_t*>(c.data()), kK, x.get());
      addg(n.get(), x.get());
      if (bytelen(x.get()) > static_cast<int32_t>(kK)) continue;
      std::string wrapped(kK, '\0');
      GiantToBytes(x.get(), reinterpret_cast<uint8_t*>(wrapped.data()), kK);
      const std::string back = r.Decrypt(c);
      EXPECT_EQ(back.substr(back.size() - msg.size()), msg);
      EXPECT_EQ(r.Decrypt(wrapped), kRefused);
      // The modulus itself, and all ones.
      EXPECT_EQ(r.Decrypt(HexStrToStr(kN)), kRefused);
      EXPECT_EQ(r.Decrypt(std::string(kK, '\xFF')), kRefused);
      break;
    }
  }
}

TEST(RSAHostileCiphertexts, OaepLeadingOctetIsChecked) {
  Rsa r(esOaep);
  TQZ_DigestSHA1 sha1(nullptr);
  const TRSAHashFn hash = [&](const uint8_t* d, uint32_t n, uint8_t* out) {
    sha1.CalcDigest(d, n);
    std::memcpy(out, sha1.GetDigest(), 20);
  };
  uint8_t pHash[20];
  hash(nullptr, 0, pHash);
  const std::string seed(20, '\x5A'), msg = "a secret";
  for (uint8_t lead : {0, 1, 3}) {
    SCOPED_TRACE(int(lead));
    std::string block(kK, '\0');
    block[0] = static_cast<char>(lead);
    EmeEncodeOaep(hash, 20, pHash, reinterpret_cast<const uint8_t*>(msg.data()), static_cast<uint32_t>(msg.size()),
                  reinterpret_cast<const uint8_t*>(seed.data()), reinterpret_cast<uint8_t*>(block.data()) + 1, kK - 1);
    EXPECT_EQ(r.Decrypt(RawEncrypt(block)), lead == 0 ? msg : kRefused);
  }
  EXPECT_EQ(r.Decrypt(""), "");
}

TEST(RSAHostileCiphertexts, DecodersReadTheWholeBlock) {
  // The plain functions, on blocks that fail at each place the check looks: the result is a
  // refusal wherever the fault lies.
  std::string good = Pkcs1Block(0, 8, std::string(kK - 11, 'x'));
  uint32_t at = 0;
  ASSERT_TRUE(EmeDecodePkcs1(reinterpret_cast<const uint8_t*>(good.data()), kK, at));
  EXPECT_EQ(at, 11u);
  for (size_t i : {0, 1, 2, 5, 9}) {
    std::string bad = good;
    bad[i] = i < 2 ? '\x07' : '\0';
    EXPECT_FALSE(EmeDecodePkcs1(reinterpret_cast<const uint8_t*>(bad.data()), kK, at)) << i;
  }
  EXPECT_FALSE(EmeDecodePkcs1(reinterpret_cast<const uint8_t*>(good.data()), 10, at));
}

TEST(RSARequiredDigest, SignatureUnderAnotherDigestIsRefused) {
  Rsa r;
  r.rsa.SignString("message");  // SHA-1 under the component's default identifier
  r.rsa.SetSignatureToVerifyHexStr(r.rsa.GetSignatureValueHexStr());
  // Without a requirement the signature names its digest, as it always did.
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("message"); }), "(no error)");
  r.rsa.SetRequiredDigestOID(kOIDSHA256);
  bool after = false;
  r.rsa.OnAfterVerify = [&](TObject*, const void*, uint32_t) { after = true; };
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("message"); }),
            "rsa: the signature names digest 1.2.840.113549.2.7, not the required 2.16.840.1.101.3.4.2.1");
  EXPECT_FALSE(after);
  // SHA-1's standard identifier names the same digest.
  r.rsa.SetRequiredDigestOID("1.3.14.3.2.26");
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("message"); }), "(no error)");
  EXPECT_TRUE(after);
  // A wrong message is still the verification's own error.
  EXPECT_EQ(ErrorOf([&] { r.rsa.VerifyStringSignature("other"); }), "RSA verify error: 'rsa'");
}

TEST(RSARequiredDigest, ToolVerifyRefusesAnotherDigest) {
  const std::string key = test::CliTemp("qz_rsa_hostile_", "key.pem");
  const std::string msg = test::CliTemp("qz_rsa_hostile_", "msg");
  const std::string sig = test::CliTemp("qz_rsa_hostile_", "sig");
  ASSERT_EQ(test::RunQz("rsa genkey --bits 1024 --out " + key).status, 0);
  test::WriteFile(msg, "pay 100");
  ASSERT_EQ(test::RunQz("rsa sign --digest md5 --key " + key + " --in " + msg + " --out " + sig).status, 0);
  const std::string verify = "rsa verify --key " + key + " --sig " + sig + " --in " + msg;
  EXPECT_EQ(test::RunQz(verify).status, 0);
  EXPECT_EQ(test::RunQz(verify + " --digest md5").status, 0);
  const test::CliRun refused = test::RunQz(verify + " --digest sha256");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Verification failure\n");
  EXPECT_NE(refused.err.find("names digest md5, not the required sha256"), std::string::npos) << refused.err;
  EXPECT_EQ(test::RunQz(verify + " --digest sha3").status, 2);
  for (const std::string& f : {key, msg, sig}) std::remove(f.c_str());
}

}  // namespace
}  // namespace qz
