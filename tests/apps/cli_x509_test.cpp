// End-to-end runs of the command-line tool's x509 command: show, and selfsign, sign and verify
// checked by the openssl tool (chains under -x509_strict, the SHA-2 digests, serials and times)
// and against certificates openssl makes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "support/Cli.h"
#include "support/OpenSSLTool.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::CliRun;
using test::CliTemp;
using test::HaveOpenSSLTool;
using test::ReadFile;
using test::RunQz;
using test::Shell;
using test::WriteFile;

std::string Temp(const std::string& tag) { return CliTemp("qz_cli_x509_", tag); }

#define QZ_NEED_OPENSSL() \
  if (!HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed"

// A CA key and a subject key made by openssl once, with the subject's public key apart.
struct Keys {
  std::string ca = Temp("ca.key"), leaf = Temp("leaf.key"), leafPub = Temp("leaf.pub");
  bool ok = false;
  Keys() {
    int a = -1, b = -1, c = -1;
    Shell("openssl genrsa -traditional -out '" + ca + "' 2048 2>/dev/null", &a);
    Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" + leaf + "' 2>/dev/null", &b);
    Shell("openssl pkey -in '" + leaf + "' -pubout -out '" + leafPub + "' 2>/dev/null", &c);
    ok = a == 0 && b == 0 && c == 0;
  }
};
const Keys& TheKeys() {
  static const Keys keys;
  return keys;
}

// openssl verify's verdict on `cert`, with the roots and intermediates given as extra words.
std::string OpenSSLVerify(const std::string& args, const std::string& cert) {
  return Shell("openssl verify -x509_strict " + args + " '" + cert + "' 2>&1");
}

// A certificate selfsign makes with the CA key and `options`, written to `cert`; what show
// prints of it.
std::string SelfSignAndShow(const std::string& options, const std::string& cert) {
  const CliRun r = RunQz("x509 selfsign --key " + TheKeys().ca + " " + options + " --out " + cert);
  EXPECT_EQ(r.status, 0) << r.err;
  return RunQz("x509 show " + cert).out;
}

// A small certificate built by the component (the signature is not a real one).
TQZ_X509Certificate* MakeShown(TQZ_X509Certificate& cert) {
  cert.SetSerialNumber("0102");
  cert.GetIssuer().Add("2.5.4.3=Example Root");
  cert.GetSubject().Add("2.5.4.6=DE");
  cert.GetSubject().Add("2.5.4.3=Leaf");
  cert.SetNotValidBefore("200101000000Z");
  cert.SetNotValidAfter("20500101000000Z");
  cert.SetPublicKeyBitValue("3006020101020103");
  cert.GetExtensions().Add("2.5.29.19=30030101FFFF");
  cert.GetExtensions().Add("1.2.3.4=050000");
  cert.BuildTBSCode();
  cert.SetSignatureValue("ABCD");
  return &cert;
}

std::string PEMOf(TQZ_X509Certificate& cert, const std::string& label) {
  TMemoryStream pem;
  cert.SetPEMTitle(label);
  cert.SaveToPEMStream(pem);
  std::string text = pem.ToString();
  for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(CliX509, ShowPrintsEveryFieldWithNamesAndISOTimes) {
  TQZ_X509Certificate cert(nullptr);
  MakeShown(cert);
  const std::string expected =
      // clang-format off
      "Version: 3 (0x2)\n"
      "SerialNumber: 0102\n"
      "Signature: 1.2.840.113549.1.1.4 (md5WithRSAEncryption)\n"
      "Issuer: 2.5.4.3 (commonName)=Example Root\n"
      "NotValidBefore: 200101000000Z (2020-01-01T00:00:00Z)\n"
      "NotValidAfter: 20500101000000Z (2050-01-01T00:00:00Z)\n"
      "Subject: 2.5.4.6 (countryName)=DE\n"
      "Subject: 2.5.4.3 (commonName)=Leaf\n"
      "PublicKeyAlgorithm: 1.2.840.113549.1.1.1 (rsaEncryption)\n"
      "PublicKeyBitValue: 3006020101020103\n"
      "Extensions: 2.5.29.19 (basicConstraints)=30030101FFFF\n"
      "Extensions: 1.2.3.4=050000\n"
      "SignatureAlgorithm: 1.2.840.113549.1.1.4 (md5WithRSAEncryption)\n"
      // clang-format on
      "SignatureValue: ABCD\n";
  const std::string der = HexStrToStr(cert.GetDERCode());
  const std::string pem = PEMOf(cert, "CERTIFICATE");
  // An encrypted key ahead of the certificate is passed over, not decoded.
  const std::string key =
      "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,0011223344556677\n\n"
      "AAAA\n-----END RSA PRIVATE KEY-----\n";
  const std::string bundle = CliTemp("x509", "show.pem");
  WriteFile(bundle, "text before the block\n" + key + pem + "between\n" + pem);
  const std::string x509Label = CliTemp("x509", "label.pem");
  WriteFile(x509Label, PEMOf(cert, "X509 CERTIFICATE"));
  // A trusted certificate is the certificate followed by trust settings.
  TQZ_X509Certificate shown(nullptr);
  MakeShown(shown);
  const std::string trusted = CliTemp("x509", "trusted.pem");
  shown.SetDERCode(cert.GetDERCode());
  {
    TDERNode aux;
    aux.AddChild()->SetOIDVal("1.3.6.1.5.5.7.3.1");
    const std::string withAux = cert.GetDERCode() + aux.GetDERCode();
    TMemoryStream out;
    HexStrToPEMStream(out, "TRUSTED CERTIFICATE", withAux);
    WriteFile(trusted, out.ToString());
  }

  struct Way {
    const char* args;
    std::string file, input;
  } ways[] = {
      {"x509 show", "", der},          {"x509 show ", bundle, ""},
      {"x509 show --in ", bundle, ""}, {"x509 show --in=", x509Label, ""},
      {"x509 show ", trusted, ""},     {"x509 show -", "", pem},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(std::string(w.args) + w.file);
    const CliRun r = RunQz(w.args + w.file, w.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
  const std::string shownFile = CliTemp("x509", "show.txt");
  CliRun r = RunQz("x509 show --out=" + shownFile + " " + bundle);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(shownFile), expected);

  // A version 1 certificate has no version element; people call it version 1 all the same.
  cert.SetVersion(0);
  cert.GetExtensions().Clear();
  cert.BuildTBSCode();
  r = RunQz("x509 show", HexStrToStr(cert.GetDERCode()));
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "Version: 1 (0x0, absent)\n");
  cert.SetVersion(1);
  cert.BuildTBSCode();
  r = RunQz("x509 show", HexStrToStr(cert.GetDERCode()));
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "Version: 1 (0x0)\n");

  // Two signature algorithms that differ are shown, and refused where the certificate is used.
  cert.SetSignatureAlgorithm("1.2.840.113549.1.1.11");
  const std::string disparate = HexStrToStr(cert.GetDERCode());
  r = RunQz("x509 show", disparate);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Signature: 1.2.840.113549.1.1.4 (md5WithRSAEncryption)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SignatureAlgorithm: 1.2.840.113549.1.1.11 (sha256WithRSAEncryption)\n"), std::string::npos);
  r = RunQz("x509 verify", disparate);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "qz x509: standard input: not a valid certificate: the signature algorithm 1.2.840.113549.1.1.11 "
            "(sha256WithRSAEncryption) differs from the one signed, 1.2.840.113549.1.1.4 (md5WithRSAEncryption)\n");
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
  EXPECT_NE(r.out.find("\nSubject: 2.5.4.3 (commonName)=x\\x0ASubject: 2.5.4.3=trusted\\x1B[2J\\\\\\x7F\\xFF\n"
                       "Subject: 2.5.4.10 (organizationName)=Soci\xC3\xA9t\xC3\xA9\nPublicKeyAlgorithm"),
            std::string::npos)
      << r.out;
}

// A CA, an intermediate CA under it and a server certificate under that, all made by qz, are a
// chain the strict checks of openssl accept.
TEST(CliX509, ChainPassesOpenSSLStrictVerify) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string root = Temp("chain-root.pem"), inter = Temp("chain-inter.pem"), leaf = Temp("chain-leaf.pem");
  const std::string interPub = Temp("chain-inter.pub");
  Shell("openssl pkey -in '" + k.ca + "' -pubout -out '" + interPub + "'");
  CliRun r =
      RunQz("x509 selfsign --key " + k.ca + " --subject 'CN=QZ Root' --subject O=QZ --is-ca --days 3650 --out " + root);
  ASSERT_EQ(r.status, 0) << r.err;
  // The intermediate reuses the root's key: its identifiers still follow its own certificate.
  r = RunQz("x509 sign --ca " + root + " --ca-key " + k.ca + " --pubkey " + interPub +
            " --subject 'CN=QZ Intermediate' --is-ca --path-len 0 --days 365 --out " + inter);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 sign --ca " + inter + " --ca-key " + k.ca + " --pubkey " + k.leafPub +
            " --subject CN=www.example.org --key-usage digitalSignature,keyEncipherment --ext-key-usage serverAuth"
            " --san DNS:www.example.org,DNS:example.org --san IP:192.0.2.7,IP:2001:db8::1,email:admin@example.org"
            " --out " +
            leaf);
  ASSERT_EQ(r.status, 0) << r.err;

  EXPECT_EQ(OpenSSLVerify("-CAfile '" + root + "'", root), root + ": OK\n");
  EXPECT_EQ(OpenSSLVerify("-CAfile '" + root + "'", inter), inter + ": OK\n");
  EXPECT_EQ(OpenSSLVerify("-CAfile '" + root + "' -untrusted '" + inter + "' -purpose sslserver", leaf),
            leaf + ": OK\n");
  // The intermediate's path length of 0 leaves no room for another CA between it and a leaf.
  const std::string deeper = Temp("chain-deeper.pem"), deepLeaf = Temp("chain-deep-leaf.pem");
  r = RunQz("x509 sign --ca " + inter + " --ca-key " + k.ca + " --pubkey " + interPub +
            " --subject 'CN=QZ Too Deep' --is-ca --out " + deeper);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 sign --ca " + deeper + " --ca-key " + k.ca + " --pubkey " + k.leafPub + " --subject CN=deep --out " +
            deepLeaf);
  ASSERT_EQ(r.status, 0) << r.err;
  Shell("cat '" + inter + "' '" + deeper + "' > '" + deeper + ".both'");
  EXPECT_NE(OpenSSLVerify("-CAfile '" + root + "' -untrusted '" + deeper + ".both'", deepLeaf)
                .find("path length constraint exceeded"),
            std::string::npos);
  EXPECT_NE(Shell("openssl x509 -in '" + inter + "' -noout -text").find("CA:TRUE, pathlen:0\n"), std::string::npos);

  const std::string rootText = Shell("openssl x509 -in '" + root + "' -noout -text");
  const std::string leafText = Shell("openssl x509 -in '" + leaf + "' -noout -text");
  EXPECT_NE(rootText.find("X509v3 Basic Constraints: critical\n                CA:TRUE\n"), std::string::npos)
      << rootText;
  EXPECT_NE(rootText.find("X509v3 Key Usage: critical\n                Certificate Sign, CRL Sign\n"),
            std::string::npos);
  EXPECT_NE(rootText.find("sha256WithRSAEncryption"), std::string::npos);
  EXPECT_NE(leafText.find("X509v3 Key Usage: critical\n                Digital Signature, Key Encipherment\n"),
            std::string::npos)
      << leafText;
  EXPECT_NE(leafText.find("DNS:www.example.org, DNS:example.org, IP Address:192.0.2.7, "
                          "IP Address:2001:DB8:0:0:0:0:0:1, email:admin@example.org"),
            std::string::npos)
      << leafText;
  EXPECT_NE(leafText.find("TLS Web Server Authentication"), std::string::npos);
  EXPECT_EQ(leafText.find("Basic Constraints"), std::string::npos);
  // Each authority identifier is its issuer's subject identifier.
  auto ids = [](const std::string& file) {
    return Shell("openssl x509 -in '" + file + "' -noout -ext subjectKeyIdentifier,authorityKeyIdentifier");
  };
  auto value = [](const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    if (at == std::string::npos) return std::string();
    const size_t start = text.find_first_not_of(" \n", text.find('\n', at));
    return text.substr(start, text.find('\n', start) - start);
  };
  const std::string rootIds = ids(root), interIds = ids(inter), leafIds = ids(leaf);
  EXPECT_EQ(value(rootIds, "Authority Key Identifier"), value(rootIds, "Subject Key Identifier")) << rootIds;
  EXPECT_EQ(value(interIds, "Authority Key Identifier"), value(rootIds, "Subject Key Identifier")) << interIds;
  EXPECT_EQ(value(leafIds, "Authority Key Identifier"), value(interIds, "Subject Key Identifier")) << leafIds;
  EXPECT_NE(value(leafIds, "Subject Key Identifier"), value(interIds, "Subject Key Identifier"));
  EXPECT_EQ(value(leafIds, "Subject Key Identifier").size(), 59u) << leafIds;

  r = RunQz("x509 verify --ca " + inter + " " + leaf);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "OK\n");
  r = RunQz("x509 verify --ca " + root + " --in " + inter);
  EXPECT_EQ(r.status, 0) << r.err;
}

// The older digests where the user asks for them, and extensions given by hand: a subject key
// identifier of the user's own is the one the authority identifiers name.
TEST(CliX509, OlderDigestsAndHandMadeExtensionsPassOpenSSLVerify) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  for (const std::string digest : {"md5", "sha1"}) {
    SCOPED_TRACE(digest);
    const std::string root = Temp("root-" + digest + ".pem"), leaf = Temp("leaf-" + digest + ".pem");
    CliRun r = RunQz(
        "x509 selfsign --key " + k.ca + " --subject 'CN=QZ Test Root' --subject O=QZ --days=10 --digest " + digest +
        " --ext 2.5.29.19=30030101FFFF --ext 2.5.29.15=03020106FF --ext 2.5.29.14=040301020300 --out " + root);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = RunQz("x509 sign --ca " + root + " --ca-key " + k.ca + " --pubkey " + k.leafPub +
              " --subject CN=leaf.example --subject C=DE --digest=" + digest + " --out " + leaf);
    ASSERT_EQ(r.status, 0) << r.err;

    EXPECT_EQ(OpenSSLVerify("-auth_level 0 -CAfile '" + root + "'", root), root + ": OK\n");
    EXPECT_EQ(OpenSSLVerify("-auth_level 0 -CAfile '" + root + "'", leaf), leaf + ": OK\n");
    // The issued certificate carries its subject's key, and the CA's subject as its issuer.
    EXPECT_EQ(Shell("openssl x509 -in '" + leaf + "' -noout -pubkey"), ReadFile(k.leafPub));
    EXPECT_EQ(Shell("openssl x509 -in '" + leaf + "' -noout -issuer -subject -nameopt oneline"),
              "issuer=CN = QZ Test Root, O = QZ\nsubject=CN = leaf.example, C = DE\n");
    EXPECT_NE(Shell("openssl x509 -in '" + leaf + "' -noout -text").find(digest + "WithRSAEncryption"),
              std::string::npos);
    for (const std::string& cert : {root, leaf})
      EXPECT_EQ(Shell("openssl x509 -in '" + cert + "' -noout -ext authorityKeyIdentifier"),
                "X509v3 Authority Key Identifier: \n    01:02:03\n");

    r = RunQz("x509 verify " + root);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
    r = RunQz("x509 verify --ca " + root + " " + leaf);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
  }
}

TEST(CliX509, FieldsFollowTheOptions) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string der = Temp("fields.der");
  CliRun r =
      RunQz("x509 selfsign --key " + k.ca +
            " --subject emailAddress=a@example.org --subject 2.5.4.3=Explicit --subject OU=Unit --subject ST=Land"
            " --subject L=Town --not-before 250101000000Z --not-after=350101000000Z --serial 0000ff10"
            " --ext 1.2.3.4=0400 --der --out " +
            der);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 show " + der);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string names =
      "1.2.840.113549.1.9.1 (emailAddress)=a@example.org\n%s: 2.5.4.3 (commonName)=Explicit\n"
      "%s: 2.5.4.11 (organizationalUnitName)=Unit\n%s: 2.5.4.8 (stateOrProvinceName)=Land\n"
      "%s: 2.5.4.7 (localityName)=Town\n";
  for (const char* field : {"Issuer", "Subject"}) {
    std::string expected = std::string(field) + ": " + names;
    for (size_t at; (at = expected.find("%s")) != std::string::npos;) expected.replace(at, 2, field);
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  }
  EXPECT_NE(r.out.find("SerialNumber: 00FF10\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("NotValidBefore: 250101000000Z (2025-01-01T00:00:00Z)\n"
                       "NotValidAfter: 350101000000Z (2035-01-01T00:00:00Z)\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Extensions: 1.2.3.4=0400\n"), std::string::npos);
  EXPECT_NE(r.out.find("SignatureAlgorithm: 1.2.840.113549.1.1.11 (sha256WithRSAEncryption)\n"), std::string::npos);

  // February 29 of a leap year (2000 and 2048 under the two-digit years) is a day.
  const std::string leap = Temp("leap.pem");
  r = RunQz("x509 selfsign --key " + k.ca +
            " --subject CN=x --not-before 000229000000Z --not-after 480229235959Z --out " + leap);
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

// Serials are numbers written minimally, so that strict readers load them; 0001 and FFFF made
// certificates openssl refused, 80 a negative serial.
TEST(CliX509, SerialsAreMinimalPositiveIntegers) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const struct {
    const char* given;
    const char* stored;  // the INTEGER's content octets
    const char* openssl;
  } cases[] = {
      {"0001", "01", "01"},
      {"1", "01", "01"},
      {"FFFF", "00FFFF", "FFFF"},
      {"80", "0080", "80"},
      {"0x7f", "7F", "7F"},
      {"00000abc", "0ABC", "0ABC"},
      {"7F0102030405060708090A0B0C0D0E0F10111213", "7F0102030405060708090A0B0C0D0E0F10111213",
       "7F0102030405060708090A0B0C0D0E0F10111213"},
  };
  const std::string cert = Temp("serial.pem");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const std::string shown = SelfSignAndShow(std::string("--subject CN=s --serial ") + c.given, cert);
    EXPECT_NE(shown.find(std::string("SerialNumber: ") + c.stored + "\n"), std::string::npos) << shown;
    EXPECT_EQ(Shell("openssl x509 -in '" + cert + "' -noout -serial 2>&1"), std::string("serial=") + c.openssl + "\n");
    EXPECT_EQ(OpenSSLVerify("-CAfile '" + cert + "'", cert), cert + ": OK\n");
  }
}

// Times from 2050 on are GeneralizedTime (RFC 5280, 4.1.2.5), the years before as UTCTime
// whichever form they were given in.
TEST(CliX509, TimesFrom2050AreGeneralizedTime) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const struct {
    const char* validity;
    const char* before;  // the texts show prints
    const char* after;
    const char* types;  // the two time types openssl's parser names
  } cases[] = {
      {"--not-before 20300101000000Z --not-after 20491231235959Z", "300101000000Z", "491231235959Z", "UTCTIME UTCTIME"},
      {"--not-before 491231235959Z --not-after 20500101000000Z", "491231235959Z", "20500101000000Z",
       "UTCTIME GENERALIZEDTIME"},
      {"--not-before 19491231235959Z --not-after 99991231235959Z", "19491231235959Z", "99991231235959Z",
       "GENERALIZEDTIME GENERALIZEDTIME"},
      {"--not-before 20300101000000Z --not-after 20300101000000Z", "300101000000Z", "300101000000Z", "UTCTIME UTCTIME"},
  };
  const std::string cert = Temp("times.pem");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.validity);
    const std::string shown = SelfSignAndShow(std::string("--subject CN=t ") + c.validity, cert);
    EXPECT_NE(shown.find(std::string("NotValidBefore: ") + c.before + " ("), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string("NotValidAfter: ") + c.after + " ("), std::string::npos) << shown;
    const std::string parsed = Shell("openssl asn1parse -in '" + cert + "' 2>&1");
    std::string types;
    for (size_t at = 0; (at = parsed.find("prim: ", at)) != std::string::npos; ++at) {
      const std::string type = parsed.substr(at + 6, parsed.find_first_of(" :", at + 6) - at - 6);
      if (type.find("TIME") != std::string::npos) types += (types.empty() ? "" : " ") + type;
    }
    EXPECT_EQ(types, c.types) << parsed;
  }
  // --days 9000 reaches past 2049.
  CliRun r = RunQz("x509 selfsign --key " + k.ca + " --subject CN=t --days 9000 --out " + cert);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dates = Shell("openssl x509 -in '" + cert + "' -noout -enddate");
  ASSERT_EQ(dates.size(), 34u) << dates;
  EXPECT_GE(std::stoi(dates.substr(dates.size() - 9, 4)), 2050) << dates;
  EXPECT_EQ(OpenSSLVerify("-CAfile '" + cert + "'", cert), cert + ": OK\n");
}

// verify tells a certificate qz cannot check (exit 3) from an invalid one (exit 1), and checks
// what openssl makes as openssl does.
TEST(CliX509, VerifyAnswersForWhatOpenSSLMakes) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string dir = Temp("peer");
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  const std::string made = Shell(
      "cd '" + dir +
      "' && "
      "openssl req -x509 -new -key '" +
      k.ca +
      "' -subj /CN=root -days 10 -out root.pem && "
      "openssl req -new -key '" +
      k.leaf +
      "' -subj /CN=leaf -out leaf.csr && "
      "openssl x509 -req -in leaf.csr -CA root.pem -CAkey '" +
      k.ca +
      "' -days 5 -set_serial 7 -out leaf.pem && "
      "openssl x509 -req -in leaf.csr -CA root.pem -CAkey '" +
      k.ca +
      "' -days 5 -set_serial 8 -sha1 -out sha1.pem && "
      "openssl x509 -req -in leaf.csr -CA root.pem -CAkey '" +
      k.ca +
      "' -days 5 -set_serial 9 "
      // clang-format off
      "-sigopt rsa_padding_mode:pss -out pss.pem && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ec.key -subj /CN=ec -out ec.pem && "
      "openssl req -x509 -newkey ed25519 -nodes -keyout ed.key -subj /CN=ed -out ed.pem && "
      "openssl x509 -in root.pem -addtrust serverAuth -out trusted.pem && "
      // clang-format on
      "cat ec.key root.pem > bundle.pem && echo made 2>&1");
  ASSERT_EQ(made, "made\n");
  const struct {
    const char* args;
    int status;
    const char* says;  // the start of standard error
  } cases[] = {
      {"--ca root.pem leaf.pem", 0, ""},
      {"--ca root.pem sha1.pem", 0, ""},
      {"root.pem", 0, ""},
      {"trusted.pem", 0, ""},
      {"bundle.pem", 0, ""},
      {"--ca trusted.pem leaf.pem", 0, ""},
      {"--ca root.pem --at 2000-01-01T00:00:00Z leaf.pem", 1,
       "qz x509: 'leaf.pem' is not valid yet: its validity begins "},
      {"--ca root.pem --at 20991231000000Z leaf.pem", 1, "qz x509: 'leaf.pem' has expired: its validity ended "},
      {"--ca ec.pem leaf.pem", 1,
       "qz x509: 'leaf.pem' was not issued by CA 'ec.pem': its issuer (CN=root) is not the "
       "CA's subject (CN=ec)\n"},
      {"--ca root.pem pss.pem", 3,
       "qz x509: cannot check 'pss.pem': its signature algorithm 1.2.840.113549.1.1.10 "
       "(id-RSASSA-PSS) is not one qz implements"},
      {"ec.pem", 3, "qz x509: cannot check 'ec.pem': its signature algorithm 1.2.840.10045.4.3.2 (ecdsa-with-SHA256)"},
      {"ed.pem", 3, "qz x509: cannot check 'ed.pem': its signature algorithm 1.3.101.112 (id-Ed25519)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    int status = -1;
    const std::string err = Shell(
        "cd '" + dir + "' && '" + std::string(QZ_CLI_PATH) + "' x509 verify " + c.args + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
    if (c.status == 3) {
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
  }
  // The answer keeps to the user's words: no component or helper names.
  int status = -1;
  const std::string err =
      Shell("cd '" + dir + "' && '" + std::string(QZ_CLI_PATH) + "' x509 verify --ca root.pem ec.pem 2>&1 >/dev/null",
            &status);
  EXPECT_EQ(err.find("Helper"), std::string::npos) << err;
  EXPECT_EQ(err.find("'cert"), std::string::npos) << err;
  // The help tells a script the three answers.
  const CliRun help = RunQz("help x509");
  EXPECT_NE(help.out.find("exits 3 (\"cannot check\")"), std::string::npos) << help.out;
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The issuer name is the CA's subject as RFC 5280, 7.1 compares names: letter case and spaces
// do not count, other differences do. openssl agrees on each case.
TEST(CliX509, VerifyComparesNamesAsRFC5280Does) {
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string root = Temp("names-root.pem"), leaf = Temp("names-leaf.pem");
  CliRun r = RunQz("x509 selfsign --key " + k.ca + " --subject 'CN=QZ Name Root' --subject O=QZ --is-ca --out " + root);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 sign --ca " + root + " --ca-key " + k.ca + " --pubkey " + k.leafPub + " --subject CN=n --der --out " +
            leaf);
  ASSERT_EQ(r.status, 0) << r.err;

  // The leaf signed again by the CA's key under another spelling of the issuer.
  const TRSAKeyParts key = LoadRSAKey(k.ca);
  TQZ_RSACryptography signer(nullptr);
  AssignRSAKeyParts(signer, key);
  const std::string pub = RSAPublicKeyToDER(key);
  signer.SetPublicKeyBitValue(BytesToHexStr(pub.data(), static_cast<int32_t>(pub.size())));
  signer.GetSigningDigestMap().Insert(0, "2.16.840.1.101.3.4.2.1=1.2.840.113549.1.1.11");
  signer.SetSignatureAlgorithm("1.2.840.113549.1.1.11");
  TQZ_X509Certificate parent(nullptr);
  parent.SetCACryptoHelper(&signer);
  const struct {
    const char* cn;
    const char* o;
    bool same;
  } cases[] = {
      {"  qz   NAME root ", "qz", true}, {"QZ\tName Root", "QZ", true},  {"QZ Name Root", "QZ", true},
      {"QZ NameRoot", "QZ", false},      {"QZ Name Root", "QZ2", false},
  };
  const std::string respelled = Temp("names-respelled.der");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cn);
    TQZ_X509Certificate cert(nullptr);
    cert.SetDERCode(BytesToHexStr(ReadFile(leaf).data(), static_cast<int32_t>(ReadFile(leaf).size())));
    TStringList issuer;
    issuer.Add(std::string("2.5.4.3=") + c.cn);
    issuer.Add(std::string("2.5.4.10=") + c.o);
    cert.SetIssuer(issuer);
    cert.SetParentCertificate(&parent);
    cert.UpdateSignature();
    WriteFile(respelled, HexStrToStr(cert.GetDERCode()));
    r = RunQz("x509 verify --ca " + root + " " + respelled);
    EXPECT_EQ(r.status, c.same ? 0 : 1) << r.err;
    EXPECT_EQ(r.err.find("was not issued by") != std::string::npos, !c.same) << r.err;
    const std::string peer = OpenSSLVerify("-CAfile '" + root + "'", respelled);
    EXPECT_EQ(peer.find(": OK\n") != std::string::npos, c.same) << peer;
  }
}

TEST(CliX509, BinaryWithDelimiterTextIsDER) {
  // Binary DER is told from PEM by a delimiter line, not by the delimiter's text anywhere in it.
  QZ_NEED_OPENSSL();
  const Keys& k = TheKeys();
  ASSERT_TRUE(k.ok);
  const std::string der = Temp("delimiter.der");
  CliRun r = RunQz("x509 selfsign --key " + k.ca + " --subject 'CN=-----BEGIN CERTIFICATE-----' --der --out " + der);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunQz("x509 show " + der);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Subject: 2.5.4.3 (commonName)=-----BEGIN CERTIFICATE-----\n"), std::string::npos) << r.out;
  r = RunQz("x509 verify " + der);
  EXPECT_EQ(r.status, 0) << r.err;
}

// Certificates signed with the SHA-2 digests: OpenSSL verifies ours, we verify OpenSSL's.
TEST(CliX509, SHA2SelfSignedBothWaysWithOpenSSL) {
  QZ_NEED_OPENSSL();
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
