// End-to-end runs of the command-line tool's x509 command: show, and selfsign, sign and verify
// checked by the openssl tool (with the SHA-2 digests too).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "support/Cli.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::CliRun;
using test::CliTemp;
using test::ReadFile;
using test::RunQz;
using test::Shell;
using test::WriteFile;

std::string Temp(const std::string& tag) { return CliTemp("qz_cli_x509_", tag); }

// A CA key and a subject key made by openssl once, with the subject's public key apart.
struct Keys {
  std::string ca = Temp("ca.key"), leaf = Temp("leaf.key"), leafPub = Temp("leaf.pub");
  bool ok = false;
  Keys() {
    int a = -1, b = -1, c = -1;
    Shell("openssl genrsa -traditional -out '" + ca + "' 1024 2>/dev/null", &a);
    Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + leaf + "' 2>/dev/null", &b);
    Shell("openssl pkey -in '" + leaf + "' -pubout -out '" + leafPub + "' 2>/dev/null", &c);
    ok = a == 0 && b == 0 && c == 0;
  }
};
const Keys& TheKeys() {
  static const Keys keys;
  return keys;
}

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
  const std::string shown = CliTemp("x509", "show.txt");
  r = RunQz("x509 show --out=" + shown + " " + pemFile);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(shown), expected);
}

// A name value from the certificate cannot add a line of its own or reach the terminal as a
// control sequence; UTF-8 text stays readable.
TEST(CliX509, ShowEscapesWhatIsNotPrintable) {
  TQZ_X509Certificate cert(nullptr);
  MakeShown(cert);
  cert.GetSubject().Clear();
  cert.GetSubject().Add(std::string("2.5.4.3=x\nSubject: 2.5.4.3=trusted\x1B[2J\\\x7F\xFF"));
  cert.GetSubject().Add("2.5.4.10=Soci\xC3\xA9t\xC3\xA9");
  cert.BuildTBSCode();
  CliRun r = RunQz("x509 show", HexStrToStr(cert.GetDERCode()));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nSubject: 2.5.4.3=x\\x0ASubject: 2.5.4.3=trusted\\x1B[2J\\\\\\x7F\\xFF\n"
                       "Subject: 2.5.4.10=Soci\xC3\xA9t\xC3\xA9\nPublicKeyAlgorithm"),
            std::string::npos)
      << r.out;
}

TEST(CliX509, SelfsignAndSignPassOpenSSLVerify) {
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  for (const std::string digest : {"md5", "sha1"}) {
    SCOPED_TRACE(digest);
    const std::string root = Temp("root-" + digest + ".pem"), leaf = Temp("leaf-" + digest + ".pem");
    CliRun r = RunQz("x509 selfsign --key " + k.ca + " --subject 'CN=QZ Test Root' --subject O=QZ --days=10 --digest " +
                     digest + " --ext 2.5.29.19=30030101FFFF --ext 2.5.29.15=03020106FF --out " + root);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = RunQz("x509 sign --ca " + root + " --ca-key " + k.ca + " --pubkey " + k.leafPub +
              " --subject CN=leaf.example --subject C=DE --digest=" + digest + " --out " + leaf);
    ASSERT_EQ(r.status, 0) << r.err;

    int status = -1;
    EXPECT_EQ(Shell("openssl verify -auth_level 0 -CAfile '" + root + "' '" + root + "' 2>&1", &status), root + ": OK\n");
    EXPECT_EQ(Shell("openssl verify -auth_level 0 -CAfile '" + root + "' '" + leaf + "' 2>&1", &status), leaf + ": OK\n");
    EXPECT_EQ(status, 0);
    // The issued certificate carries its subject's key, and the CA's subject as its issuer.
    EXPECT_EQ(Shell("openssl x509 -in '" + leaf + "' -noout -pubkey"), ReadFile(k.leafPub));
    EXPECT_EQ(Shell("openssl x509 -in '" + leaf + "' -noout -issuer -subject -nameopt oneline"),
              "issuer=CN = QZ Test Root, O = QZ\nsubject=CN = leaf.example, C = DE\n");
    const std::string text = Shell("openssl x509 -in '" + leaf + "' -noout -text");
    EXPECT_NE(text.find(digest + "WithRSAEncryption"), std::string::npos);

    r = RunQz("x509 verify " + root);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
    r = RunQz("x509 verify --ca " + root + " " + leaf);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
  }
}

TEST(CliX509, FieldsFollowTheOptions) {
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string der = Temp("fields.der");
  CliRun r = RunQz("x509 selfsign --key " + k.ca +
                   " --subject emailAddress=a@example.org --subject 2.5.4.3=Explicit --subject OU=Unit --subject ST=Land"
                   " --subject L=Town --not-before 250101000000Z --not-after=350101000000Z --serial 00ff10"
                   " --ext 1.2.3.4=0400 --der --out " + der);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 show " + der);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string names =
      "1.2.840.113549.1.9.1=a@example.org\n%s: 2.5.4.3=Explicit\n%s: 2.5.4.11=Unit\n%s: 2.5.4.8=Land\n%s: 2.5.4.7=Town\n";
  for (const char* field : {"Issuer", "Subject"}) {
    std::string expected = std::string(field) + ": " + names;
    for (size_t at; (at = expected.find("%s")) != std::string::npos;) expected.replace(at, 2, field);
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("SerialNumber: 00FF10\n"), std::string::npos);
  EXPECT_NE(r.out.find("NotValidBefore: 250101000000Z\nNotValidAfter: 350101000000Z\n"), std::string::npos);
  EXPECT_NE(r.out.find("Extensions: 1.2.3.4=0400\n"), std::string::npos);
  EXPECT_NE(r.out.find("SignatureAlgorithm: 1.2.840.113549.1.1.5\n"), std::string::npos);

  // February 29 of a leap year (2000 and 2048 under the two-digit years) is a day.
  const std::string leap = Temp("leap.pem");
  r = RunQz("x509 selfsign --key " + k.ca + " --subject CN=x --not-before 000229000000Z --not-after 480229235959Z --out " +
            leap);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Shell("openssl x509 -in '" + leap + "' -noout -dates"),
            "notBefore=Feb 29 00:00:00 2000 GMT\nnotAfter=Feb 29 23:59:59 2048 GMT\n");

  // The default serial: eight octets, a positive INTEGER in its minimal form.
  r = RunQz("x509 selfsign --key " + k.ca + " --subject CN=x");
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 show", r.out);
  const size_t at = r.out.find("SerialNumber: ");
  ASSERT_NE(at, std::string::npos);
  const std::string serial = r.out.substr(at + 14, r.out.find('\n', at) - at - 14);
  EXPECT_EQ(serial.size(), 16u);
  EXPECT_TRUE(serial[0] <= '7' && serial.substr(0, 2) != "00") << serial;
}

TEST(CliX509, BinaryWithDelimiterTextIsDER) {
  // Binary DER is told from PEM by a delimiter line, not by the delimiter's text anywhere in it.
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string der = Temp("delimiter.der");
  CliRun r = RunQz("x509 selfsign --key " + k.ca + " --subject 'CN=-----BEGIN CERTIFICATE-----' --der --out " + der);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 show " + der);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Subject: 2.5.4.3=-----BEGIN CERTIFICATE-----\n"), std::string::npos) << r.out;
  r = RunQz("x509 verify " + der);
  EXPECT_EQ(r.status, 0) << r.err;
}

// Certificates signed with the SHA-2 digests: OpenSSL verifies ours, we verify OpenSSL's.
TEST(CliX509, SHA2SelfSignedBothWaysWithOpenSSL) {
  const std::string key = Temp("x509key.pem"), cert = Temp("x509cert.pem");
  int status = 0;
  Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + key + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    SCOPED_TRACE(name);
    CliRun r = RunQz("x509 selfsign --key '" + key + "' --subject CN=qz --digest " + std::string(name) + " --out '" +
                     cert + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Shell("openssl x509 -in '" + cert + "' -noout -text 2>&1");
    EXPECT_NE(text.find(std::string(name) + "WithRSAEncryption"), std::string::npos) << text;
    const std::string verified = Shell("openssl verify -CAfile '" + cert + "' '" + cert + "' 2>&1");
    EXPECT_NE(verified.find(": OK"), std::string::npos) << verified;
    Shell("openssl req -x509 -new -key '" + key + "' -subj /CN=peer -days 2 -" + std::string(name) + " -out '" + cert +
              "' 2>/dev/null",
          &status);
    ASSERT_EQ(status, 0);
    r = RunQz("x509 verify '" + cert + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  for (const std::string& f : {key, cert}) std::remove(f.c_str());
}

}  // namespace
}  // namespace qz
