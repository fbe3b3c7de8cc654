// OpenSSL's reading of a certificate, in the text forms the certificate component uses, so that
// tests compare the two field by field.
#pragma once

#include <string>
#include <vector>

namespace qz::test {

struct PeerFields {
  bool parsed = false;
  long version = 0;                                   // X509_get_version: 0 for v1 (explicit or absent), 2 for v3
  std::string serial;                                 // hex of the INTEGER content octets
  std::string signature, signatureAlgorithm;          // inner and outer algorithm identifiers
  std::vector<std::string> issuer, subject;           // "oid=raw value bytes"
  std::string notBefore, notAfter;                    // the time element's content
  int notBeforeType = 0, notAfterType = 0;            // 23 UTCTime, 24 GeneralizedTime
  bool timesWellFormed = false;                       // both times pass ASN1_TIME_check
  std::string publicKeyAlgorithm, publicKeyBitValue;  // hex of the BIT STRING after its first octet
  std::vector<std::string> extensions;                // "oid=HEX(value)" + "FF" when critical, "00" otherwise
  std::string signatureValue;                         // hex
  std::string tbs;                                    // hex of the to-be-signed part encoded again by OpenSSL
  std::string der;                                    // hex of the whole certificate encoded by OpenSSL
  std::string publicKeyPEM;                           // the subject key as a PUBLIC KEY PEM block
};

// Parses the DER bytes with d2i_X509; `parsed` is false when OpenSSL rejects them.
PeerFields ReadWithOpenSSL(const std::string& der);

// The DER bytes of every certificate of a PEM bundle, in order.
std::vector<std::string> ReadPEMBundle(const std::string& path);

// True when OpenSSL's X509_verify accepts the certificate's signature under the subject key of
// `issuerDer` (its own key when empty).
bool VerifyWithOpenSSL(const std::string& der, const std::string& issuerDer = "");

// True when OpenSSL takes the issuer name of `der` for the subject name of `issuerDer`
// (X509_NAME_cmp, which compares the names as RFC 5280 says, whatever their string types).
bool IssuerNameMatches(const std::string& der, const std::string& issuerDer);

// A new RSA private key of `bits` bits made by OpenSSL, as PKCS#1 PEM.
std::string GenerateRSAKeyPEM(int bits);

// One certificate of the corpus that OpenSSL makes for the differential tests: what real
// certificates hold (key kinds and sizes, versions, serials, string types, both time forms,
// the common extensions, the signature algorithms), self-signed or issued by an RSA root.
struct CorpusCertificate {
  std::string name;       // what the certificate exercises
  std::string der;        // the certificate
  std::string issuerDer;  // the issuing root, empty when self-signed
  bool rsaKey = false;    // the subject key is an RSA key
  bool pkcs1 = false;     // signed with RSASSA-PKCS1-v1_5 (the scheme the RSA component verifies)
};

// Made once per process: about thirty certificates.
const std::vector<CorpusCertificate>& GeneratedCorpus();

}  // namespace qz::test
