/*
 * Gives the tests a second opinion on certificates from OpenSSL's libcrypto. A DER string is
 * parsed into an owned X509, and its parts are flattened into strings of dotted identifiers and
 * hex that can be compared directly with the component's properties. The same parsing serves the
 * signature check, while the PEM bundle reader and the key generator supply input for the tests.
 * Failures come back as empty results or false, never as exceptions of their own.
 */
#include "x509/X509Peer.h"

#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "support/VectorFile.h"

namespace qz::test {
namespace {

// A zero or negative length gives an empty string, so a failed i2d call's result can be passed
// straight in.
std::string Bytes(const unsigned char* p, int n) {
  return n > 0 ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::string OidText(const ASN1_OBJECT* o) {
  char buf[256];
  const int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string AlgorithmOid(const X509_ALGOR* alg) {
  const ASN1_OBJECT* o = nullptr;
  X509_ALGOR_get0(&o, nullptr, nullptr, alg);
  return OidText(o);
}

std::vector<std::string> NameLines(const X509_NAME* name) {
  std::vector<std::string> lines;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* e = X509_NAME_get_entry(name, i);
    const ASN1_STRING* s = X509_NAME_ENTRY_get_data(e);
    lines.push_back(OidText(X509_NAME_ENTRY_get_object(e)) + "=" +
                    Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_length(s)));
  }
  return lines;
}

std::string TimeText(const ASN1_TIME* t) { return Bytes(t->data, t->length); }

// The content octets of one DER element (X.690, 8.1.3).
std::string Content(const std::string& der) {
  // Expects a one-octet tag. The octets 82 01 00 after it give n = 2 and len = 256.
  size_t pos = 1;
  size_t len = static_cast<unsigned char>(der[pos++]);
  if (len & 0x80) {
    const size_t n = len & 0x7F;
    len = 0;
    for (size_t i = 0; i < n; ++i) len = (len << 8) | static_cast<unsigned char>(der[pos++]);
  }
  return der.substr(pos, len);
}

template <typename F>
std::string Encode(F encode) {
  // A null pointer makes the i2d function allocate the buffer, which is copied and then freed
  // here.
  unsigned char* out = nullptr;
  const int n = encode(&out);
  std::string s = Bytes(out, n);
  OPENSSL_free(out);
  return s;
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr Parse(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace

PeerFields ReadWithOpenSSL(const std::string& der) {
  PeerFields f;
  X509Ptr x = Parse(der);
  if (!x) return f;
  f.parsed = true;
  // Zero-based as encoded: a v3 certificate gives 2.
  f.version = X509_get_version(x.get());
  const ASN1_INTEGER* serial = X509_get0_serialNumber(x.get());
  // Read from the encoding because ASN1_INTEGER stores only the magnitude: 00C0FFEE would lose its
  // leading 00.
  f.serial = ToHex(Content(Encode([&](unsigned char** out) { return i2d_ASN1_INTEGER(serial, out); })));
  f.signature = AlgorithmOid(X509_get0_tbs_sigalg(x.get()));
  f.issuer = NameLines(X509_get_issuer_name(x.get()));
  f.subject = NameLines(X509_get_subject_name(x.get()));
  f.notBefore = TimeText(X509_get0_notBefore(x.get()));
  f.notAfter = TimeText(X509_get0_notAfter(x.get()));
  const unsigned char* pk = nullptr;
  int pkLen = 0;
  X509_ALGOR* pkAlg = nullptr;
  X509_PUBKEY_get0_param(nullptr, &pk, &pkLen, &pkAlg, X509_get_X509_PUBKEY(x.get()));
  f.publicKeyAlgorithm = AlgorithmOid(pkAlg);
  f.publicKeyBitValue = ToHex(Bytes(pk, pkLen));
  for (int i = 0; i < X509_get_ext_count(x.get()); ++i) {
    X509_EXTENSION* e = X509_get_ext(x.get(), i);
    const ASN1_OCTET_STRING* v = X509_EXTENSION_get_data(e);
    // The critical flag is appended to the value: 30030101FF marked critical becomes 30030101FFFF.
    f.extensions.push_back(OidText(X509_EXTENSION_get_object(e)) + "=" +
                           ToHex(Bytes(ASN1_STRING_get0_data(v), ASN1_STRING_length(v))) +
                           (X509_EXTENSION_get_critical(e) ? "FF" : "00"));
  }
  const ASN1_BIT_STRING* sig = nullptr;
  const X509_ALGOR* sigAlg = nullptr;
  X509_get0_signature(&sig, &sigAlg, x.get());
  f.signatureAlgorithm = AlgorithmOid(sigAlg);
  f.signatureValue = ToHex(Bytes(ASN1_STRING_get0_data(sig), ASN1_STRING_length(sig)));
  // Encodes from the parsed fields rather than returning the cached input bytes.
  f.tbs = ToHex(Encode([&](unsigned char** out) { return i2d_re_X509_tbs(x.get(), out); }));
  f.der = ToHex(Encode([&](unsigned char** out) { return i2d_X509(x.get(), out); }));
  // Without a key OpenSSL can decode, publicKeyPEM stays empty.
  if (EVP_PKEY* key = X509_get0_pubkey(x.get())) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO, so it is copied before BIO_free.
    f.publicKeyPEM.assign(data, static_cast<size_t>(n));
    BIO_free(bio);
  }
  return f;
}

std::vector<std::string> ReadPEMBundle(const std::string& path) {
  std::vector<std::string> out;
  BIO* bio = BIO_new_file(path.c_str(), "r");
  if (!bio) return out;
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    // End of file and a malformed block both end the loop, keeping what was read so far.
    if (!PEM_read_bio(bio, &name, &header, &data, &len)) break;
    if (std::string(name) == "CERTIFICATE") out.push_back(Bytes(data, static_cast<int>(len)));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  BIO_free(bio);
  return out;
}

// An empty issuerDer means self-signed: the certificate's own key is used. Only the signature is
// checked, not dates or names.
bool VerifyWithOpenSSL(const std::string& der, const std::string& issuerDer) {
  X509Ptr x = Parse(der);
  X509Ptr issuer = issuerDer.empty() ? nullptr : Parse(issuerDer);
  if (!x || (!issuerDer.empty() && !issuer)) return false;
  EVP_PKEY* key = X509_get0_pubkey(issuer ? issuer.get() : x.get());
  // X509_verify can return a negative error, so only 1 counts as success.
  return key && X509_verify(x.get(), key) == 1;
}

std::string GenerateRSAKeyPEM(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!key) return "";
  BIO* bio = BIO_new(BIO_s_mem());
  // Writes the unencrypted PKCS #1 form ("RSA PRIVATE KEY"), not PKCS #8.
  PEM_write_bio_PrivateKey_traditional(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(n));
  BIO_free(bio);
  EVP_PKEY_free(key);
  return pem;
}

}  // namespace qz::test
