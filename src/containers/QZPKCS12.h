// PKCS #12 files (RFC 7292): a private key and its certificates, with their chain, under one
// password, as browsers, mail clients and servers exchange them.
//
// Reading takes the files of password integrity mode: the MAC over the authenticated safe
// (RFC 7292, 4 and appendix B) is checked before anything inside is decrypted or returned;
// the contents are safes in the clear (data) or encrypted under any password-based scheme of
// containers/QZPBE.h (encryptedData), holding key bags, shrouded key bags, certificate bags,
// CRL and secret bags and nested safes. Writing makes what OpenSSL 3 makes by default, or with
// the legacy option what older systems read.
//
// Plain functions over a small data model; the bags' private keys are wiped when a bag goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "containers/QZPBE.h"  // EBadPassword, TPBELimits

namespace qz {

enum class TPKCS12BagKind : uint8_t {
  Key,          // keyBag: a PrivateKeyInfo in the clear
  ShroudedKey,  // pkcs8ShroudedKeyBag: an EncryptedPrivateKeyInfo, decrypted on reading
  Certificate,  // certBag
  CRL,          // crlBag
  Secret,       // secretBag
  Other,        // a bag type this library has no model for, kept as it stands
};

// An attribute of a bag other than friendlyName and localKeyID: its identifier and the DER of
// its SET of values.
struct TPKCS12Attribute {
  std::string OID;
  std::string ValuesDER;
};

struct TPKCS12Bag {
  TPKCS12BagKind Kind = TPKCS12BagKind::Other;
  // Key, ShroudedKey: the PrivateKeyInfo DER (decrypted). Certificate, CRL: the certificate's
  // or the CRL's DER (for an SDSI certificate, its text). Secret: the DER of secretValue.
  // Other: the DER of bagValue.
  std::string Value;
  // Certificate, CRL, Secret: the identifier of the value's type (x509Certificate, x509Crl, the
  // secret's type); Other: the identifier of the bag.
  std::string ValueType;
  // ShroudedKey: the DER of the AlgorithmIdentifier the key was encrypted under.
  std::string Scheme;
  bool HasFriendlyName = false;
  std::string FriendlyName;  // UTF-8
  bool HasLocalKeyID = false;
  std::string LocalKeyID;  // the octets
  std::vector<TPKCS12Attribute> OtherAttributes;
  // The index in TPKCS12::Safes of the safe that holds the bag (nested safes included).
  size_t Safe = 0;

  TPKCS12Bag() = default;
  TPKCS12Bag(const TPKCS12Bag&) = default;
  TPKCS12Bag(TPKCS12Bag&&) noexcept = default;
  TPKCS12Bag& operator=(const TPKCS12Bag&) = default;
  TPKCS12Bag& operator=(TPKCS12Bag&&) noexcept = default;
  ~TPKCS12Bag();
};

// One ContentInfo of the authenticated safe.
struct TPKCS12Safe {
  enum TKind : uint8_t { Data, Encrypted, Unknown };
  TKind Kind = Data;
  // Encrypted: the DER of the content encryption AlgorithmIdentifier. Unknown: the content
  // type's identifier (envelopedData, say), whose safe is passed over.
  std::string Scheme;
};

struct TPKCS12 {
  bool HasMac = false;
  std::string MacDigest;  // the identifier of the MAC's digest
  uint32_t MacIterations = 0;
  uint32_t MacLength = 0, MacSaltLength = 0;
  std::vector<TPKCS12Safe> Safes;
  std::vector<TPKCS12Bag> Bags;  // in the order of the file, nested safes in place
};

// Reads a PKCS #12 file (`Source` names it in messages) under `Password` (UTF-8). As OpenSSL,
// an empty password is tried as the empty password and as no password at all, since writers
// differ on which the user's empty answer means.
//
// A MAC that does not match under the password, and an encrypted safe or key that does not
// decrypt, raise EBadPassword "'SOURCE': bad password or damaged file". A MAC or a scheme of
// more than Limits.MaxIterations iterations raises ErrorCipher naming the count and
// Limits.OptionName, before any derivation. Structures that are not PKCS #12, the signature
// integrity mode (signedData), PBMAC1, a MAC digest or an encryption scheme the library does
// not support raise ErrorCipher naming what was found.
TPKCS12 ReadPKCS12(const std::string& Der, const std::string& Source, const std::string& Password,
                   const TPBELimits& Limits = {});

// The digests a MAC may be computed with: SHA-1, SHA-224, SHA-256, SHA-384, SHA-512.
struct TPKCS12WriteOptions {
  // false: OpenSSL 3's default, PBES2 with PBKDF2-HMAC-SHA256 and AES-256-CBC for the key and
  // the certificates. true: the key under pbeWithSHAAnd3-KeyTripleDES-CBC, the certificates
  // under pbeWithSHAAnd40BitRC2-CBC, as systems older than PBES2 in PKCS #12 need.
  bool Legacy = false;
  // false: keys in keyBags and certificates in a data safe, in the clear (for tests and for
  // readers that take nothing else).
  bool Encrypt = true;
  uint32_t Iterations = 2048;  // of the encryption schemes
  bool Mac = true;
  uint32_t MacIterations = 2048;
  std::string MacDigest;  // an identifier; "" is SHA-256, or SHA-1 when Legacy
};

// The DER of a PFX holding `Bags` (Key and ShroudedKey bags written shrouded, Certificate bags;
// other kinds raise ErrorCipher) with their friendly names and local key identifiers: the
// certificates in one safe (encrypted), the keys in a second one (in the clear, each key
// encrypted in its bag), as OpenSSL orders them. Salts are random.
std::string WritePKCS12(const std::vector<TPKCS12Bag>& Bags, const std::string& Password,
                        const TPKCS12WriteOptions& Options = {});

// The local key identifier OpenSSL gives a key and its certificate: SHA-1 of the certificate's DER.
std::string PKCS12LocalKeyID(const std::string& CertificateDER);

}  // namespace qz
