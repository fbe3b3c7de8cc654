// Signing and verification of certificates through RSA components: the errors in their order,
// self-signed and issued certificates (checked by OpenSSL too), the signature as k bytes, the
// verifying helper, and the sha1WithRSAEncryption certificates of the system CA bundle.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "digest/QZDigestMDX.h"
#include "support/VectorFile.h"
#include "support/X509Peer.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

const std::string kSHA1RSA = "1.2.840.113549.1.1.5";
const std::string kMD5RSA = "1.2.840.113549.1.1.4";

// Keys made once by OpenSSL: a CA key and a subject key.
const std::string& CAKeyPEM() {
  static const std::string pem = test::GenerateRSAKeyPEM(1024);
  return pem;
}
const std::string& SubjectKeyPEM() {
  static const std::string pem = test::GenerateRSAKeyPEM(768);
  return pem;
}

// An RSA component holding the key (the public part only when asked), its public bit value in
// strict DER so that certificates carry a key other readers accept.
TQZ_RSACryptography* MakeRSA(TComponent* owner, const std::string& pem, bool publicOnly = false) {
  auto* rsa = new TQZ_RSACryptography(owner);
  TRSAKeyParts key = ParseRSAKey(pem, "test key");
  if (publicOnly) key.D = key.P = key.Q = "";
  AssignRSAKeyParts(*rsa, key);
  rsa->SetPublicKeyBitValue(ToHex(RSAPublicKeyToDER(key)));
  return rsa;
}

// The signing map with the standard DigestInfo identifier for SHA-1 first, so that other
// verifiers accept the signature.
void UseStandardSHA1(TQZ_AsymCryptography& rsa) {
  rsa.GetSigningDigestMap().Insert(0, "1.3.14.3.2.26=" + kSHA1RSA);
  rsa.SetSignatureAlgorithm(kSHA1RSA);
}

void FillNames(TQZ_X509Certificate& cert, const std::string& issuerCN, const std::string& subjectCN) {
  cert.SetSerialNumber("0A");
  cert.GetIssuer().Clear();
  cert.GetIssuer().Add("2.5.4.3=" + issuerCN);
  cert.GetSubject().Clear();
  if (!subjectCN.empty()) cert.GetSubject().Add("2.5.4.3=" + subjectCN);
  cert.SetNotValidBefore("200101000000Z");
  cert.SetNotValidAfter("491231235959Z");
}

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorCipher& e) {
    return e.what();
  }
  return "no ErrorCipher";
}

TEST(X509Sign, SigningHelperChecksComeFirstAndChangeNothing) {
  TComponent form(nullptr);
  auto* cert = new TQZ_X509Certificate(&form);
  cert->SetName("Cert1");
  FillNames(*cert, "Root", "Other");
  const std::string before = cert->GetSubject().GetText() + cert->GetPublicKeyBitValue() + cert->GetSignature();
  EXPECT_EQ(ErrorOf([&] { cert->UpdateSignature(); }), "Signing helper of 'Cert1' is null");

  TQZ_RSACryptography* rsa = MakeRSA(&form, CAKeyPEM());
  cert->SetCACryptoHelper(rsa);
  rsa->SetObjectID("");
  EXPECT_EQ(ErrorOf([&] { cert->UpdateSignature(); }), "Signing helper of 'Cert1' must have the valid object ID");
  rsa->SetObjectID("1.2.840.113549.1.1.1");
  auto* digest = new TQZ_DigestMDX(&form);
  digest->SetObjectID("1.2.3.4");  // no map line: the signature algorithm reads empty
  rsa->SetSigningDigest(digest);
  EXPECT_EQ(ErrorOf([&] { cert->UpdateSignature(); }),
            "Signing helper of 'Cert1' must have the valid signing algorithm");
  EXPECT_EQ(cert->GetSubject().GetText() + cert->GetPublicKeyBitValue() + cert->GetSignature(), before);
  EXPECT_EQ(cert->GetTBSCode(), "");

  // A parent without a CA helper: none to sign with either.
  auto* parent = new TQZ_X509Certificate(&form);
  cert->SetParentCertificate(parent);
  EXPECT_EQ(ErrorOf([&] { cert->UpdateSignature(); }), "Signing helper of 'Cert1' is null");

  // Removing the referenced helper leaves none.
  cert->SetParentCertificate(nullptr);
  delete rsa;
  EXPECT_EQ(cert->GetCACryptoHelper(), nullptr);
}

TEST(X509Sign, SelfSignedSignsAndVerifies) {
  TComponent form(nullptr);
  auto* cert = new TQZ_X509Certificate(&form);
  cert->SetName("Cert1");
  TQZ_RSACryptography* rsa = MakeRSA(&form, CAKeyPEM());
  cert->SetCACryptoHelper(rsa);
  FillNames(*cert, "Self", "Ignored");
  cert->GetExtensions().Add("2.5.29.19=30030101FFFF");
  cert->UpdateSignature();
  EXPECT_FALSE(cert->GetConsistent());
  EXPECT_EQ(cert->GetSubject().Lines(), cert->GetIssuer().Lines());
  EXPECT_EQ(cert->GetPublicKeyAlgorithm(), "1.2.840.113549.1.1.1");
  EXPECT_EQ(cert->GetPublicKeyBitValue(), rsa->GetPublicKeyBitValue());
  EXPECT_EQ(cert->GetSignature(), kSHA1RSA);
  EXPECT_EQ(cert->GetSignatureAlgorithm(), kSHA1RSA);
  EXPECT_EQ(cert->GetSignatureValue().size(), 256u);  // k bytes
  cert->VerifySignature();

  // One verifying helper at a time, named after the certificate, owned by it alone.
  const int count = form.ComponentCount();
  cert->VerifySignature();
  ASSERT_NE(cert->GetVerifyingHelper(), nullptr);
  EXPECT_EQ(cert->GetVerifyingHelper()->GetName(), "Cert1_VerifyingHelper");
  EXPECT_EQ(cert->GetVerifyingHelper()->GetOwner(), nullptr);
  EXPECT_EQ(form.ComponentCount(), count);

  // The whole certificate reads back as the same fields, and verifies again from its code.
  TQZ_X509Certificate back(nullptr);
  back.SetDERCode(cert->GetDERCode());
  EXPECT_EQ(back.GetTBSCode(), cert->GetTBSCode());
  back.VerifySignature();

  // A changed signature octet fails in the helper; another algorithm name fails the match.
  std::string bad = cert->GetSignatureValue();
  bad[10] = bad[10] == '0' ? '1' : '0';
  back.SetSignatureValue(bad);
  EXPECT_THROW(back.VerifySignature(), ErrorCipher);
  back.SetSignatureValue(cert->GetSignatureValue());
  back.SetSignatureAlgorithm(kMD5RSA);
  back.SetName("Back");
  EXPECT_EQ(ErrorOf([&] { back.VerifySignature(); }),
            "Mismatch in found (1.2.840.113549.1.1.5) and expected (1.2.840.113549.1.1.4) signature algorithms of "
            "'Back'");
}

TEST(X509Sign, StandardDigestInfoVerifiesInOpenSSL) {
  for (const std::string& digest : {std::string("sha1"), std::string("md5")}) {
    SCOPED_TRACE(digest);
    TComponent form(nullptr);
    auto* cert = new TQZ_X509Certificate(&form);
    TQZ_RSACryptography* rsa = MakeRSA(&form, CAKeyPEM());
    if (digest == "sha1")
      UseStandardSHA1(*rsa);
    else
      rsa->SetSignatureAlgorithm(kMD5RSA);
    cert->SetCACryptoHelper(rsa);
    FillNames(*cert, "Self", "");
    cert->UpdateSignature();
    const std::string der = FromHex(cert->GetDERCode());
    EXPECT_TRUE(test::VerifyWithOpenSSL(der));
    cert->VerifySignature();  // the DigestInfo's 1.3.14.3.2.26 maps to 1.3.14.3.2.29: the same algorithm

    // Only the two SHA-1 with RSA names are taken as one.
    TQZ_X509Certificate back(nullptr);
    back.SetDERCode(cert->GetDERCode());
    back.SetSignatureAlgorithm(digest == "sha1" ? "1.3.14.3.2.29" : "1.2.840.113549.1.1.2");
    if (digest == "sha1")
      back.VerifySignature();
    else
      EXPECT_THROW(back.VerifySignature(), ErrorCipher);
  }
}

TEST(X509Sign, IssuedCertificateCarriesItsSubjectsKey) {
  TComponent form(nullptr);
  auto* root = new TQZ_X509Certificate(&form);
  TQZ_RSACryptography* caKey = MakeRSA(&form, CAKeyPEM());
  UseStandardSHA1(*caKey);
  root->SetCACryptoHelper(caKey);
  FillNames(*root, "Root", "");
  root->UpdateSignature();

  auto* leaf = new TQZ_X509Certificate(&form);
  leaf->SetName("Leaf");
  TQZ_RSACryptography* subjectKey = MakeRSA(&form, SubjectKeyPEM(), true);
  leaf->SetParentCertificate(root);
  leaf->SetCACryptoHelper(subjectKey);
  FillNames(*leaf, "Root", "Leaf");
  leaf->UpdateSignature();
  EXPECT_EQ(leaf->GetSubject().Lines(), (std::vector<std::string>{"2.5.4.3=Leaf"}));  // left as it is
  EXPECT_EQ(leaf->GetPublicKeyBitValue(), subjectKey->GetPublicKeyBitValue());
  EXPECT_EQ(leaf->GetSignatureValue().size(), 256u);  // the CA key's k
  leaf->VerifySignature();                            // with the parent's key

  const std::string rootDer = FromHex(root->GetDERCode());
  const std::string leafDer = FromHex(leaf->GetDERCode());
  EXPECT_TRUE(test::VerifyWithOpenSSL(leafDer, rootDer));
  EXPECT_FALSE(test::VerifyWithOpenSSL(leafDer));
  TQZ_RSACryptography* reference = MakeRSA(nullptr, SubjectKeyPEM(), true);
  std::unique_ptr<TQZ_RSACryptography> hold(reference);
  EXPECT_EQ(test::ReadWithOpenSSL(leafDer).publicKeyBitValue, reference->GetPublicKeyBitValue());

  // Without a helper of its own, the key fields stay as they stand.
  leaf->SetCACryptoHelper(nullptr);
  leaf->SetPublicKeyBitValue("3006020101020103");
  leaf->UpdateSignature();
  EXPECT_EQ(leaf->GetPublicKeyBitValue(), "3006020101020103");
  leaf->VerifySignature();
}

// A signature whose leading octet is zero is stored as k bytes all the same.
TEST(X509Sign, SignatureIsPaddedToTheKeyLength) {
  TComponent form(nullptr);
  auto* cert = new TQZ_X509Certificate(&form);
  TQZ_RSACryptography* rsa = MakeRSA(&form, SubjectKeyPEM());
  UseStandardSHA1(*rsa);
  cert->SetCACryptoHelper(rsa);
  FillNames(*cert, "Self", "");
  const size_t k = 2 * 96;
  for (int serial = 1; serial < 5000; ++serial) {
    cert->SetSerialNumber("01" + IntToHex(static_cast<uint64_t>(serial), 4));  // minimal DER
    cert->UpdateSignature();
    if (rsa->GetSignatureValueHexStr().size() == k) continue;
    EXPECT_EQ(cert->GetSignatureValue().size(), k);
    EXPECT_EQ(cert->GetSignatureValue().substr(0, 2), "00");
    cert->VerifySignature();
    EXPECT_TRUE(test::VerifyWithOpenSSL(FromHex(cert->GetDERCode())));
    return;
  }
  FAIL() << "no signature with a leading zero octet";
}

TEST(X509Sign, BundleCertificatesVerify) {
  const std::vector<std::string> bundle = test::ReadPEMBundle(test::VectorPath("ca-bundle.pem"));
  ASSERT_FALSE(bundle.empty()) << "no CA bundle";
  int sha1 = 0, sha2 = 0;
  const std::vector<std::string> kSHA2RSA = {"1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12", "1.2.840.113549.1.1.13",
                                             "1.2.840.113549.1.1.14"};
  for (size_t i = 0; i < bundle.size(); ++i) {
    SCOPED_TRACE("certificate " + std::to_string(i));
    TQZ_X509Certificate cert(nullptr);
    cert.SetName("Root");
    cert.SetDERCode(ToHex(bundle[i]));
    if (cert.GetPublicKeyAlgorithm() != "1.2.840.113549.1.1.1") {
      EXPECT_EQ(ErrorOf([&] { cert.VerifySignature(); }),
                "Unknown or unsupported public key algorithm: '" + cert.GetPublicKeyAlgorithm() + "'");
      continue;
    }
    if (!test::VerifyWithOpenSSL(bundle[i])) continue;  // not self-signed
    if (cert.GetSignatureAlgorithm() == kSHA1RSA) {
      ++sha1;
      cert.VerifySignature();
    } else if (std::find(kSHA2RSA.begin(), kSHA2RSA.end(), cert.GetSignatureAlgorithm()) != kSHA2RSA.end()) {
      ++sha2;
      EXPECT_EQ(ErrorOf([&] { cert.VerifySignature(); }), "no ErrorCipher") << cert.GetSignatureAlgorithm();
    } else {
      // The signature holds; whether the algorithm it names is mapped is the helper's map's affair.
      const std::string err = ErrorOf([&] { cert.VerifySignature(); });
      if (err != "no ErrorCipher") {
        EXPECT_EQ(err.rfind("Mismatch in found (", 0), 0u) << err;
      }
    }
  }
  EXPECT_GT(sha1, 0);
  EXPECT_GT(sha2, 20);
}

}  // namespace
}  // namespace qz
