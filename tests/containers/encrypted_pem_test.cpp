// Traditional encrypted PEM through the library: every cipher round-trips, what OpenSSL's
// derivation gives for a known key, and the refusals (wrong password, damaged body, unknown
// cipher, bad headers) with their messages.
#include <gtest/gtest.h>

#include <string>

#include "containers/QZEncryptedPEM.h"
#include "support/ErrorOf.h"

namespace {

using qz::test::ErrorOf;

// A DER element of a few blocks, as a key is.
const std::string kDer = std::string("\x30\x27", 2) + std::string(39, '\x5A');

TEST(EncryptedPEM, EveryWritableCipherRoundTrips) {
  for (const std::string& cipher : qz::EncryptedPEMCiphers(true)) {
    SCOPED_TRACE(cipher);
    const std::string pem = qz::EncryptPEM("RSA PRIVATE KEY", kDer, cipher, "pass phrase");
    EXPECT_NE(pem.find("\nProc-Type: 4,ENCRYPTED\nDEK-Info: " + cipher + ","), std::string::npos);
    EXPECT_TRUE(qz::IsEncryptedPEM(pem));
    std::string label;
    EXPECT_EQ(qz::DecryptPEM(pem, "k.pem", "pass phrase", label), kDer);
    EXPECT_EQ(label, "RSA PRIVATE KEY");
    EXPECT_EQ(ErrorOf([&] { qz::DecryptPEM(pem, "k.pem", "pass phrasE", label); }),
              "'k.pem': bad password or damaged file");
  }
}

// The body is what `openssl enc -des-ede3-cbc -pass pass:x -md md5 -S 0001020304050607` gives
// for kDer (EVP_BytesToKey, one MD5 iteration, the IV's first eight bytes as salt): the
// derivation, the cipher and the padding as OpenSSL has them.
TEST(EncryptedPEM, MatchesOpenSSLForAKnownIV) {
  const std::string iv("\x00\x01\x02\x03\x04\x05\x06\x07", 8);
  const std::string pem =
      "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,0001020304050607\n\n"
      "aTFF6p1NP/yp6evO2wjzpcw+k5Kchagpox7+CXcNzIGLnuqpwx1WhZ1kDQp72L2r\n-----END RSA PRIVATE KEY-----\n";
  EXPECT_EQ(qz::EncryptPEMWithIV("RSA PRIVATE KEY", kDer, "des-ede3-cbc", "x", iv), pem);
  std::string label;
  EXPECT_EQ(qz::DecryptPEM(pem, "k", "x", label), kDer);
}

TEST(EncryptedPEM, RefusalsNameTheFault) {
  const std::string good = qz::EncryptPEMWithIV("RSA PRIVATE KEY", kDer, "AES-128-CBC", "x", std::string(16, '\1'));
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string body = good.substr(good.find("\n\n") + 2, 8);
  struct Case {
    const char* what;
    std::string text, message;
  } cases[] = {
      {"damaged body", with(body, body.substr(0, 7) + (body[7] == 'A' ? "B" : "A")),
       "'k': bad password or damaged file"},
      {"unknown cipher", with("AES-128-CBC", "CAMELLIA-128-CBC"),
       "'k': unsupported DEK-Info cipher 'CAMELLIA-128-CBC'; supported: DES-CBC, DES-EDE3-CBC, BF-CBC, RC2-CBC, "
       "RC2-64-CBC, RC2-40-CBC, IDEA-CBC, AES-128-CBC, AES-192-CBC, AES-256-CBC"},
      {"short IV", with(",0101", ","), "'k': the DEK-Info IV of AES-128-CBC must be 32 hex digits"},
      {"IV not hex", with(",0101", ",01G1"), "'k': the DEK-Info IV of AES-128-CBC must be 32 hex digits"},
      {"no DEK-Info", with("DEK-Info", "DEK-Inf"), "'k': the encrypted PEM block has no DEK-Info header"},
      {"not encrypted", with("4,ENCRYPTED", "4,MIC-ONLY"),
       "'k': the PEM block has no \"Proc-Type: 4,ENCRYPTED\" header"},
      {"no PEM", "just text\n", "'k': no PEM block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string label;
    EXPECT_EQ(ErrorOf([&] { qz::DecryptPEM(c.text, "k", "x", label); }), c.message);
  }
  EXPECT_EQ(ErrorOf([&] { qz::EncryptPEM("RSA PRIVATE KEY", kDer, "IDEA-CBC", "x"); }),
            "unsupported cipher 'IDEA-CBC' for an encrypted PEM key; supported: DES-CBC, DES-EDE3-CBC, BF-CBC, "
            "RC2-CBC, RC2-64-CBC, RC2-40-CBC, AES-128-CBC, AES-192-CBC, AES-256-CBC");
}

}  // namespace
