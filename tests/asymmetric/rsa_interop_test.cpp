// What the component path writes for other tools: certificates and key files that OpenSSL and
// Python's cryptography load, and verify, with INTEGERs in minimal DER.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "random/QZPrimes.h"
#include "support/Cli.h"
#include "support/OpenSSLTool.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

std::string Temp(const std::string& tag) { return test::CliTemp("qz_rsa_interop_", tag); }

// A self-signed CA certificate made through the component path, saved as PEM.
void MakeCertificate(int32_t smallPublicExp, const std::string& path) {
  TComponent form(nullptr);
  auto* primes = new TQZ_PrimeGenerator(&form);
  auto* key = new TQZ_RSACryptography(&form);
  key->SetName("Key");
  key->SetPrimeGenerator(primes);
  key->SetSmallPublicExp(smallPublicExp);
  key->GenerateKeys(128);
  key->SetSignatureAlgorithm("1.2.840.113549.1.1.11");  // sha256WithRSAEncryption
  auto* cert = new TQZ_X509Certificate(&form);
  cert->SetName("Cert");
  cert->SetCACryptoHelper(key);
  cert->SetSerialNumber("3A5F");
  cert->GetIssuer().Add("2.5.4.3=Interop CA");
  cert->SetNotValidBefore("260101000000Z");
  cert->SetNotValidAfter("361231235959Z");
  cert->GetExtensions().Add("2.5.29.19=30030101FFFF");  // basicConstraints cA, critical
  cert->UpdateSignature();
  cert->SaveToPEMFile(path);
}

bool PythonCryptography() {
  int status = -1;
  test::Shell("/usr/bin/python3 -c 'import cryptography' 2>/dev/null", &status);
  return status == 0;
}

TEST(RSAInterop, CertificatesWithExponent65537LoadAndVerifyInOpenSSL) {
  const std::string pem = Temp("cert.pem");
  MakeCertificate(65537, pem);
  int status = -1;
  const std::string text = test::Shell("openssl x509 -in '" + pem + "' -noout -text 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("BAD INTEGER"), std::string::npos) << text;
  EXPECT_NE(text.find("Exponent: 65537 (0x10001)"), std::string::npos) << text;
  EXPECT_NE(text.find("CA:TRUE"), std::string::npos) << text;
  const std::string verify = test::Shell("openssl verify -CAfile '" + pem + "' '" + pem + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << verify;
  EXPECT_NE(verify.find(": OK"), std::string::npos) << verify;
  std::remove(pem.c_str());
}

TEST(RSAInterop, CertificatesLoadAndVerifyInPythonCryptography) {
  if (!PythonCryptography()) GTEST_SKIP() << "python3-cryptography is not installed";
  const std::string pem = Temp("py.pem"), dflt = Temp("py-default.pem");
  MakeCertificate(65537, pem);
  MakeCertificate(0, dflt);
  int status = -1;
  const std::string script =
      // clang-format off
      "import sys\n"
      "from cryptography import x509\n"
      "from cryptography.hazmat.primitives.asymmetric import padding\n"
      "c = x509.load_pem_x509_certificate(open(sys.argv[1], 'rb').read())\n"
      "c.public_key().verify(c.signature, c.tbs_certificate_bytes, padding.PKCS1v15(), c.signature_hash_algorithm)\n"
      "print('verified', c.serial_number, c.public_key().public_numbers().e)\n"
      // clang-format on
      // The default's drawn exponent has the key's length: the certificate is valid DER all
      // the same (whether a key with e >= n is usable is another matter).
      "d = x509.load_pem_x509_certificate(open(sys.argv[2], 'rb').read())\n"
      "print('loaded', d.serial_number)\n";
  const std::string out = test::Shell(
      "/usr/bin/python3 -c \"$(cat <<'EOF'\n" + script + "EOF\n)\" '" + pem + "' '" + dflt + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("verified 14943 65537\nloaded 14943\n"), std::string::npos) << out;
  const std::string parse = test::Shell("openssl asn1parse -in '" + dflt + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << parse;
  EXPECT_EQ(parse.find("BAD INTEGER"), std::string::npos) << parse;
  std::remove(pem.c_str());
  std::remove(dflt.c_str());
}

TEST(RSAInterop, ExportedKeysAreMinimalDER) {
  TQZ_PrimeGenerator primes(nullptr);
  TQZ_RSACryptography rsa(nullptr);
  rsa.SetPrimeGenerator(&primes);
  rsa.SetSmallPublicExp(65537);
  rsa.GenerateKeys(64);
  // The texts keep their form; what leaves for other tools is minimal.
  EXPECT_EQ(rsa.GetKeyEHexStr(), "00010001");
  const std::string pub = Temp("pub.der"), priv = Temp("pair.pem");
  rsa.ExportPublicKey(pub);
  int status = -1;
  const std::string text =
      test::Shell("openssl rsa -RSAPublicKey_in -inform DER -in '" + pub + "' -noout -text 2>&1", &status);
  EXPECT_EQ(status, 0) << text;
  EXPECT_NE(text.find("Exponent: 65537"), std::string::npos) << text;
  // A key pair with its primes set (the texts from the component's own hex, whole 32-bit words)
  // passes OpenSSL's key check.
  TQZ_RSACryptography pair(nullptr);
  const TRSAKeyParts k = RSAGenerateKeyParts(1024, 65537, primes);
  pair.AssignPrimes("0000" + k.P, "00" + k.Q);
  pair.AssignPrivateKey("00" + k.N, "0000" + k.D);
  pair.AssignPublicKey("00" + k.N, "00" + k.E);
  pair.ExportKeyPairToPEM(priv);
  const std::string check = test::Shell("openssl rsa -in '" + priv + "' -check -noout 2>&1", &status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("RSA key ok"), std::string::npos) << check;
  // Leading zeros dropped, a sign octet added, an empty INTEGER written as 0.
  EXPECT_EQ(RSAMinimalKeyDER("3009020300008002020001"), "300702020080020101");
  EXPECT_EQ(RSAMinimalKeyDER("30080200020400010001"), "30080201000203010001");
  std::remove(pub.c_str());
  std::remove(priv.c_str());
}

}  // namespace
}  // namespace qz
