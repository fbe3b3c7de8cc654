// Verification over the to-be-signed bytes as they were received: an encoding the library would
// write otherwise (a length in the long form where the short one fits) is what the signature
// covers, so a certificate altered that way fails and one signed that way verifies.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "coding/QZUtils.h"
#include "core/QZComponent.h"
#include "der/QZDERCursor.h"
#include "support/ErrorOf.h"
#include "support/X509Peer.h"
#include "x509/QZX509.h"

namespace qz {
namespace {

std::string Hex(const std::string& b) { return BytesToHexStr(b.data(), static_cast<int32_t>(b.size())); }

std::string Header(uint8_t id, size_t length) {
  std::string h(1, static_cast<char>(id));
  if (length < 0x80) return h + static_cast<char>(length);
  std::string octets;
  for (size_t l = length; l != 0; l >>= 8) octets.insert(octets.begin(), static_cast<char>(l & 0xFF));
  return h + static_cast<char>(0x80 | octets.size()) + octets;
}

struct Element {
  TDERHeader h;
  std::string bytes;  // header and content
  std::string content() const { return bytes.substr(h.HeaderSize); }
};

Element At(const std::string& der, size_t at) {
  const TDERHeader h = ReadDERHeader(reinterpret_cast<const uint8_t*>(der.data()) + at, der.size() - at);
  EXPECT_TRUE(h.Ok() && !h.Indefinite);
  return {h, der.substr(at, h.HeaderSize + h.Length)};
}

// The certificate's to-be-signed part with the serial number's length in the long form.
std::string LongFormSerialTBS(const std::string& cert) {
  const Element tbs = At(cert, At(cert, 0).h.HeaderSize);
  const std::string body = tbs.content();
  const Element version = At(body, 0);  // [0] { INTEGER 2 }
  const Element serial = At(body, version.bytes.size());
  EXPECT_EQ(serial.h.TagNumber, 2u);
  const std::string longSerial = std::string("\x02\x81", 2) + static_cast<char>(serial.h.Length) + serial.content();
  const std::string newBody = version.bytes + longSerial + body.substr(version.bytes.size() + serial.bytes.size());
  return Header(0x30, newBody.size()) + newBody;
}

// `cert` with `tbs` as its to-be-signed part and `signature` as its signature value.
std::string Reassembled(const std::string& cert, const std::string& tbs, const std::string& signature) {
  const Element outer = At(cert, 0);
  const std::string body = outer.content();
  const Element oldTbs = At(body, 0);
  const Element algorithm = At(body, oldTbs.bytes.size());
  const Element bits = At(body, oldTbs.bytes.size() + algorithm.bytes.size());
  const std::string sig = signature.empty() ? bits.bytes : Header(0x03, signature.size() + 1) + '\0' + signature;
  const std::string newBody = tbs + algorithm.bytes + sig;
  return Header(0x30, newBody.size()) + newBody;
}

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// A self-signed RSA certificate (SHA-256, PKCS #1 v1.5) and its key, made by OpenSSL.
std::string MakeCertificate(std::unique_ptr<EVP_PKEY, KeyFree>& key) {
  key.reset(EVP_RSA_gen(2048));
  std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
  X509_set_version(x.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 0x1234);
  X509_NAME* name = X509_get_subject_name(x.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Received"), -1, -1, 0);
  X509_set_issuer_name(x.get(), name);
  X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 86400);
  X509_set_pubkey(x.get(), key.get());
  X509_sign(x.get(), key.get(), EVP_sha256());
  unsigned char* out = nullptr;
  const int n = i2d_X509(x.get(), &out);
  std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  OPENSSL_free(out);
  return der;
}

std::string SignSHA256(EVP_PKEY* key, const std::string& data) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t n = 0;
  EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
  EVP_DigestSign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::string sig(n, '\0');
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                 reinterpret_cast<const unsigned char*>(data.data()), data.size());
  EVP_MD_CTX_free(ctx);
  sig.resize(n);
  return sig;
}

std::string VerifyError(const std::string& der) {
  TQZ_X509Certificate cert(nullptr);
  cert.SetName("Cert");
  cert.SetDERCode(Hex(der));
  return test::ErrorOf([&] { cert.VerifySignature(); });
}

TEST(X509ReceivedBytes, TheSignatureCoversTheBytesAsReceived) {
  std::unique_ptr<EVP_PKEY, KeyFree> key;
  const std::string cert = MakeCertificate(key);
  ASSERT_EQ(VerifyError(cert), "(no error)");
  const std::string tbs = LongFormSerialTBS(cert);

  // The serial's length rewritten: another encoding (another fingerprint) under the old signature.
  const std::string altered = Reassembled(cert, tbs, "");
  ASSERT_NE(altered, cert);
  EXPECT_FALSE(test::VerifyWithOpenSSL(altered));
  EXPECT_NE(VerifyError(altered), "(no error)");

  // Really signed over the long form: it verifies, as it does in OpenSSL.
  const std::string signedLong = Reassembled(cert, tbs, SignSHA256(key.get(), tbs));
  ASSERT_TRUE(test::VerifyWithOpenSSL(signedLong));
  EXPECT_EQ(VerifyError(signedLong), "(no error)");

  // A field changed since parsing: verification is over the code the fields give, as before.
  TQZ_X509Certificate cert2(nullptr);
  cert2.SetDERCode(Hex(signedLong));
  TStringList subject;
  subject.Add("2.5.4.3=Other");
  cert2.SetSubject(subject);
  EXPECT_THROW(cert2.VerifySignature(), Exception);
  // Changing the signature alone keeps the received bytes in force.
  TQZ_X509Certificate cert3(nullptr);
  cert3.SetDERCode(Hex(signedLong));
  const std::string good = cert3.GetSignatureValue();
  cert3.SetSignatureValue(std::string(good.size(), '0'));
  EXPECT_THROW(cert3.VerifySignature(), Exception);
  cert3.SetSignatureValue(good);
  EXPECT_NO_THROW(cert3.VerifySignature());
}

}  // namespace
}  // namespace qz
