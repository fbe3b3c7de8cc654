// Differential test: every certificate of the system CA bundle, read by the component and by
// OpenSSL's libcrypto, field by field; then the to-be-signed part and the whole certificate
// encoded again, and the certificates the component builds read back by OpenSSL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coding/QZUtils.h"
#include "support/VectorFile.h"
#include "x509/QZX509.h"
#include "x509/X509Peer.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";

std::vector<std::string> Lines(const TStrings& s) { return s.Lines(); }

// The outer AlgorithmIdentifier is OID + NULL, so that the component's rebuild (which always
// writes NULL parameters) must give the certificate back byte for byte.
bool OuterParametersAreNull(const std::string& der) {
  TDERNode n;
  n.SetDERCode(ToHex(der));
  const TDERNode* alg = n.GetChild(1);
  return alg->GetChildCount() == 2 && alg->GetChild(1)->TagClass == 0 && alg->GetChild(1)->TagNumber == 5 &&
         alg->GetChild(1)->GetDataSize() == 0;
}

TEST(X509OpenSSL, EveryBundleCertificateAgreesFieldByField) {
  const std::vector<std::string> bundle = test::ReadPEMBundle(kBundle);
  if (bundle.empty()) GTEST_SKIP() << "no CA bundle at " << kBundle;
  int rebuilt = 0;
  for (size_t i = 0; i < bundle.size(); ++i) {
    const std::string& der = bundle[i];
    const test::PeerFields peer = test::ReadWithOpenSSL(der);
    ASSERT_TRUE(peer.parsed) << "certificate " << i;
    SCOPED_TRACE("certificate " + std::to_string(i) + ": " + (peer.subject.empty() ? "" : peer.subject.back()));

    TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(ToHex(der));
    EXPECT_TRUE(cert.GetConsistent());
    if (cert.GetVersion() == 0) EXPECT_EQ(peer.version, 0);
    else EXPECT_EQ(cert.GetVersion() - 1, peer.version);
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

    // Built again from the to-be-signed code and the signature fields.
    if (OuterParametersAreNull(der)) {
      cert.SetConsistent(false);
      EXPECT_EQ(cert.GetDERCode(), peer.der);
      ++rebuilt;
    }
  }
  EXPECT_GT(rebuilt, 0);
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

}  // namespace
}  // namespace qz
