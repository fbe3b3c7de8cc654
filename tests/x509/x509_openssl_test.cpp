// Differential test: every certificate of the system CA bundle, read by the component and by
// OpenSSL's libcrypto, field by field; then the to-be-signed part and the whole certificate
// encoded again, and the certificates the component builds read back by OpenSSL.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "support/ErrorOf.h"
#include "support/VectorFile.h"
#include "support/X509Peer.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

const std::string kBundle = test::VectorPath("ca-bundle.pem");

std::vector<std::string> Lines(const TStrings& s) { return s.Lines(); }

// Every field the component exposes against OpenSSL's reading of the same certificate, and
// the to-be-signed part and the whole certificate as OpenSSL encodes them again.
void ExpectFieldsAgree(TQZ_X509Certificate& cert, const test::PeerFields& peer) {
  EXPECT_TRUE(cert.GetConsistent());
  if (cert.GetVersion() == 0)
    EXPECT_EQ(peer.version, 0);
  else
    EXPECT_EQ(cert.GetVersion() - 1, peer.version);
  EXPECT_EQ(cert.GetSerialNumber(), peer.serial);
  EXPECT_EQ(cert.GetSignature(), peer.signature);
  EXPECT_EQ(Lines(cert.GetIssuer()), peer.issuer);
  EXPECT_EQ(cert.GetNotValidBefore(), peer.notBefore);
  EXPECT_EQ(cert.GetNotValidAfter(), peer.notAfter);
  EXPECT_EQ(Lines(cert.GetSubject()), peer.subject);
  EXPECT_EQ(cert.GetPublicKeyAlgorithm(), peer.publicKeyAlgorithm);
  EXPECT_EQ(cert.GetPublicKeyBitValue(), peer.publicKeyBitValue);
  EXPECT_EQ(Lines(cert.GetExtensions()), peer.extensions);
  EXPECT_EQ(cert.GetSignatureAlgorithm(), peer.signatureAlgorithm);
  EXPECT_EQ(cert.GetSignatureValue(), peer.signatureValue);
  EXPECT_EQ(cert.GetTBSCode(), peer.tbs);
  EXPECT_EQ(cert.GetDERCode(), peer.der);
}

TEST(X509OpenSSL, EveryBundleCertificateAgreesFieldByField) {
  const std::vector<std::string> bundle = test::ReadPEMBundle(kBundle);
  ASSERT_FALSE(bundle.empty()) << "no CA bundle at " << kBundle;
  for (size_t i = 0; i < bundle.size(); ++i) {
    const std::string& der = bundle[i];
    const test::PeerFields peer = test::ReadWithOpenSSL(der);
    ASSERT_TRUE(peer.parsed) << "certificate " << i;
    SCOPED_TRACE("certificate " + std::to_string(i) + ": " + (peer.subject.empty() ? "" : peer.subject.back()));

    TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(ToHex(der));
    ExpectFieldsAgree(cert, peer);

    // Built again from the to-be-signed code and the signature fields, the parameters of the
    // outer algorithm as they were (NULL, absent for ECDSA, those of RSA-PSS).
    cert.SetConsistent(false);
    EXPECT_EQ(cert.GetDERCode(), peer.der);
  }
}

// A certificate built from the fields, read by OpenSSL: string types, times, flags and the
// layout of every element as a standard reader sees them.
TEST(X509OpenSSL, BuiltCertificateReadsBackInOpenSSL) {
  TQZ_X509Certificate cert(nullptr);
  cert.SetSerialNumber("00C0FFEE");
  cert.GetIssuer().Add("2.5.4.6=DE");
  cert.GetIssuer().Add("2.5.4.3=Example Root");
  cert.GetSubject().Add("2.5.4.3=Leaf");
  cert.GetSubject().Add("1.2.840.113549.1.9.1=leaf@example.org");
  cert.SetNotValidBefore("200101000000Z");
  cert.SetNotValidAfter("491231235959Z");
  cert.SetPublicKeyBitValue("3006020101020103");
  cert.GetExtensions().Add("2.5.29.19=30030101FFFF");
  cert.GetExtensions().Add("2.5.29.15=0302010600");
  cert.BuildTBSCode();
  cert.SetSignatureValue("0102030405");

  const std::string der = FromHex(cert.GetDERCode());
  const test::PeerFields peer = test::ReadWithOpenSSL(der);
  ASSERT_TRUE(peer.parsed);
  EXPECT_EQ(peer.version, 2);
  EXPECT_EQ(peer.serial, "00C0FFEE");
  EXPECT_EQ(peer.signature, "1.2.840.113549.1.1.4");
  EXPECT_EQ(peer.signatureAlgorithm, "1.2.840.113549.1.1.4");
  EXPECT_EQ(peer.issuer, Lines(cert.GetIssuer()));
  EXPECT_EQ(peer.subject, Lines(cert.GetSubject()));
  EXPECT_EQ(peer.notBefore, "200101000000Z");
  EXPECT_EQ(peer.notAfter, "491231235959Z");
  EXPECT_EQ(peer.publicKeyAlgorithm, "1.2.840.113549.1.1.1");
  EXPECT_EQ(peer.publicKeyBitValue, "3006020101020103");
  EXPECT_EQ(peer.extensions, (std::vector<std::string>{"2.5.29.19=30030101FFFF", "2.5.29.15=0302010600"}));
  EXPECT_EQ(peer.signatureValue, "0102030405");
  EXPECT_EQ(peer.tbs, cert.GetTBSCode());
  EXPECT_EQ(ToHex(der), peer.der);
}

// The corpus OpenSSL makes (key kinds and sizes, v1 and v3, serials, string types, both time
// forms, the common extensions, PKCS #1 v1.5 and PSS signatures), read field by field and
// encoded again byte for byte.
TEST(X509Corpus, AgreesFieldByFieldAndRoundTrips) {
  for (const test::CorpusCertificate& c : test::GeneratedCorpus()) {
    SCOPED_TRACE(c.name);
    const test::PeerFields peer = test::ReadWithOpenSSL(c.der);
    ASSERT_TRUE(peer.parsed);
    TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(ToHex(c.der));
    ExpectFieldsAgree(cert, peer);
    EXPECT_EQ(cert.GetDERCode(), ToHex(c.der));
    // Built again from the to-be-signed code and the signature fields, whatever the parameters
    // of the signature algorithm (none for ECDSA and EdDSA, those of RSA-PSS).
    cert.SetConsistent(false);
    EXPECT_EQ(cert.GetDERCode(), ToHex(c.der));
    // The to-be-signed part built from the fields keeps the algorithms' parameters too.
    cert.BuildTBSCode();
    const test::PeerFields built = test::ReadWithOpenSSL(FromHex(cert.GetDERCode()));
    EXPECT_EQ(built.publicKeyPEM, peer.publicKeyPEM);
    EXPECT_FALSE(built.publicKeyPEM.empty());
    EXPECT_EQ(built.signature, peer.signature);
  }
}

using test::ErrorOf;

// Verification agrees with X509_verify where the component has the scheme (RSASSA-PKCS1-v1_5
// under an RSA key); a certificate whose signing key is no RSA key is refused by name, and a PSS
// signature does not pass for a PKCS #1 v1.5 one.
TEST(X509Corpus, VerificationAgreesWithOpenSSL) {
  const std::vector<test::CorpusCertificate>& corpus = test::GeneratedCorpus();
  TQZ_X509Certificate root(nullptr);
  root.SetDERCode(ToHex(corpus.front().der));
  int verified = 0;
  for (const test::CorpusCertificate& c : corpus) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(test::VerifyWithOpenSSL(c.der, c.issuerDer));
    TQZ_X509Certificate cert(nullptr);
    cert.SetName("Cert");
    cert.SetDERCode(ToHex(c.der));
    if (!c.issuerDer.empty()) cert.SetParentCertificate(&root);
    const bool rsaSigner = c.issuerDer.empty() ? c.rsaKey : true;
    const std::string err = ErrorOf([&] { cert.VerifySignature(); });
    if (c.pkcs1) {
      EXPECT_EQ(err, "(no error)");
      ++verified;
    } else if (!rsaSigner) {
      EXPECT_EQ(err, "Unknown or unsupported public key algorithm: '" + cert.GetPublicKeyAlgorithm() + "'");
    } else {
      EXPECT_NE(err, "(no error)");  // RSA-PSS
    }
    // A changed signature octet fails in both.
    std::string bad = c.der;
    bad[bad.size() - 5] ^= 0x01;
    EXPECT_FALSE(test::VerifyWithOpenSSL(bad, c.issuerDer));
    if (c.pkcs1) {
      TQZ_X509Certificate tampered(nullptr);
      tampered.SetDERCode(ToHex(bad));
      if (!c.issuerDer.empty()) tampered.SetParentCertificate(&root);
      EXPECT_THROW(tampered.VerifySignature(), ErrorCipher);
    }
  }
  EXPECT_GT(verified, 20);
}

// Every corpus certificate, read by the component and signed again under a root of its own:
// OpenSSL verifies it and reads the fields that were set, times in the form they came in.
TEST(X509Corpus, ResignedCertificatesReadBackInOpenSSL) {
  TComponent form(nullptr);
  auto* caKey = new TQZ_RSACryptography(&form);
  TRSAKeyParts key = ParseRSAKey(test::GenerateRSAKeyPEM(1024), "CA key");
  AssignRSAKeyParts(*caKey, key);
  caKey->SetPublicKeyBitValue(ToHex(RSAPublicKeyToDER(key)));
  caKey->GetSigningDigestMap().Insert(0, "2.16.840.1.101.3.4.2.1=1.2.840.113549.1.1.11");
  caKey->SetSignatureAlgorithm("1.2.840.113549.1.1.11");
  auto* root = new TQZ_X509Certificate(&form);
  root->SetCACryptoHelper(caKey);
  root->SetSerialNumber("01");
  root->GetIssuer().Add("2.5.4.3=Component Root");
  root->SetNotValidBefore("200101000000Z");
  root->SetNotValidAfter("491231235959Z");
  root->UpdateSignature();
  const std::string rootDer = FromHex(root->GetDERCode());
  ASSERT_TRUE(test::VerifyWithOpenSSL(rootDer));

  for (const test::CorpusCertificate& c : test::GeneratedCorpus()) {
    SCOPED_TRACE(c.name);
    const test::PeerFields original = test::ReadWithOpenSSL(c.der);
    TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(ToHex(c.der));
    cert.SetParentCertificate(root);
    cert.SetIssuer(root->GetSubject());
    cert.UpdateSignature();
    const std::string der = FromHex(cert.GetDERCode());
    const test::PeerFields peer = test::ReadWithOpenSSL(der);
    ASSERT_TRUE(peer.parsed);
    EXPECT_TRUE(test::VerifyWithOpenSSL(der, rootDer));
    cert.VerifySignature();
    EXPECT_EQ(peer.version, original.version);
    EXPECT_EQ(peer.serial, original.serial);
    EXPECT_EQ(peer.issuer, Lines(root->GetSubject()));
    EXPECT_EQ(peer.subject, original.subject);
    EXPECT_EQ(peer.notBefore, original.notBefore);
    EXPECT_EQ(peer.notAfter, original.notAfter);
    EXPECT_EQ(peer.notBeforeType, original.notBeforeType);
    EXPECT_EQ(peer.notAfterType, original.notAfterType);
    EXPECT_TRUE(peer.timesWellFormed);
    EXPECT_EQ(peer.publicKeyAlgorithm, original.publicKeyAlgorithm);
    EXPECT_EQ(peer.publicKeyBitValue, original.publicKeyBitValue);
    EXPECT_EQ(peer.publicKeyPEM, original.publicKeyPEM);  // the key with its parameters (an EC curve)
    EXPECT_EQ(peer.extensions, original.extensions);
    EXPECT_EQ(peer.signatureAlgorithm, "1.2.840.113549.1.1.11");

    // Named as issued under this certificate: OpenSSL finds the names equal, the string types
    // the component chose read as the text they hold. (A BMPString's octets are no text the
    // component can write again, and the lines of a multi-valued RDN are built one per RDN.)
    if (c.name == "string types" || c.name == "multi-valued RDN") continue;
    TQZ_X509Certificate issued(nullptr);
    issued.SetParentCertificate(root);
    issued.SetSerialNumber("02");
    issued.SetIssuer(cert.GetSubject());
    issued.SetSubject(cert.GetSubject());
    issued.SetNotValidBefore("200101000000Z");
    issued.SetNotValidAfter("491231235959Z");
    issued.UpdateSignature();
    const std::string issuedDer = FromHex(issued.GetDERCode());
    EXPECT_TRUE(test::IssuerNameMatches(issuedDer, c.der));
    EXPECT_EQ(test::ReadWithOpenSSL(issuedDer).subject, original.subject);
  }
}

}  // namespace
}  // namespace qz
