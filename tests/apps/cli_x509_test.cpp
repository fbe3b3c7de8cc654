// End-to-end runs of the command-line tool's x509 command.
#include <gtest/gtest.h>

#include <string>

#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "support/Cli.h"
#include "support/VectorFile.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::CliRun;
using test::CliTemp;
using test::RunQz;
using test::WriteFile;

// A small certificate built by the component (the signature is not a real one).
TQZ_X509Certificate* MakeShown(TQZ_X509Certificate& cert) {
  cert.SetSerialNumber("0102");
  cert.GetIssuer().Add("2.5.4.3=Example Root");
  cert.GetSubject().Add("2.5.4.6=DE");
  cert.GetSubject().Add("2.5.4.3=Leaf");
  cert.SetNotValidBefore("200101000000Z");
  cert.SetNotValidAfter("300101000000Z");
  cert.SetPublicKeyBitValue("3006020101020103");
  cert.GetExtensions().Add("2.5.29.19=30030101FFFF");
  cert.BuildTBSCode();
  cert.SetSignatureValue("ABCD");
  return &cert;
}

TEST(CliX509, ShowPrintsEveryFieldInPEMAndDER) {
  TQZ_X509Certificate cert(nullptr);
  MakeShown(cert);
  const std::string expected =
      "Version: 3\n"
      "SerialNumber: 0102\n"
      "Signature: 1.2.840.113549.1.1.4\n"
      "Issuer: 2.5.4.3=Example Root\n"
      "NotValidBefore: 200101000000Z\n"
      "NotValidAfter: 300101000000Z\n"
      "Subject: 2.5.4.6=DE\n"
      "Subject: 2.5.4.3=Leaf\n"
      "PublicKeyAlgorithm: 1.2.840.113549.1.1.1\n"
      "PublicKeyBitValue: 3006020101020103\n"
      "Extensions: 2.5.29.19=30030101FFFF\n"
      "SignatureAlgorithm: 1.2.840.113549.1.1.4\n"
      "SignatureValue: ABCD\n";
  const std::string der = HexStrToStr(cert.GetDERCode());
  TMemoryStream pem;
  cert.SaveToPEMStream(pem);
  const std::string pemFile = CliTemp("x509", "show.pem");
  // Text around the block and a second block of a bundle are left out.
  WriteFile(pemFile, "text before the block\n" + pem.ToString() + "between\n" + pem.ToString());

  CliRun r = RunQz("x509 show", der);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  r = RunQz("x509 show " + pemFile);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
}

TEST(CliX509, ShowErrors) {
  CliRun r = RunQz("x509 show", "");
  EXPECT_EQ(r.status, 1);
  r = RunQz("x509 show", std::string("\x30\x03\x02\x01", 4));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("qz x509: "), std::string::npos);
  r = RunQz("x509 show", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n");
  EXPECT_EQ(r.status, 1);
  r = RunQz("x509 show /nonexistent/cert.pem");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/nonexistent/cert.pem"), std::string::npos);
  EXPECT_EQ(RunQz("x509 show --bogus").status, 2);
  EXPECT_EQ(RunQz("x509 show a b").status, 2);
  EXPECT_EQ(RunQz("x509").status, 2);
  EXPECT_EQ(RunQz("x509 frobnicate").status, 2);
}

}  // namespace
}  // namespace qz
