// The certificate component: defaults, setters, the exact to-be-signed layout, the positional
// parser over hand-made certificates (including hostile ones), references and persistence.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coding/QZUtils.h"
#include "framework/Persistence.h"
#include "framework/Streams.h"
#include "support/VectorFile.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;
using Lines = std::vector<std::string>;

// One DER element (X.690, 8.1) from an identifier octet and content bytes.
std::string Tlv(uint8_t id, const std::string& content) {
  std::string out(1, static_cast<char>(id));
  const size_t n = content.size();
  if (n < 128) {
    out += static_cast<char>(n);
  } else if (n < 256) {
    out += "\x81";
    out += static_cast<char>(n);
  } else {
    out += "\x82";
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  }
  return out + content;
}
std::string Seq(const std::string& c) { return Tlv(0x30, c); }
std::string Oid(const std::string& dotted) { return Tlv(0x06, FromHex(OIDStrToHexStr(dotted))); }
std::string Alg(const std::string& dotted) { return Seq(Oid(dotted) + Tlv(0x05, "")); }
std::string Atv(const std::string& type, uint8_t stringTag, const std::string& value) {
  return Seq(Oid(type) + Tlv(stringTag, value));
}

const std::string kMD5RSA = "1.2.840.113549.1.1.4";
const std::string kSHA1RSA = "1.2.840.113549.1.1.5";

// The parts of a certificate, each replaceable by a test.
struct Parts {
  std::string version = Tlv(0xA0, Tlv(0x02, "\x02"));
  std::string serial = Tlv(0x02, "\x01\x02");
  std::string signature = Alg(kMD5RSA);
  std::string issuer = Seq(Tlv(0x31, Atv("2.5.4.3", 0x13, "Root")));
  std::string validity = Seq(Tlv(0x17, "200101000000Z") + Tlv(0x18, "20491231235959Z"));
  std::string subject = Seq(Tlv(0x31, Atv("2.5.4.3", 0x0C, "Leaf") + Atv("2.5.4.10", 0x13, "Org")));
  std::string spki = Seq(Alg("1.2.840.113549.1.1.1") + Tlv(0x03, FromHex("003006020101020103")));
  std::string rest;  // unique identifiers and extensions
  std::string outerAlg = Alg(kMD5RSA);
  std::string signatureValue = Tlv(0x03, FromHex("00ABCD"));

  std::string Tbs() const { return Seq(version + serial + signature + issuer + validity + subject + spki + rest); }
  std::string Der() const { return Seq(Tbs() + outerAlg + signatureValue); }
};

std::string Extensions(const std::string& list) { return Tlv(0xA3, Seq(list)); }

TEST(X509Certificate, DefaultsAndClear) {
  TQZ_X509Certificate cert(nullptr);
  auto expectDefaults = [&](const std::string& title) {
    EXPECT_EQ(cert.GetVersion(), 3);
    EXPECT_EQ(cert.GetPublicKeyAlgorithm(), "1.2.840.113549.1.1.1");
    EXPECT_EQ(cert.GetSignature(), kMD5RSA);
    EXPECT_EQ(cert.GetSignatureAlgorithm(), kMD5RSA);
    EXPECT_EQ(cert.GetSerialNumber(), "");
    EXPECT_EQ(cert.GetPublicKeyBitValue(), "");
    EXPECT_EQ(cert.GetSignatureValue(), "");
    EXPECT_EQ(cert.GetNotValidBefore(), "");
    EXPECT_EQ(cert.GetNotValidAfter(), "");
    EXPECT_EQ(cert.GetIssuer().Count() + cert.GetSubject().Count() + cert.GetExtensions().Count(), 0);
    EXPECT_EQ(cert.GetPEMTitle(), title);
  };
  expectDefaults("CERTIFICATE");
  EXPECT_EQ(cert.GetAbout().GetProductName(), "X.509 Certificate");
  EXPECT_FALSE(cert.GetConsistent());

  const Parts p;
  cert.SetDERCode(ToHex(p.Der()));
  const std::string tbs = cert.GetTBSCode();
  const std::string code = cert.GetDERCode();
  cert.SetPEMTitle("OTHER");
  cert.Clear();
  expectDefaults("OTHER");  // the title is kept, as are the codes
  EXPECT_FALSE(cert.GetConsistent());
  EXPECT_EQ(cert.GetTBSCode(), tbs);
  // Rebuilt from the kept to-be-signed code and the emptied signature fields.
  EXPECT_EQ(cert.GetDERCode(), ToHex(Seq(FromHex(tbs) + Alg(kMD5RSA) + Tlv(0x03, std::string(1, '\0')))));
  EXPECT_NE(cert.GetDERCode(), code);
}

TEST(X509Certificate, SettersMarkInconsistentOnlyOnChange) {
  const Parts p;
  auto fresh = std::make_unique<TQZ_X509Certificate>(nullptr);
  TQZ_X509Certificate* c = fresh.get();
  c->SetDERCode(ToHex(p.Der()));
  ASSERT_TRUE(c->GetConsistent());
  const std::string code = c->GetDERCode();

  TStringList same;
  same.Assign(c->GetSubject());
  c->SetSubject(same);
  c->SetVersion(3);
  c->SetSerialNumber("0102");
  c->SetSignature(kMD5RSA);
  EXPECT_TRUE(c->GetConsistent());

  const std::vector<std::function<void()>> changes = {
      [&] { c->SetVersion(1); },
      [&] { c->SetSerialNumber("0103"); },
      [&] { c->SetPublicKeyAlgorithm("1.2.3"); },
      [&] { c->SetPublicKeyBitValue("00"); },
      [&] { c->SetSignature(kSHA1RSA); },
      [&] { c->SetNotValidBefore("x"); },
      [&] { c->SetNotValidAfter("y"); },
      [&] { c->SetSignatureAlgorithm(kSHA1RSA); },
      [&] { c->SetSignatureValue("00"); },
      [&] {
        TStringList l;
        l.Add("2.5.4.3=Other");
        c->SetSubject(l);
      },
      [&] {
        TStringList l;
        l.Add("2.5.4.3=Other");
        c->SetIssuer(l);
      },
      [&] {
        TStringList l;
        l.Add("2.5.29.19=300000");
        c->SetExtensions(l);
      },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    fresh = std::make_unique<TQZ_X509Certificate>(nullptr);
    c = fresh.get();
    c->SetDERCode(ToHex(p.Der()));
    ASSERT_TRUE(c->GetConsistent());
    changes[i]();
    EXPECT_FALSE(c->GetConsistent());
  }

  // Without signing again, a changed field does not reach the encoding.
  fresh = std::make_unique<TQZ_X509Certificate>(nullptr);
  c = fresh.get();
  c->SetDERCode(ToHex(p.Der()));
  TStringList other;
  other.Add("2.5.4.3=Changed");
  c->SetSubject(other);
  EXPECT_EQ(c->GetDERCode(), code);
}

TEST(X509Certificate, ToBeSignedLayout) {
  TQZ_X509Certificate cert(nullptr);
  cert.SetSerialNumber("FF");  // as given: no sign octet
  cert.GetIssuer().Add("2.5.4.3=Root");
  cert.SetNotValidBefore("200101000000Z");
  cert.SetNotValidAfter("300101000000Z");
  cert.GetSubject().Add("1.2.840.113549.1.9.1=a@b");
  cert.GetSubject().Add("2.5.4.10=x=y");  // the value is everything after the first "="
  cert.SetPublicKeyBitValue("0102");
  cert.BuildTBSCode();
  const std::string expected =
      Seq(Tlv(0xA0, Tlv(0x02, "\x02")) + Tlv(0x02, "\xFF") + Alg(kMD5RSA) +
          Seq(Tlv(0x31, Atv("2.5.4.3", 0x13, "Root"))) + Seq(Tlv(0x17, "200101000000Z") + Tlv(0x17, "300101000000Z")) +
          Seq(Tlv(0x31, Atv("1.2.840.113549.1.9.1", 0x16, "a@b")) + Tlv(0x31, Atv("2.5.4.10", 0x13, "x=y"))) +
          Seq(Alg("1.2.840.113549.1.1.1") + Tlv(0x03, FromHex("000102"))));
  EXPECT_EQ(cert.GetTBSCode(), ToHex(expected));
  EXPECT_FALSE(cert.GetConsistent());  // building the to-be-signed part leaves consistency alone

  // Version 1 writes A0 03 02 01 00; version 0 none; empty names are empty SEQUENCEs;
  // extensions with and without the BOOLEAN, its octet as given.
  cert.SetVersion(1);
  cert.BuildTBSCode();
  EXPECT_EQ(cert.GetTBSCode().find("A003020100"), 6u);
  cert.SetVersion(0);
  cert.GetIssuer().Clear();
  cert.GetSubject().Clear();
  cert.GetExtensions().Add("2.5.29.19=30030101FFFF");
  cert.GetExtensions().Add("2.5.29.15=0302010600");
  cert.GetExtensions().Add("1.2.3.4=01");
  cert.BuildTBSCode();
  const std::string expected0 =
      Seq(Tlv(0x02, "\xFF") + Alg(kMD5RSA) + Seq("") + Seq(Tlv(0x17, "200101000000Z") + Tlv(0x17, "300101000000Z")) +
          Seq("") + Seq(Alg("1.2.840.113549.1.1.1") + Tlv(0x03, FromHex("000102"))) +
          Extensions(Seq(Oid("2.5.29.19") + Tlv(0x01, "\xFF") + Tlv(0x04, FromHex("30030101FF"))) +
                     Seq(Oid("2.5.29.15") + Tlv(0x04, FromHex("03020106"))) +
                     Seq(Oid("1.2.3.4") + Tlv(0x01, "\x01") + Tlv(0x04, ""))));
  EXPECT_EQ(cert.GetTBSCode(), ToHex(expected0));

  // A flag that is not hex raises the conversion error and leaves the code as it was.
  cert.GetExtensions().Add("1.2.3.5=30ZZ");
  EXPECT_THROW(cert.BuildTBSCode(), EConvertError);
  EXPECT_EQ(cert.GetTBSCode(), ToHex(expected0));

  // The whole certificate: to-be-signed part, AlgorithmIdentifier, BIT STRING.
  cert.GetExtensions().Delete(3);
  cert.BuildTBSCode();
  cert.SetSignatureAlgorithm(kSHA1RSA);
  cert.SetSignatureValue("0A0B");
  EXPECT_EQ(cert.GetDERCode(), ToHex(Seq(expected0 + Alg(kSHA1RSA) + Tlv(0x03, FromHex("000A0B")))));
  // Reading it back raises the disparity, after every field was set.
  TQZ_X509Certificate back(nullptr);
  back.SetName("Back");
  try {
    back.SetDERCode(cert.GetDERCode());
    FAIL() << "no disparity error";
  } catch (const ErrorCipher& e) {
    EXPECT_STREQ(e.what(),
                 "Disparity in external (1.2.840.113549.1.1.5) and internal (1.2.840.113549.1.1.4) signing "
                 "algorithms of 'Back'");
  }
  EXPECT_EQ(back.GetVersion(), 0);
  EXPECT_EQ(back.GetSerialNumber(), "FF");
  EXPECT_EQ(back.GetIssuer().Count(), 0);
  EXPECT_EQ(Lines(back.GetExtensions().Lines()),
            (Lines{"2.5.29.19=30030101FFFF", "2.5.29.15=0302010600", "1.2.3.4=01"}));
  EXPECT_EQ(back.GetSignatureAlgorithm(), kSHA1RSA);
  EXPECT_EQ(back.GetSignatureValue(), "0A0B");
  EXPECT_EQ(back.GetTBSCode(), ToHex(expected0));
}

// A four-digit year cannot go into a UTCTime: such a text is written as the GeneralizedTime it
// is, any other text as the UTCTime it has always been.
TEST(X509Certificate, ValidityTimesKeepTheirForm) {
  struct Case {
    const char* text;
    int tag;
  } const cases[] = {
      {"491231235959Z", 0x17},  {"500101000000Z", 0x17},   {"20500101000000Z", 0x18}, {"19491231235959z", 0x18},
      {"2050010100000Z", 0x17}, {"205001010000A0Z", 0x17}, {"20500101000000", 0x17},  {"", 0x17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TQZ_X509Certificate cert(nullptr);
    cert.SetNotValidBefore("200101000000Z");
    cert.SetNotValidAfter(c.text);
    cert.BuildTBSCode();
    const std::string validity = Seq(Tlv(0x17, "200101000000Z") + Tlv(c.tag, c.text));
    EXPECT_NE(cert.GetTBSCode().find(ToHex(validity)), std::string::npos);
    TQZ_X509Certificate back(nullptr);
    cert.SetSignatureAlgorithm(cert.GetSignature());
    back.SetDERCode(cert.GetDERCode());
    EXPECT_EQ(back.GetNotValidAfter(), c.text);
  }
}

// A name value is a PrintableString while it can be one; text beyond that set is a UTF8String,
// the e-mail address an IA5String, and octets that are no UTF-8 text stay a PrintableString.
TEST(X509Certificate, NameValueStringTypes) {
  struct Case {
    const char* line;
    int tag;
  } const cases[] = {
      {"2.5.4.3=Root", 0x13},
      {"2.5.4.10=A (B), C+D-E./:=?'", 0x13},
      {"2.5.4.3=", 0x13},
      {"2.5.4.3=*.example.org", 0x0C},
      {"2.5.4.11=R&D_1", 0x0C},
      {"2.5.4.10=Soci\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91", 0x0C},
      {"1.2.840.113549.1.9.1=a@b", 0x16},
      {"1.2.840.113549.1.9.1=Soci\xC3\xA9t\xC3\xA9", 0x16},
      {"2.5.4.7=Ville \xE9t\xE9", 0x13},   // Latin-1
      {"2.5.4.7=\xC0\xAF", 0x13},          // overlong
      {"2.5.4.7=\xED\xA0\x80", 0x13},      // surrogate
      {"2.5.4.7=\xF4\x90\x80\x80", 0x13},  // past U+10FFFF
      {"2.5.4.7=\xE2\x82", 0x13},          // cut short
      {"2.5.4.7=tab\there", 0x13},         // control character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TQZ_X509Certificate cert(nullptr);
    cert.GetSubject().Add(c.line);
    cert.BuildTBSCode();
    const std::string line = c.line;
    const size_t eq = line.find('=');
    const std::string name = Seq(Tlv(0x31, Atv(line.substr(0, eq), static_cast<uint8_t>(c.tag), line.substr(eq + 1))));
    EXPECT_NE(cert.GetTBSCode().find(ToHex(Seq(Tlv(0x17, "") + Tlv(0x17, "")) + name)), std::string::npos)
        << cert.GetTBSCode();
  }
}

// The parameters of a parsed algorithm identifier are written again while its field names the
// same algorithm: an ECDSA signature has none, an EC key names its curve there. Another
// algorithm gets NULL parameters.
TEST(X509Certificate, ParsedAlgorithmParametersAreKept) {
  const std::string kECDSA = "1.2.840.10045.4.3.2", kECKey = "1.2.840.10045.2.1";
  Parts p;
  p.signature = p.outerAlg = Seq(Oid(kECDSA));
  p.spki = Seq(Seq(Oid(kECKey) + Oid("1.2.840.10045.3.1.7")) + Tlv(0x03, FromHex("0004ABCD")));
  TQZ_X509Certificate cert(nullptr);
  cert.SetDERCode(ToHex(p.Der()));
  EXPECT_EQ(cert.GetSignatureAlgorithm(), kECDSA);
  EXPECT_EQ(cert.GetPublicKeyAlgorithm(), kECKey);
  // Changing a field and reading the code without signing gives the same certificate.
  cert.GetSubject().Clear();
  cert.SetSubject(cert.GetIssuer());
  EXPECT_FALSE(cert.GetConsistent());
  EXPECT_EQ(cert.GetDERCode(), ToHex(p.Der()));
  // Built from the fields, with the subject changed back.
  Parts changed = p;
  changed.subject = p.issuer;
  cert.BuildTBSCode();
  EXPECT_EQ(cert.GetTBSCode(), ToHex(changed.Tbs()));

  // Another algorithm in a field gets NULL; the parsed one brings its parameters back.
  cert.SetPublicKeyAlgorithm("1.2.840.113549.1.1.1");
  cert.SetSignatureAlgorithm(kSHA1RSA);
  cert.BuildTBSCode();
  EXPECT_NE(cert.GetTBSCode().find(ToHex(Seq(Alg("1.2.840.113549.1.1.1") + Tlv(0x03, FromHex("0004ABCD"))))),
            std::string::npos);
  EXPECT_EQ(cert.GetDERCode(), ToHex(Seq(FromHex(cert.GetTBSCode()) + Alg(kSHA1RSA) + p.signatureValue)));
  cert.SetPublicKeyAlgorithm(kECKey);
  cert.BuildTBSCode();
  EXPECT_EQ(cert.GetTBSCode(), ToHex(changed.Tbs()));
  // Clear forgets them.
  cert.Clear();
  cert.SetSignature(kECDSA);
  cert.SetPublicKeyAlgorithm(kECKey);
  cert.BuildTBSCode();
  EXPECT_NE(cert.GetTBSCode().find(ToHex(Alg(kECDSA))), std::string::npos);
  EXPECT_NE(cert.GetTBSCode().find(ToHex(Alg(kECKey))), std::string::npos);
}

TEST(X509Certificate, ParsesByPosition) {
  Parts p;
  p.rest = Tlv(0x81, FromHex("00AA")) + Tlv(0x82, FromHex("00BB")) +  // unique identifiers
           Extensions(Seq(Oid("2.5.29.19") + Tlv(0x01, "\xFF") + Tlv(0x04, FromHex("3000"))) +
                      Seq(Oid("2.5.29.14") + Tlv(0x04, FromHex("0401AA"))) +
                      Seq(Oid("1.2.3") + Tlv(0x01, "") + Tlv(0x04, FromHex("05")))) +  // BOOLEAN without content
           Extensions(Seq(Oid("9.9.9") + Tlv(0x04, "")));                              // only the first [3] is read
  TQZ_X509Certificate cert(nullptr);
  cert.SetDERCode(ToHex(p.Der()));
  EXPECT_EQ(cert.GetVersion(), 3);
  EXPECT_EQ(cert.GetSerialNumber(), "0102");
  EXPECT_EQ(cert.GetSignature(), kMD5RSA);
  EXPECT_EQ(cert.GetIssuer().Lines(), (Lines{"2.5.4.3=Root"}));
  EXPECT_EQ(cert.GetNotValidBefore(), "200101000000Z");
  EXPECT_EQ(cert.GetNotValidAfter(), "20491231235959Z");                          // GeneralizedTime text unchanged
  EXPECT_EQ(cert.GetSubject().Lines(), (Lines{"2.5.4.3=Leaf", "2.5.4.10=Org"}));  // one RDN, two lines
  EXPECT_EQ(cert.GetPublicKeyAlgorithm(), "1.2.840.113549.1.1.1");
  EXPECT_EQ(cert.GetPublicKeyBitValue(), "3006020101020103");
  EXPECT_EQ(cert.GetExtensions().Lines(), (Lines{"2.5.29.19=3000FF", "2.5.29.14=0401AA00", "1.2.3=0500"}));
  EXPECT_EQ(cert.GetSignatureValue(), "ABCD");
  EXPECT_EQ(cert.GetTBSCode(), ToHex(p.Tbs()));
  EXPECT_EQ(cert.GetDERCode(), ToHex(p.Der()));

  // No version element: 0, and positions shift; a primitive A0 is no version element either.
  p.version = "";
  p.rest = "";
  cert.SetDERCode(ToHex(p.Der()));
  EXPECT_EQ(cert.GetVersion(), 0);
  EXPECT_EQ(cert.GetSerialNumber(), "0102");
  EXPECT_EQ(cert.GetExtensions().Count(), 0);
  // Names without children, whatever their tag, are empty.
  p.issuer = Seq("");
  p.subject = Tlv(0x05, "");
  cert.SetDERCode(ToHex(p.Der()));
  EXPECT_EQ(cert.GetIssuer().Count(), 0);
  EXPECT_EQ(cert.GetSubject().Count(), 0);
}

// Hostile input: every failure is the DER parser's or the child list's error, nothing is read
// outside the element, and the fields read before the failure keep their new values.
TEST(X509Certificate, HostileCertificates) {
  const Parts good;
  struct Case {
    const char* what;
    std::string der;
    bool listError;  // EListError, else EASN1Error
    std::function<void(const TQZ_X509Certificate&)> check;
  };
  auto tbsOnly = [&](const std::string& tbs) { return Seq(Seq(tbs) + good.outerAlg + good.signatureValue); };
  const std::string full = good.Der();
  std::vector<Case> cases = {
      {"empty SEQUENCE", Seq(""), true, nullptr},
      {"no outer algorithm", Seq(good.Tbs()), true,
       [](const TQZ_X509Certificate& c) { EXPECT_EQ(c.GetSubject().Count(), 2); }},
      {"serial only", tbsOnly(Tlv(0x02, "\x05")), true,
       [](const TQZ_X509Certificate& c) {
         EXPECT_EQ(c.GetVersion(), 0);
         EXPECT_EQ(c.GetSerialNumber(), "05");
       }},
      {"algorithm without children", tbsOnly(good.version + good.serial + Tlv(0x30, "")), true, nullptr},
      {"validity with one time",
       tbsOnly(good.version + good.serial + good.signature + good.issuer + Seq(Tlv(0x17, "200101000000Z"))), true,
       [](const TQZ_X509Certificate& c) { EXPECT_EQ(c.GetIssuer().Lines(), (Lines{"2.5.4.3=Root"})); }},
      {"attribute without value",
       tbsOnly(good.version + good.serial + good.signature + Seq(Tlv(0x31, Seq(Oid("2.5.4.3"))))), true, nullptr},
      {"extension with only an identifier",
       tbsOnly(good.version + good.serial + good.signature + good.issuer + good.validity + good.subject + good.spki +
               Extensions(Seq(Oid("2.5.29.19") + Tlv(0x04, "")) + Seq(Oid("2.5.29.15")))),
       true,
       [](const TQZ_X509Certificate& c) {
         EXPECT_EQ(c.GetPublicKeyBitValue(), "3006020101020103");
         EXPECT_EQ(c.GetExtensions().Lines(), (Lines{"2.5.29.19=00"}));
       }},
      {"extension BOOLEAN and nothing after",
       tbsOnly(good.version + good.serial + good.signature + good.issuer + good.validity + good.subject + good.spki +
               Extensions(Seq(Oid("2.5.29.19") + Tlv(0x01, "")))),
       true, nullptr},
      {"empty [3]",
       tbsOnly(good.version + good.serial + good.signature + good.issuer + good.validity + good.subject + good.spki +
               Tlv(0xA3, "")),
       true, nullptr},
      {"truncated by one octet", full.substr(0, full.size() - 1), false, nullptr},
      {"one octet too many", full + std::string(1, '\0'), false, nullptr},
      {"inner length past the end", Seq(Tlv(0x30, "").substr(0, 1) + "\x84\x7F\xFF\xFF\xFF"), false, nullptr},
      {"five length octets", std::string("\x30\x85\x00\x00\x00\x00\x01\x00", 8), false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TQZ_X509Certificate cert(nullptr);
    if (c.listError)
      EXPECT_THROW(cert.SetDERCode(ToHex(c.der)), EListError);
    else
      EXPECT_THROW(cert.SetDERCode(ToHex(c.der)), EASN1Error);
    EXPECT_EQ(cert.GetDERCode(), ToHex(c.der));  // the text stays stored
    if (c.check) c.check(cert);
  }
}

TEST(X509Certificate, ParentReferenceClearedOnRemoval) {
  TComponent form(nullptr);
  auto* cert = new TQZ_X509Certificate(&form);
  auto* parent = new TQZ_X509Certificate(nullptr);  // another owner: found through FreeNotification
  cert->SetParentCertificate(parent);
  EXPECT_EQ(cert->GetParentCertificate(), parent);
  delete parent;
  EXPECT_EQ(cert->GetParentCertificate(), nullptr);
}

// The fields whose initial values are no declared default are written at those values too.
TEST(X509Certificate, FormWritesTheFieldsWithoutADefaultAlways) {
  TQZ_X509Certificate cert(nullptr);
  cert.SetName("Cert");
  const std::string text = ComponentToText(cert);
  for (const char* line : {"  Version = 3\n", "  PublicKeyAlgorithm = '1.2.840.113549.1.1.1'\n",
                           "  Signature = '1.2.840.113549.1.1.4'\n", "  SignatureAlgorithm = '1.2.840.113549.1.1.4'\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST(X509Certificate, PersistsItsFields) {
  TComponent form(nullptr);
  auto* cert = new TQZ_X509Certificate(&form);
  cert->SetName("Cert1");
  auto* parent = new TQZ_X509Certificate(&form);
  parent->SetName("Root1");
  cert->SetParentCertificate(parent);
  const Parts p;
  cert->SetDERCode(ToHex(p.Der()));
  const std::string text = ComponentToText(form);
  TComponent loaded(nullptr);
  ReadComponentInto(text, loaded);
  auto* back = dynamic_cast<TQZ_X509Certificate*>(loaded.FindComponent("Cert1"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetParentCertificate(), loaded.FindComponent("Root1"));
  EXPECT_EQ(back->GetSerialNumber(), "0102");
  EXPECT_EQ(back->GetSubject().Lines(), cert->GetSubject().Lines());
  EXPECT_EQ(back->GetNotValidAfter(), "20491231235959Z");
  EXPECT_EQ(back->GetSignatureValue(), "ABCD");
}

}  // namespace
}  // namespace qz
