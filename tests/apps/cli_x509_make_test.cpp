// End-to-end runs of qz x509 selfsign, sign and verify, checked by the openssl tool.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_x509_", tag); }

// Runs a shell command line; its standard output, and its exit status in `status`.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int s = ::pclose(p);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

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

TEST(CliX509Make, SelfsignAndSignPassOpenSSLVerify) {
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
    r = RunQz("x509 verify " + leaf);  // not signed by its own key
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("qz x509: ", 0), 0u) << r.err;
  }
}

TEST(CliX509Make, FieldsFollowTheOptions) {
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

TEST(CliX509Make, BinaryWithDelimiterTextIsDER) {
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

TEST(CliX509Make, RefusalsNameTheCulprit) {
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string root = Temp("refusal-root.pem");
  ASSERT_EQ(RunQz("x509 selfsign --key " + k.ca + " --subject CN=r --out " + root).status, 0);
  const std::string key = " --key " + k.ca;
  struct Case {
    std::string args;
    int status;
    const char* named;
  } cases[] = {
      {"selfsign --subject CN=a", 2, "--key"},
      {"selfsign" + key, 2, "--subject"},
      {"selfsign" + key + " --subject XX=a", 2, "XX"},
      {"selfsign" + key + " --subject CN", 2, "CN"},
      {"selfsign" + key + " --subject CN=a --days 5 --not-before 250101000000Z --not-after 260101000000Z", 2, "--days"},
      {"selfsign" + key + " --subject CN=a --not-before 250101000000Z", 2, "--not-after"},
      {"selfsign" + key + " --subject CN=a --not-before 2501010000Z --not-after 260101000000Z", 2, "--not-before"},
      {"selfsign" + key + " --subject CN=a --days 0", 2, "--days"},
      {"selfsign" + key + " --subject CN=a --days 99999", 2, "UTCTime"},
      {"selfsign" + key + " --subject CN=a --serial 123", 2, "--serial"},
      {"selfsign" + key + " --subject CN=a --digest sha256x", 2, "--digest"},
      {"selfsign" + key + " --subject CN=a --ext 2.5.29.19=3", 2, "--ext"},
      {"selfsign" + key + " --subject CN=a --bogus", 2, "--bogus"},
      {"selfsign --key /nonexistent/key.pem --subject CN=a", 1, "/nonexistent/key.pem"},
      {"selfsign --key " + k.leafPub + " --subject CN=a", 1, k.leafPub.c_str()},
      {"sign --ca " + root + " --ca-key " + k.leaf + " --pubkey " + k.leafPub + " --subject CN=a", 1, "--ca-key"},
      {"sign --ca-key " + k.ca + " --pubkey " + k.leafPub + " --subject CN=a", 2, "--ca"},
      {"verify", 2, "FILE"},
      {"verify a b", 2, "FILE"},
      {"frobnicate", 2, "frobnicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun r = RunQz("x509 " + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (std::string(c.named) == "--ca-key") EXPECT_NE(r.err.find(k.leaf), std::string::npos) << r.err;
    else EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
