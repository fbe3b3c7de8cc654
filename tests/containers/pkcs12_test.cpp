// PKCS #12 through the library: what it writes reads back under every option, files OpenSSL
// makes are read (default, legacy, without MAC, with a chain, an empty password) and files qz
// makes are read by OpenSSL, the MAC is checked before anything is decrypted, and hostile files
// (wrong password, damaged MAC, truncations, huge iteration counts, odd bags, BER) are refused or
// read as they should.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "coding/QZPEM.h"
#include "containers/QZPKCS12.h"
#include "core/QZOIDNames.h"
#include "der/QZDER.h"
#include "support/Cli.h"
#include "support/ErrorOf.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::TPKCS12;
using qz::TPKCS12Bag;
using qz::TPKCS12BagKind;
using qz::TPKCS12WriteOptions;
using qz::test::ErrorOf;
using qz::test::ReadFile;
using qz::test::Shell;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_pkcs12_", tag); }

// DER built by hand for the structures the writer does not make.
std::string Len(size_t n) {
  if (n < 0x80) return std::string(1, static_cast<char>(n));
  std::string b;
  for (; n; n >>= 8) b.insert(b.begin(), static_cast<char>(n));
  return static_cast<char>(0x80 | b.size()) + b;
}
std::string TLV(int tag, const std::string& c) { return static_cast<char>(tag) + Len(c.size()) + c; }
std::string Seq(const std::string& c) { return TLV(0x30, c); }
std::string Oct(const std::string& c) { return TLV(0x04, c); }
std::string Ctx0(const std::string& c) { return TLV(0xA0, c); }
std::string OID(const char* name) {
  qz::TDERNode n;
  n.SetOIDVal(qz::OIDOf(name));
  return n.GetDERBytes();
}
// An unencrypted PFX without MAC around SafeContents.
std::string PlainPFX(const std::string& bagsDER) {
  const std::string authSafe = Seq(Seq(OID("data") + Ctx0(Oct(Seq(bagsDER)))));
  return Seq(TLV(2, "\x03") + Seq(OID("data") + Ctx0(Oct(authSafe))));
}

// A key and a certificate that are only bytes to the container.
const std::string kKey =
    Seq(TLV(2, std::string(1, '\0')) + Seq(OID("rsaEncryption") + TLV(5, "")) + Oct(std::string(300, 'k')));
const std::string kCert = Seq(Oct(std::string(500, 'c')));
const std::string kChain = Seq(Oct(std::string(400, 'a')));

std::vector<TPKCS12Bag> KeyAndCerts(const std::string& name) {
  std::vector<TPKCS12Bag> bags(3);
  bags[0].Kind = TPKCS12BagKind::ShroudedKey;
  bags[0].Value = kKey;
  bags[1].Kind = bags[2].Kind = TPKCS12BagKind::Certificate;
  bags[1].Value = kCert;
  bags[2].Value = kChain;
  for (int i : {0, 1}) {
    bags[i].HasLocalKeyID = true;
    bags[i].LocalKeyID = qz::PKCS12LocalKeyID(kCert);
    bags[i].HasFriendlyName = !name.empty();
    bags[i].FriendlyName = name;
  }
  return bags;
}

const TPKCS12Bag* Find(const TPKCS12& p12, TPKCS12BagKind kind, const std::string& value) {
  for (const TPKCS12Bag& b : p12.Bags)
    if ((b.Kind == kind || (kind == TPKCS12BagKind::Key && b.Kind == TPKCS12BagKind::ShroudedKey)) && b.Value == value)
      return &b;
  return nullptr;
}

TEST(PKCS12, WhatItWritesReadsBack) {
  struct Case {
    const char* what;
    TPKCS12WriteOptions options;
    std::string password, name, macDigest;
  };
  TPKCS12WriteOptions legacy, clear, noMac, sha512;
  legacy.Legacy = true;
  clear.Encrypt = false;
  noMac.Mac = false;
  sha512.MacDigest = qz::OIDOf("sha512");
  sha512.Iterations = sha512.MacIterations = 1;
  const Case cases[] = {
      {"default", {}, "pass word", "my name", qz::OIDOf("sha256")},
      {"legacy", legacy, "p", "", qz::OIDOf("sha1")},
      {"in the clear", clear, "p", "n", qz::OIDOf("sha256")},
      {"without MAC", noMac, "p", "n", ""},
      {"SHA-512, one iteration", sha512, "p", "n", qz::OIDOf("sha512")},
      {"empty password, non-ASCII name", {}, "", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\x91", qz::OIDOf("sha256")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string der = qz::WritePKCS12(KeyAndCerts(c.name), c.password, c.options);
    const TPKCS12 p12 = qz::ReadPKCS12(der, "f.p12", c.password);
    EXPECT_EQ(p12.HasMac, c.options.Mac);
    EXPECT_EQ(p12.MacDigest, c.macDigest);
    if (c.options.Mac) {
      EXPECT_EQ(p12.MacIterations, c.options.MacIterations);
    }
    ASSERT_EQ(p12.Bags.size(), 3u);
    // Certificates first, in their own safe, then the key: as OpenSSL orders them.
    ASSERT_EQ(p12.Safes.size(), 2u);
    EXPECT_EQ(p12.Safes[0].Kind, c.options.Encrypt ? qz::TPKCS12Safe::Encrypted : qz::TPKCS12Safe::Data);
    EXPECT_EQ(p12.Safes[1].Kind, qz::TPKCS12Safe::Data);
    const TPKCS12Bag* key = Find(p12, TPKCS12BagKind::Key, kKey);
    const TPKCS12Bag* cert = Find(p12, TPKCS12BagKind::Certificate, kCert);
    const TPKCS12Bag* chain = Find(p12, TPKCS12BagKind::Certificate, kChain);
    ASSERT_TRUE(key && cert && chain);
    EXPECT_EQ(key->Kind, c.options.Encrypt ? TPKCS12BagKind::ShroudedKey : TPKCS12BagKind::Key);
    EXPECT_EQ(key->Safe, 1u);
    EXPECT_EQ(cert->ValueType, qz::OIDOf("x509Certificate"));
    for (const TPKCS12Bag* b : {key, cert}) {
      EXPECT_EQ(b->HasFriendlyName, !c.name.empty());
      EXPECT_EQ(b->FriendlyName, c.name);
      EXPECT_TRUE(b->HasLocalKeyID);
      EXPECT_EQ(b->LocalKeyID, qz::PKCS12LocalKeyID(kCert));
    }
    EXPECT_FALSE(chain->HasFriendlyName || chain->HasLocalKeyID);
    if (c.options.Mac || c.options.Encrypt) {
      EXPECT_EQ(ErrorOf([&] { qz::ReadPKCS12(der, "f.p12", c.password + "x"); }),
                "'f.p12': bad password or damaged file");
    }
  }
}

// The MAC covers the authenticated safe: any byte changed in it or in the MAC value is refused
// as a bad password, before the safes are decrypted or parsed (an unparsable change included).
TEST(PKCS12, DamageIsABadPasswordOrDamagedFile) {
  const std::string der = qz::WritePKCS12(KeyAndCerts("n"), "pw");
  const size_t macValue = der.size() - 4 - 10 - 32;  // the SHA-256 MAC, before salt and count
  for (size_t at : {size_t{40}, der.size() / 2, der.size() - 300, macValue, macValue + 31}) {
    SCOPED_TRACE(at);
    std::string bad = der;
    bad[at] ^= 0x01;
    EXPECT_EQ(ErrorOf([&] { qz::ReadPKCS12(bad, "f.p12", "pw"); }), "'f.p12': bad password or damaged file");
  }
}

// Without a MAC only the decryption can tell a wrong password, and the padding passes one time
// in 256: what it then gives is noise, and that too is a bad password, not a malformed file.
TEST(PKCS12, WrongPasswordsWithoutMacAreBadPasswords) {
  TPKCS12WriteOptions noMac;
  noMac.Mac = false;
  noMac.Iterations = 1;
  const std::string der = qz::WritePKCS12(KeyAndCerts("n"), "pw", noMac);
  for (int i = 0; i < 1000; ++i) {
    const std::string message = ErrorOf([&] { qz::ReadPKCS12(der, "f", "wrong" + std::to_string(i)); });
    ASSERT_EQ(message, "'f': bad password or damaged file") << i;
  }
}

TEST(PKCS12, TruncationsAreRefusedCleanly) {
  const std::string der = qz::WritePKCS12(KeyAndCerts("n"), "pw");
  for (size_t n = 0; n < der.size(); ++n) {
    const std::string cut = der.substr(0, n);
    EXPECT_THROW(qz::ReadPKCS12(cut, "f", "pw"), qz::ErrorCipher) << n;
  }
}

// A count past the limit is refused before any derivation: 10 million would take a minute.
TEST(PKCS12, IterationCountsPastTheLimitAreRefusedFast) {
  qz::TDERNode pfx;
  const std::string der = qz::WritePKCS12(KeyAndCerts("n"), "pw");
  pfx.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
  pfx.GetChild(2)->GetChild(2)->SetSmallVal(10'000'000);
  const std::string macHuge = pfx.GetDERBytes();

  // The PBES2 count of the certificates' safe, in a file without MAC.
  TPKCS12WriteOptions noMac;
  noMac.Mac = false;
  const std::string plain = qz::WritePKCS12(KeyAndCerts("n"), "pw", noMac);
  pfx.LoadFromBuffer(plain.data(), static_cast<int32_t>(plain.size()));
  qz::TDERNode* octets = pfx.GetChild(1)->GetChild(1)->GetChild(0);
  qz::TDERNode safes;
  safes.LoadFromBuffer(octets->GetData(), octets->GetDataSize());
  // ContentInfo > [0] > EncryptedData > EncryptedContentInfo > AlgorithmIdentifier > PBES2-params
  // > keyDerivationFunc > PBKDF2-params > iterationCount
  safes.GetChild(0)
      ->GetChild(1)
      ->GetChild(0)
      ->GetChild(1)
      ->GetChild(1)
      ->GetChild(1)
      ->GetChild(0)
      ->GetChild(1)
      ->GetChild(1)
      ->SetSmallVal(10'000'000);
  const std::string safesDER = safes.GetDERBytes();
  octets->SetData(safesDER.data(), static_cast<int32_t>(safesDER.size()));
  const std::string pbeHuge = pfx.GetDERBytes();

  qz::TPBELimits limits;
  limits.OptionName = "--max-iter";
  for (const std::string* file : {&macHuge, &pbeHuge}) {
    const auto start = std::chrono::steady_clock::now();
    const std::string message = ErrorOf([&] { qz::ReadPKCS12(*file, "f", "pw", limits); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const char* part : {"10000000", "2000000", "--max-iter"})
      EXPECT_NE(message.find(part), std::string::npos) << message;
  }
  // Raised, the limit lets a file through: the count is what was refused, not the file.
  qz::TPBELimits raised;
  raised.MaxIterations = 4096;
  EXPECT_EQ(ErrorOf([&] { qz::ReadPKCS12(der, "f", "pw", raised); }), "(no error)");
  raised.MaxIterations = 2047;
  EXPECT_NE(ErrorOf([&] { qz::ReadPKCS12(der, "f", "pw", raised); }).find("2048"), std::string::npos);
}

TEST(PKCS12, OddBagsNestedSafesAndBERAreRead) {
  const std::string friendly = Seq(OID("friendlyName") + TLV(0x31, TLV(0x1E, std::string("\0A\xD8\x3D\xDD\x11", 6))));
  const std::string otherAttr = Seq(TLV(6, "\x2A\x03") + TLV(0x31, TLV(2, "\x05")));
  const std::string certBag =
      Seq(OID("certBag") + Ctx0(Seq(OID("x509Certificate") + Ctx0(Oct(kCert)))) + TLV(0x31, friendly + otherAttr));
  const std::string keyBag = Seq(OID("keyBag") + Ctx0(kKey));
  const std::string secretBag = Seq(OID("secretBag") + Ctx0(Seq(TLV(6, "\x2A\x04") + Ctx0(Oct("s3cret")))));
  const std::string crlBag = Seq(OID("crlBag") + Ctx0(Seq(OID("x509Crl") + Ctx0(Oct("crl")))));
  const std::string unknownBag = Seq(TLV(6, "\x2A\x05") + Ctx0(TLV(5, "")));
  const std::string nested = Seq(OID("safeContentsBag") + Ctx0(Seq(keyBag + crlBag)));
  const std::string der = PlainPFX(certBag + nested + secretBag + unknownBag);

  // The same with BER: the PFX and the authenticated safe of indefinite length, the outer
  // OCTET STRING in pieces.
  const std::string authSafe = Seq(Seq(OID("data") + Ctx0(Oct(Seq(certBag + nested + secretBag + unknownBag)))));
  const std::string pieces = TLV(0x24, Oct(authSafe.substr(0, 7)) + Oct(authSafe.substr(7)));
  const std::string ber = std::string("\x30\x80", 2) + TLV(2, "\x03") + std::string("\x30\x80", 2) + OID("data") +
                          std::string("\xA0\x80", 2) + pieces + std::string(6, '\0');

  for (const std::string* file : {&der, &ber}) {
    const TPKCS12 p12 = qz::ReadPKCS12(*file, "f", "");
    EXPECT_FALSE(p12.HasMac);
    ASSERT_EQ(p12.Bags.size(), 5u);
    EXPECT_EQ(p12.Bags[0].Kind, TPKCS12BagKind::Certificate);
    EXPECT_EQ(p12.Bags[0].Value, kCert);
    EXPECT_EQ(p12.Bags[0].FriendlyName, "A\xF0\x9F\x94\x91");  // U+1F511 from its surrogate pair
    ASSERT_EQ(p12.Bags[0].OtherAttributes.size(), 1u);
    EXPECT_EQ(p12.Bags[0].OtherAttributes[0].OID, "1.2.3");
    EXPECT_EQ(p12.Bags[1].Kind, TPKCS12BagKind::Key);
    EXPECT_EQ(p12.Bags[1].Value, kKey);
    EXPECT_EQ(p12.Bags[2].Kind, TPKCS12BagKind::CRL);
    EXPECT_EQ(p12.Bags[2].Value, "crl");
    EXPECT_EQ(p12.Bags[3].Kind, TPKCS12BagKind::Secret);
    EXPECT_EQ(p12.Bags[3].ValueType, "1.2.4");
    EXPECT_EQ(p12.Bags[3].Value, Oct("s3cret"));
    EXPECT_EQ(p12.Bags[4].Kind, TPKCS12BagKind::Other);
    EXPECT_EQ(p12.Bags[4].ValueType, "1.2.5");
  }
}

TEST(PKCS12, RefusalsNameWhatWasFound) {
  const std::string authSafe = Seq(Seq(OID("data") + Ctx0(Oct(Seq("")))));
  const std::string plainMacless = Seq(TLV(2, "\x03") + Seq(OID("data") + Ctx0(Oct(authSafe))));
  auto withMac = [&](const std::string& algorithm) {
    return Seq(TLV(2, "\x03") + Seq(OID("data") + Ctx0(Oct(authSafe))) +
               Seq(Seq(Seq(algorithm) + Oct(std::string(20, 'm'))) + Oct("saltsalt") + TLV(2, "\x01")));
  };
  struct Case {
    const char* what;
    std::string der, message;
  } cases[] = {
      {"signedData", Seq(TLV(2, "\x03") + Seq(OID("signedData") + Ctx0(Seq("")))),
       "'f': the file is in public-key integrity mode (signedData); qz reads files protected by a password MAC (data) "
       "only"},
      {"version 2", Seq(TLV(2, "\x02") + Seq(OID("data") + Ctx0(Oct(authSafe)))),
       "'f': not a valid PKCS #12 file: version 2; PKCS #12 files are version 3"},
      {"PBMAC1", withMac(OID("id-PBMAC1") + Seq("")),
       "'f': the MAC is PBMAC1 (RFC 9579), which qz does not support; supported: HMAC with SHA-1, SHA-224, SHA-256, "
       "SHA-384 or SHA-512"},
      {"MD5 MAC", withMac(OID("md5") + TLV(5, "")),
       "'f': unsupported MAC digest 1.2.840.113549.2.5 (md5); supported: SHA-1, SHA-224, SHA-256, SHA-384, SHA-512"},
      {"a certificate", Seq(Seq("") + Seq("")), "'f': not a valid PKCS #12 file: expected the version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf([&] { qz::ReadPKCS12(c.der, "f", "pw"); }), c.message);
  }
  // Bytes after the PFX are ignored, as OpenSSL ignores them.
  EXPECT_EQ(qz::ReadPKCS12(plainMacless + "x", "f", "pw").Bags.size(), 0u);
}

// ---------------------------------------------------------------------------------------------
// OpenSSL both ways

struct OpenSSLFiles {
  std::string key = Temp("key.pem"), cert = Temp("cert.pem"), ca = Temp("ca.pem"), caKey = Temp("ca.key");
  std::string keyDER, certDER, caDER;
  bool legacy = false;  // the legacy provider is there (RC2-40)
  OpenSSLFiles() {
    int status = -1;
    Shell("openssl req -x509 -newkey rsa:1024 -nodes -keyout '" + caKey + "' -out '" + ca +
              "' -subj /CN=CA -days 2 2>/dev/null && openssl req -x509 -newkey rsa:1024 -nodes -keyout '" + key +
              "' -out '" + cert + "' -subj '/CN=Leaf/O=QZ' -days 2 2>/dev/null",
          &status);
    EXPECT_EQ(status, 0);
    keyDER = Shell("openssl pkcs8 -topk8 -nocrypt -in '" + key + "' -outform DER");
    certDER = Shell("openssl x509 -in '" + cert + "' -outform DER");
    caDER = Shell("openssl x509 -in '" + ca + "' -outform DER");
    Shell("openssl list -providers -provider legacy 2>/dev/null | grep -q legacy", &status);
    legacy = status == 0;
  }
};
const OpenSSLFiles& F() {
  static OpenSSLFiles f;
  return f;
}

TEST(PKCS12, ReadsWhatOpenSSLMakes) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  struct Case {
    const char* what;
    std::string options, password;
    bool mac, needsLegacy;
    std::string macDigest;
  } cases[] = {
      {"default", "", "pw", true, false, qz::OIDOf("sha256")},
      {"legacy", "-legacy", "pw", true, true, qz::OIDOf("sha1")},
      {"without MAC", "-nomac", "pw", false, false, ""},
      {"empty password", "", "", true, false, qz::OIDOf("sha256")},
      {"3DES and SHA-512, iteration 1", "-keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg sha512 -iter 1", "x",
       true, false, qz::OIDOf("sha512")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsLegacy && !F().legacy) {
      std::cout << "[  SKIPPED ] " << c.what << ": OpenSSL's legacy provider is missing\n";
      continue;
    }
    const std::string file = Temp("openssl.p12");
    int status = -1;
    Shell("openssl pkcs12 -export " + c.options + " -inkey '" + F().key + "' -in '" + F().cert + "' -certfile '" +
              F().ca + "' -name 'the name' -passout 'pass:" + c.password + "' -out '" + file + "'",
          &status);
    ASSERT_EQ(status, 0);
    const TPKCS12 p12 = qz::ReadPKCS12(ReadFile(file), file, c.password);
    EXPECT_EQ(p12.HasMac, c.mac);
    EXPECT_EQ(p12.MacDigest, c.macDigest);
    const TPKCS12Bag* key = Find(p12, TPKCS12BagKind::Key, F().keyDER);
    const TPKCS12Bag* cert = Find(p12, TPKCS12BagKind::Certificate, F().certDER);
    const TPKCS12Bag* ca = Find(p12, TPKCS12BagKind::Certificate, F().caDER);
    ASSERT_TRUE(key && cert && ca);
    EXPECT_EQ(key->Kind, TPKCS12BagKind::ShroudedKey);
    EXPECT_EQ(key->FriendlyName, "the name");
    EXPECT_EQ(cert->FriendlyName, "the name");
    EXPECT_EQ(key->LocalKeyID, qz::PKCS12LocalKeyID(F().certDER));  // what qz gives the pair too
    EXPECT_EQ(cert->LocalKeyID, key->LocalKeyID);
    EXPECT_FALSE(ca->HasLocalKeyID);
  }
}

TEST(PKCS12, OpenSSLReadsWhatQzWrites) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "default");
    if (legacy && !F().legacy) GTEST_SKIP() << "legacy: OpenSSL's legacy provider is missing";
    std::vector<TPKCS12Bag> bags(3);
    bags[0].Kind = TPKCS12BagKind::Key;
    bags[0].Value = F().keyDER;
    bags[1].Kind = bags[2].Kind = TPKCS12BagKind::Certificate;
    bags[1].Value = F().certDER;
    bags[2].Value = F().caDER;
    for (int i : {0, 1}) {
      bags[i].HasFriendlyName = bags[i].HasLocalKeyID = true;
      bags[i].FriendlyName = "qz name";
      bags[i].LocalKeyID = qz::PKCS12LocalKeyID(F().certDER);
    }
    TPKCS12WriteOptions options;
    options.Legacy = legacy;
    const std::string file = Temp("qz.p12");
    WriteFile(file, qz::WritePKCS12(bags, "pass word", options));
    int status = -1;
    const std::string info = Shell("openssl pkcs12 " + std::string(legacy ? "-legacy " : "") + "-info -noenc -in '" +
                                       file + "' -passin 'pass:pass word' 2>&1",
                                   &status);
    ASSERT_EQ(status, 0) << info;
    const std::vector<std::string> expected =
        legacy ? std::vector<std::string>{"MAC: sha1, Iteration 2048", "MAC length: 20, salt length: 8",
                                          "PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC, Iteration 2048",
                                          "Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048"}
               : std::vector<std::string>{
                     "MAC: sha256, Iteration 2048", "MAC length: 32, salt length: 8",
                     "PKCS7 Encrypted data: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256",
                     "Shrouded Keybag: PBES2, PBKDF2, AES-256-CBC, Iteration 2048, PRF hmacWithSHA256"};
    for (const std::string& line : expected)
      EXPECT_NE(info.find(line + "\n"), std::string::npos) << line << "\n" << info;
    EXPECT_NE(info.find("friendlyName: qz name\n"), std::string::npos) << info;
    EXPECT_NE(info.find(qz::PEMEncode("CERTIFICATE", F().certDER)), std::string::npos);
    EXPECT_NE(info.find(qz::PEMEncode("CERTIFICATE", F().caDER)), std::string::npos);
    EXPECT_NE(info.find(qz::PEMEncode("PRIVATE KEY", F().keyDER)), std::string::npos);
  }
}

}  // namespace
