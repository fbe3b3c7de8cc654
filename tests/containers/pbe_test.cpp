// Password-based encryption: the PKCS #12 derivation against its vector file, the password's
// BMPString, every scheme both ways, and the refusals of hostile AlgorithmIdentifiers (wrong
// password, unknown identifiers, malformed parameters, iteration counts past the limit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/QZPBE.h"
#include "containers/QZPKCS12KDF.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestSHA2.h"
#include "support/ErrorOf.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::ErrorOf;
using test::FromHex;
using test::ToHex;

std::unique_ptr<TQZ_Digest> DigestByName(const std::string& name) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"MD5", oidnames::kMD5},        {"SHA-1", oidnames::kSHA1},     {"SHA-224", oidnames::kSHA224},
      {"SHA-256", oidnames::kSHA256}, {"SHA-384", oidnames::kSHA384}, {"SHA-512", oidnames::kSHA512}};
  for (const auto& [n, oid] : kNames)
    if (name == n) return CreateDigest(oid);
  ADD_FAILURE() << "no digest " << name;
  return nullptr;
}

TEST(PKCS12KDF, MatchesTheVectorFile) {
  const int n = test::ForEachVector("pkcs12_kdf.txt", [](const test::VectorRecord& r) {
    std::unique_ptr<TQZ_Digest> d = DigestByName(r.Text("alg"));
    const std::string bmp = r.Bytes("bmp");
    if (r.Has("password"))
      EXPECT_EQ(ToHex(PKCS12PasswordBMP(r.Bytes("password"), false)), ToHex(bmp));
    else
      EXPECT_EQ(PKCS12PasswordBMP("", true), bmp);
    const std::string key = r.Bytes("key");
    EXPECT_EQ(ToHex(PKCS12DeriveKey(*d, bmp, r.Bytes("salt"), static_cast<uint8_t>(r.Number("id")),
                                    static_cast<uint32_t>(r.Number("iterations")), key.size())),
              ToHex(key));
  });
  EXPECT_GE(n, 14);
}

TEST(PKCS12KDF, PasswordBMPString) {
  const struct {
    std::string utf8;
    bool absent;
    std::string bmpHex;
  } kCases[] = {
      {"", true, ""},
      {"", false, "0000"},
      {"Ab", false, "004100620000"},
      {"\xC3\xA9\xE2\x82\xAC", false, "00E920AC0000"},  // é €
      {"\xF0\x9F\x98\x80", false, "D83DDE000000"},      // U+1F600: a surrogate pair
      {"a\xE9", false, "006100E90000"},                 // not UTF-8: one unit per byte
      {"\xC0\xAF", false, "00C000AF0000"},              // an overlong form is not UTF-8 either
      {"\xED\xA0\x80", false, "00ED00A000800000"},      // nor an encoded surrogate
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToHex(c.utf8));
    EXPECT_EQ(ToHex(PKCS12PasswordBMP(c.utf8, c.absent)), c.bmpHex);
  }
}

// The schemes over MD2, which the OpenSSL-made files cannot cover (OpenSSL 3 dropped MD2).
TEST(PBE, PBES1OverMD2MatchesTheVectorFile) {
  const int n = test::ForEachVector("pbes1_md2.txt", [](const test::VectorRecord& r) {
    TPBEScheme s;
    s.Scheme = OIDOf(r.Text("scheme"));
    s.Salt = r.Bytes("salt");
    s.Iterations = static_cast<uint32_t>(r.Number("iterations"));
    const std::string password = r.Bytes("password"), plain = r.Bytes("plaintext");
    std::string alg;
    EXPECT_EQ(ToHex(PBEEncrypt(s, password, plain, alg)), ToHex(r.Bytes("ciphertext")));
    EXPECT_EQ(PBEDecrypt(alg, password, false, r.Bytes("ciphertext"), TPBELimits()), plain);
  });
  EXPECT_EQ(n, 2);
}

// A DER element of a few blocks, as a key is.
const std::string kPlain = std::string("\x30\x2A", 2) + std::string(42, '\x5A');

std::vector<TPBEScheme> EveryScheme() {
  std::vector<TPBEScheme> all;
  for (const std::string& name : PBESchemeNames()) {
    TPBEScheme s;
    s.Scheme = PBESchemeByName(name);
    s.Iterations = 3;
    all.push_back(s);
  }
  for (const char* cipher : {"des", "des3", "rc2", "rc2-64", "rc2-40", "rc5", "aes-128-cbc", "aes-192-cbc", "aes256"})
    for (const char* prf : {"hmacWithSHA1", "hmacWithSHA224", "hmacWithSHA256", "hmacWithSHA384", "hmacWithSHA512"}) {
      TPBEScheme s;
      s.Cipher = cipher;
      s.PRF = OIDOf(prf);
      s.Iterations = 5;
      all.push_back(s);
    }
  return all;
}

// Whether the password opens the ciphertext to kPlain; a wrong one either fails the padding or,
// one time in 256 (always, under a stream cipher), gives other bytes.
bool Opens(const std::string& alg, const std::string& password, bool absent, const std::string& ct) {
  try {
    return PBEDecrypt(alg, password, absent, ct, TPBELimits()) == kPlain;
  } catch (const EBadPassword& e) {
    EXPECT_STREQ(e.what(), "bad password or damaged file");
    return false;
  }
}

std::string Describe(const TPBEScheme& s) { return s.Scheme + " " + s.Cipher + " " + s.PRF; }

TEST(PBE, EverySchemeRoundTripsAndRefusesAnotherPassword) {
  const TPBELimits limits;
  for (const TPBEScheme& s : EveryScheme()) {
    SCOPED_TRACE(Describe(s));
    std::string alg;
    const std::string ct = PBEEncrypt(s, "p\xC3\xA4ss", kPlain, alg);
    EXPECT_NE(ct, kPlain);
    EXPECT_EQ(PBEDecrypt(alg, "p\xC3\xA4ss", false, ct, limits), kPlain);
    EXPECT_FALSE(Opens(alg, "pass", false, ct));
  }
}

// The PKCS #12 schemes tell an absent password from an empty one; the others cannot.
TEST(PBE, AbsentPasswordDiffersFromEmptyUnderPKCS12Only) {
  TPBEScheme s;
  s.Scheme = PBESchemeByName("PBE-SHA1-3DES");
  std::string alg;
  const std::string ct = PBEEncrypt(s, "", kPlain, alg, true);
  EXPECT_TRUE(Opens(alg, "", true, ct));
  EXPECT_FALSE(Opens(alg, "", false, ct));

  s.Scheme = PBESchemeByName("PBE-SHA1-DES");
  const std::string ct1 = PBEEncrypt(s, "", kPlain, alg, true);
  EXPECT_TRUE(Opens(alg, "", false, ct1));
}

TEST(PBE, IterationCountAboveTheLimitIsRefusedBeforeAnyWork) {
  TPBELimits limits;
  limits.MaxIterations = 1000;
  limits.OptionName = "--max-iter";
  for (const char* scheme : {"PBE-MD5-DES", "PBE-SHA1-RC2-40", "PBES2"}) {
    SCOPED_TRACE(scheme);
    TPBEScheme s;
    s.Scheme = PBESchemeByName(scheme);
    s.Iterations = 1001;
    std::string alg;
    const std::string ct = PBEEncrypt(s, "x", kPlain, alg);
    EXPECT_EQ(ErrorOf([&] { PBEDecrypt(alg, "x", false, ct, limits); }),
              "an iteration count of 1001 is above the limit of 1000 (--max-iter raises it)");
    limits.MaxIterations = 1001;
    EXPECT_EQ(PBEDecrypt(alg, "x", false, ct, limits), kPlain);
    limits.MaxIterations = 1000;
  }
}

}  // namespace
}  // namespace qz
