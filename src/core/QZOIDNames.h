// What the library knows about object identifiers, in one table: the identifier, the short
// name people type, the long name the standard's ASN.1 module gives it, what it is and, for a
// signature algorithm, the digest and the key it combines. The DER listing, the certificate
// and key tools, the editors and the digest and signature lookups all read it; the OID
// registry (core/QZOID.h), which maps identifiers to component classes, keeps its own rules on
// top of it.
//
// A new name is one line of kOIDTable. The table is constexpr, so a constant may be taken from
// it by name at compile time (`OIDOf("sha256")`) and a name that is not there fails the build.
// Identifiers and short names are unique; the source file checks it when it is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz {

enum class TOIDKind : uint8_t {
  Digest,     // a message digest
  Signature,  // a signature algorithm (Digest and Key name its parts)
  PublicKey,  // a public-key algorithm or its parameters
  Cipher,     // a symmetric cipher or MAC
  Curve,      // a named elliptic curve
  Attribute,  // a name attribute type (X.520, PKCS #9 and the like)
  Extension,  // a certificate or CRL extension
  Purpose,    // an extended key usage, access method or policy
  Content,    // a CMS content type or attribute
  Other,
};

// One row of the object identifier table: the dotted identifier, its short and long names, and
// what it identifies.
struct TOIDInfo {
  const char* OID;        // dotted decimal
  const char* ShortName;  // as people write it: "CN", "sha256"
  const char* LongName;   // as the defining module names it: "commonName"
  TOIDKind Kind;
  const char* Digest = "";  // Signature: the digest's identifier
  const char* Key = "";     // Signature: the public-key algorithm's identifier
};

namespace oidnames {
// Parts shared by many rows below.
inline constexpr const char* kRSA = "1.2.840.113549.1.1.1";
inline constexpr const char* kDSA = "1.2.840.10040.4.1";
inline constexpr const char* kEC = "1.2.840.10045.2.1";
inline constexpr const char* kMD2 = "1.2.840.113549.2.2";
inline constexpr const char* kMD4 = "1.2.840.113549.2.4";
inline constexpr const char* kMD5 = "1.2.840.113549.2.5";
inline constexpr const char* kSHA1 = "1.3.14.3.2.26";
inline constexpr const char* kSHA224 = "2.16.840.1.101.3.4.2.4";
inline constexpr const char* kSHA256 = "2.16.840.1.101.3.4.2.1";
inline constexpr const char* kSHA384 = "2.16.840.1.101.3.4.2.2";
inline constexpr const char* kSHA512 = "2.16.840.1.101.3.4.2.3";
inline constexpr const char* kRIPEMD160 = "1.3.36.3.2.1";
}  // namespace oidnames

// Where one algorithm has several identifiers, the standard's one comes first: lookups by
// digest and key return the first row that matches.
inline constexpr TOIDInfo kOIDTable[] = {
    // PKCS #1 (RFC 8017) and the X.500 and OIW identifiers of the same algorithms
    {oidnames::kRSA, "rsaEncryption", "rsaEncryption", TOIDKind::PublicKey},
    {"1.2.840.113549.1.1.2", "md2WithRSAEncryption", "md2WithRSAEncryption", TOIDKind::Signature, oidnames::kMD2,
     oidnames::kRSA},
    {"1.2.840.113549.1.1.3", "md4WithRSAEncryption", "md4WithRSAEncryption", TOIDKind::Signature, oidnames::kMD4,
     oidnames::kRSA},
    {"1.2.840.113549.1.1.4", "md5WithRSAEncryption", "md5WithRSAEncryption", TOIDKind::Signature, oidnames::kMD5,
     oidnames::kRSA},
    {"1.2.840.113549.1.1.5", "sha1WithRSAEncryption", "sha1WithRSAEncryption", TOIDKind::Signature, oidnames::kSHA1,
     oidnames::kRSA},
    {"1.2.840.113549.1.1.6", "rsaOAEPEncryptionSET", "rsaOAEPEncryptionSET", TOIDKind::PublicKey},
    {"1.2.840.113549.1.1.7", "id-RSAES-OAEP", "id-RSAES-OAEP", TOIDKind::PublicKey},
    {"1.2.840.113549.1.1.8", "id-mgf1", "id-mgf1", TOIDKind::Other},
    {"1.2.840.113549.1.1.9", "id-pSpecified", "id-pSpecified", TOIDKind::Other},
    {"1.2.840.113549.1.1.10", "id-RSASSA-PSS", "id-RSASSA-PSS", TOIDKind::Signature},
    {"1.2.840.113549.1.1.11", "sha256WithRSAEncryption", "sha256WithRSAEncryption", TOIDKind::Signature,
     oidnames::kSHA256, oidnames::kRSA},
    {"1.2.840.113549.1.1.12", "sha384WithRSAEncryption", "sha384WithRSAEncryption", TOIDKind::Signature,
     oidnames::kSHA384, oidnames::kRSA},
    {"1.2.840.113549.1.1.13", "sha512WithRSAEncryption", "sha512WithRSAEncryption", TOIDKind::Signature,
     oidnames::kSHA512, oidnames::kRSA},
    {"1.2.840.113549.1.1.14", "sha224WithRSAEncryption", "sha224WithRSAEncryption", TOIDKind::Signature,
     oidnames::kSHA224, oidnames::kRSA},
    {"1.3.14.3.2.29", "sha1WithRSASignature", "sha1WithRSASignature", TOIDKind::Signature, oidnames::kSHA1,
     oidnames::kRSA},
    {"1.3.36.3.3.1.2", "rsaSignatureWithripemd160", "rsaSignatureWithripemd160", TOIDKind::Signature,
     oidnames::kRIPEMD160, oidnames::kRSA},
    {"2.5.8.1.1", "rsa", "rsa", TOIDKind::PublicKey},
    // PKCS #7 and PKCS #9
    {"1.2.840.113549.1.7.1", "data", "data", TOIDKind::Content},
    {"1.2.840.113549.1.7.2", "signedData", "signedData", TOIDKind::Content},
    {"1.2.840.113549.1.7.3", "envelopedData", "envelopedData", TOIDKind::Content},
    {"1.2.840.113549.1.7.6", "encryptedData", "encryptedData", TOIDKind::Content},
    {"1.2.840.113549.1.9.1", "emailAddress", "emailAddress", TOIDKind::Attribute},
    {"1.2.840.113549.1.9.3", "contentType", "contentType", TOIDKind::Content},
    {"1.2.840.113549.1.9.4", "messageDigest", "messageDigest", TOIDKind::Content},
    {"1.2.840.113549.1.9.5", "signingTime", "signingTime", TOIDKind::Content},
    {"1.2.840.113549.1.9.14", "extensionRequest", "extensionRequest", TOIDKind::Content},
    {"1.2.840.113549.1.9.20", "friendlyName", "friendlyName", TOIDKind::Attribute},
    {"1.2.840.113549.1.9.21", "localKeyID", "localKeyID", TOIDKind::Attribute},
    {"1.2.840.113549.1.9.22.1", "x509Certificate", "x509Certificate", TOIDKind::Content},
    {"1.2.840.113549.1.9.22.2", "sdsiCertificate", "sdsiCertificate", TOIDKind::Content},
    {"1.2.840.113549.1.9.23.1", "x509Crl", "x509Crl", TOIDKind::Content},
    // PKCS #12 (RFC 7292, 4.2) bag types
    {"1.2.840.113549.1.12.10.1.1", "keyBag", "keyBag", TOIDKind::Content},
    {"1.2.840.113549.1.12.10.1.2", "pkcs8ShroudedKeyBag", "pkcs8ShroudedKeyBag", TOIDKind::Content},
    {"1.2.840.113549.1.12.10.1.3", "certBag", "certBag", TOIDKind::Content},
    {"1.2.840.113549.1.12.10.1.4", "crlBag", "crlBag", TOIDKind::Content},
    {"1.2.840.113549.1.12.10.1.5", "secretBag", "secretBag", TOIDKind::Content},
    {"1.2.840.113549.1.12.10.1.6", "safeContentsBag", "safeContentsBag", TOIDKind::Content},
    // Digests
    {oidnames::kMD2, "md2", "md2", TOIDKind::Digest},
    {oidnames::kMD4, "md4", "md4", TOIDKind::Digest},
    {oidnames::kMD5, "md5", "md5", TOIDKind::Digest},
    {oidnames::kSHA1, "sha1", "sha1", TOIDKind::Digest},
    {oidnames::kRIPEMD160, "ripemd160", "ripemd160", TOIDKind::Digest},
    {oidnames::kSHA256, "sha256", "sha256", TOIDKind::Digest},
    {oidnames::kSHA384, "sha384", "sha384", TOIDKind::Digest},
    {oidnames::kSHA512, "sha512", "sha512", TOIDKind::Digest},
    {oidnames::kSHA224, "sha224", "sha224", TOIDKind::Digest},
    // PKCS #5's HMAC-SHA-1, which the SHA-1 component has carried as its own identifier from
    // the start (stored forms and signing maps hold it).
    {"1.2.840.113549.2.7", "hmacWithSHA1", "hmacWithSHA1", TOIDKind::Cipher},
    {"1.2.840.113549.2.8", "hmacWithSHA224", "hmacWithSHA224", TOIDKind::Cipher},
    {"1.2.840.113549.2.9", "hmacWithSHA256", "hmacWithSHA256", TOIDKind::Cipher},
    {"1.2.840.113549.2.10", "hmacWithSHA384", "hmacWithSHA384", TOIDKind::Cipher},
    {"1.2.840.113549.2.11", "hmacWithSHA512", "hmacWithSHA512", TOIDKind::Cipher},
    // Password-based encryption: PKCS #5 (RFC 8018, A and B) and PKCS #12 (RFC 7292, C)
    {"1.2.840.113549.1.5.1", "pbeWithMD2AndDES-CBC", "pbeWithMD2AndDES-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.4", "pbeWithMD2AndRC2-CBC", "pbeWithMD2AndRC2-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.3", "pbeWithMD5AndDES-CBC", "pbeWithMD5AndDES-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.6", "pbeWithMD5AndRC2-CBC", "pbeWithMD5AndRC2-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.10", "pbeWithSHA1AndDES-CBC", "pbeWithSHA1AndDES-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.11", "pbeWithSHA1AndRC2-CBC", "pbeWithSHA1AndRC2-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.12", "id-PBKDF2", "id-PBKDF2", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.13", "id-PBES2", "id-PBES2", TOIDKind::Cipher},
    {"1.2.840.113549.1.5.14", "id-PBMAC1", "id-PBMAC1", TOIDKind::Cipher},
    {"1.2.840.113549.1.12.1.1", "pbeWithSHAAnd128BitRC4", "pbeWithSHAAnd128BitRC4", TOIDKind::Cipher},
    {"1.2.840.113549.1.12.1.2", "pbeWithSHAAnd40BitRC4", "pbeWithSHAAnd40BitRC4", TOIDKind::Cipher},
    {"1.2.840.113549.1.12.1.3", "pbeWithSHAAnd3-KeyTripleDES-CBC", "pbeWithSHAAnd3-KeyTripleDES-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.12.1.4", "pbeWithSHAAnd2-KeyTripleDES-CBC", "pbeWithSHAAnd2-KeyTripleDES-CBC", TOIDKind::Cipher},
    {"1.2.840.113549.1.12.1.5", "pbeWithSHAAnd128BitRC2-CBC", "pbeWithSHAAnd128BitRC2-CBC", TOIDKind::Cipher},
    // RFC 7292 spells this one "pbewith"; the short name keeps the pattern of its siblings.
    {"1.2.840.113549.1.12.1.6", "pbeWithSHAAnd40BitRC2-CBC", "pbewithSHAAnd40BitRC2-CBC", TOIDKind::Cipher},
    // Ciphers
    {"1.3.14.3.2.7", "desCBC", "desCBC", TOIDKind::Cipher},
    {"1.2.840.113549.3.2", "rc2CBC", "rc2CBC", TOIDKind::Cipher},
    {"1.2.840.113549.3.4", "rc4", "rc4", TOIDKind::Cipher},
    {"1.2.840.113549.3.7", "des-ede3-cbc", "des-ede3-cbc", TOIDKind::Cipher},
    {"1.2.840.113549.3.9", "rc5-CBC-PAD", "rc5-CBC-PAD", TOIDKind::Cipher},
    {"2.16.840.1.101.3.4.1.2", "aes128-CBC", "aes128-CBC", TOIDKind::Cipher},
    {"2.16.840.1.101.3.4.1.22", "aes192-CBC", "aes192-CBC", TOIDKind::Cipher},
    {"2.16.840.1.101.3.4.1.42", "aes256-CBC", "aes256-CBC", TOIDKind::Cipher},
    // DSA, elliptic curves (RFC 3279, RFC 5480, RFC 8410)
    {oidnames::kDSA, "id-dsa", "id-dsa", TOIDKind::PublicKey},
    {"1.2.840.10040.4.3", "id-dsa-with-sha1", "id-dsa-with-sha1", TOIDKind::Signature, oidnames::kSHA1, oidnames::kDSA},
    {oidnames::kEC, "id-ecPublicKey", "id-ecPublicKey", TOIDKind::PublicKey},
    {"1.2.840.10045.3.1.7", "secp256r1", "secp256r1", TOIDKind::Curve},
    {"1.3.132.0.34", "secp384r1", "secp384r1", TOIDKind::Curve},
    {"1.3.132.0.35", "secp521r1", "secp521r1", TOIDKind::Curve},
    {"1.2.840.10045.4.1", "ecdsa-with-SHA1", "ecdsa-with-SHA1", TOIDKind::Signature, oidnames::kSHA1, oidnames::kEC},
    {"1.2.840.10045.4.3.2", "ecdsa-with-SHA256", "ecdsa-with-SHA256", TOIDKind::Signature, oidnames::kSHA256,
     oidnames::kEC},
    {"1.2.840.10045.4.3.3", "ecdsa-with-SHA384", "ecdsa-with-SHA384", TOIDKind::Signature, oidnames::kSHA384,
     oidnames::kEC},
    {"1.2.840.10045.4.3.4", "ecdsa-with-SHA512", "ecdsa-with-SHA512", TOIDKind::Signature, oidnames::kSHA512,
     oidnames::kEC},
    {"1.3.101.110", "id-X25519", "id-X25519", TOIDKind::PublicKey},
    {"1.3.101.111", "id-X448", "id-X448", TOIDKind::PublicKey},
    {"1.3.101.112", "id-Ed25519", "id-Ed25519", TOIDKind::Signature},
    {"1.3.101.113", "id-Ed448", "id-Ed448", TOIDKind::Signature},
    // X.520 attribute types, with the short names of RFC 4519
    {"2.5.4.3", "CN", "commonName", TOIDKind::Attribute},
    {"2.5.4.4", "SN", "surname", TOIDKind::Attribute},
    {"2.5.4.5", "serialNumber", "serialNumber", TOIDKind::Attribute},
    {"2.5.4.6", "C", "countryName", TOIDKind::Attribute},
    {"2.5.4.7", "L", "localityName", TOIDKind::Attribute},
    {"2.5.4.8", "ST", "stateOrProvinceName", TOIDKind::Attribute},
    {"2.5.4.9", "street", "streetAddress", TOIDKind::Attribute},
    {"2.5.4.10", "O", "organizationName", TOIDKind::Attribute},
    {"2.5.4.11", "OU", "organizationalUnitName", TOIDKind::Attribute},
    {"2.5.4.12", "title", "title", TOIDKind::Attribute},
    {"2.5.4.15", "businessCategory", "businessCategory", TOIDKind::Attribute},
    {"2.5.4.17", "postalCode", "postalCode", TOIDKind::Attribute},
    {"2.5.4.42", "GN", "givenName", TOIDKind::Attribute},
    {"2.5.4.43", "initials", "initials", TOIDKind::Attribute},
    {"2.5.4.46", "dnQualifier", "dnQualifier", TOIDKind::Attribute},
    {"2.5.4.97", "organizationIdentifier", "organizationIdentifier", TOIDKind::Attribute},
    {"0.9.2342.19200300.100.1.1", "UID", "userId", TOIDKind::Attribute},
    {"0.9.2342.19200300.100.1.25", "DC", "domainComponent", TOIDKind::Attribute},
    {"1.3.6.1.4.1.311.60.2.1.3", "jurisdictionC", "jurisdictionCountryName", TOIDKind::Attribute},
    // X.509 extensions (RFC 5280)
    {"2.5.29.14", "subjectKeyIdentifier", "subjectKeyIdentifier", TOIDKind::Extension},
    {"2.5.29.15", "keyUsage", "keyUsage", TOIDKind::Extension},
    {"2.5.29.16", "privateKeyUsagePeriod", "privateKeyUsagePeriod", TOIDKind::Extension},
    {"2.5.29.17", "subjectAltName", "subjectAltName", TOIDKind::Extension},
    {"2.5.29.18", "issuerAltName", "issuerAltName", TOIDKind::Extension},
    {"2.5.29.19", "basicConstraints", "basicConstraints", TOIDKind::Extension},
    {"2.5.29.20", "cRLNumber", "cRLNumber", TOIDKind::Extension},
    {"2.5.29.21", "reasonCode", "reasonCode", TOIDKind::Extension},
    {"2.5.29.30", "nameConstraints", "nameConstraints", TOIDKind::Extension},
    {"2.5.29.31", "cRLDistributionPoints", "cRLDistributionPoints", TOIDKind::Extension},
    {"2.5.29.32", "certificatePolicies", "certificatePolicies", TOIDKind::Extension},
    {"2.5.29.32.0", "anyPolicy", "anyPolicy", TOIDKind::Purpose},
    {"2.5.29.33", "policyMappings", "policyMappings", TOIDKind::Extension},
    {"2.5.29.35", "authorityKeyIdentifier", "authorityKeyIdentifier", TOIDKind::Extension},
    {"2.5.29.36", "policyConstraints", "policyConstraints", TOIDKind::Extension},
    {"2.5.29.37", "extKeyUsage", "extKeyUsage", TOIDKind::Extension},
    {"2.5.29.54", "inhibitAnyPolicy", "inhibitAnyPolicy", TOIDKind::Extension},
    {"1.3.6.1.5.5.7.1.1", "authorityInfoAccess", "authorityInfoAccess", TOIDKind::Extension},
    {"1.3.6.1.5.5.7.1.11", "subjectInfoAccess", "subjectInfoAccess", TOIDKind::Extension},
    {"1.3.6.1.5.5.7.2.1", "id-qt-cps", "id-qt-cps", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.2.2", "id-qt-unotice", "id-qt-unotice", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.3.1", "serverAuth", "serverAuth", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.3.2", "clientAuth", "clientAuth", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.3.3", "codeSigning", "codeSigning", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.3.4", "emailProtection", "emailProtection", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.3.8", "timeStamping", "timeStamping", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.3.9", "OCSPSigning", "OCSPSigning", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.48.1", "id-ad-ocsp", "id-ad-ocsp", TOIDKind::Purpose},
    {"1.3.6.1.5.5.7.48.2", "id-ad-caIssuers", "id-ad-caIssuers", TOIDKind::Purpose},
    {"1.3.6.1.4.1.11129.2.4.2", "signedCertificateTimestampList", "signedCertificateTimestampList",
     TOIDKind::Extension},
    {"2.23.140.1.1", "ev-guidelines", "ev-guidelines", TOIDKind::Purpose},
    {"2.23.140.1.2.1", "domain-validated", "domain-validated", TOIDKind::Purpose},
    {"2.23.140.1.2.2", "organization-validated", "organization-validated", TOIDKind::Purpose},
    {"2.23.140.1.2.3", "individual-validated", "individual-validated", TOIDKind::Purpose},
    {"2.16.840.1.113730.1.1", "netscape-cert-type", "netscape-cert-type", TOIDKind::Extension},
    {"2.16.840.1.113730.1.13", "netscape-comment", "netscape-comment", TOIDKind::Extension},
};

inline constexpr size_t kOIDTableSize = sizeof kOIDTable / sizeof *kOIDTable;

// The index of the row of an identifier (exact dotted text), or kOIDTableSize. (Lookups used at
// compile time go through indices: a compiler that instruments pointer checks cannot fold a
// comparison of a row's address with null.)
constexpr size_t OIDTableIndex(std::string_view OID) {
  size_t i = 0;
  while (i < kOIDTableSize && OID != kOIDTable[i].OID) ++i;
  return i;
}
// The index of the row whose short name is `Name` (letter case counts), or kOIDTableSize.
constexpr size_t OIDTableIndexByName(std::string_view Name) {
  size_t i = 0;
  while (i < kOIDTableSize && Name != kOIDTable[i].ShortName) ++i;
  return i;
}

// The row of an identifier (exact dotted text), or null.
constexpr const TOIDInfo* FindOIDInfo(std::string_view OID) {
  const size_t i = OIDTableIndex(OID);
  return i < kOIDTableSize ? &kOIDTable[i] : nullptr;
}

// The row whose short name is `Name` (letter case counts: "C" is not "c"), or null.
constexpr const TOIDInfo* FindOIDInfoByName(std::string_view Name) {
  const size_t i = OIDTableIndexByName(Name);
  return i < kOIDTableSize ? &kOIDTable[i] : nullptr;
}

// The identifier of a short name, for constants: at compile time an unknown name fails the
// build; at run time it raises std::out_of_range.
constexpr const char* OIDOf(std::string_view Name) {
  const size_t i = OIDTableIndexByName(Name);
  if (i == kOIDTableSize) throw std::out_of_range("no object identifier is named " + std::string(Name));
  return kOIDTable[i].OID;
}

// The long name of an identifier, or "" when the table does not know it.
constexpr const char* OIDLongName(std::string_view OID) {
  const size_t i = OIDTableIndex(OID);
  return i < kOIDTableSize ? kOIDTable[i].LongName : "";
}

// The signature algorithm that signs with the key algorithm `KeyOID` over the digest
// `DigestOID` ("1.2.840.113549.1.1.11" for rsaEncryption and sha256), or "" when none is known.
constexpr const char* SignatureOIDFor(std::string_view KeyOID, std::string_view DigestOID) {
  for (const TOIDInfo& row : kOIDTable)
    if (row.Kind == TOIDKind::Signature && KeyOID == row.Key && DigestOID == row.Digest) return row.OID;
  return "";
}

// The digest a signature algorithm signs over, or "" when it is none the table knows.
constexpr const char* DigestOIDOfSignature(std::string_view SignatureOID) {
  const size_t i = OIDTableIndex(SignatureOID);
  return i < kOIDTableSize && kOIDTable[i].Kind == TOIDKind::Signature ? kOIDTable[i].Digest : "";
}

}  // namespace qz
