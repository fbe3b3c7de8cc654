// PKCS #8 EncryptedPrivateKeyInfo (RFC 5958, 3; RFC 5208, 6): a PrivateKeyInfo encrypted under a
// password-based scheme of containers/QZPBE.h, as DER or as "ENCRYPTED PRIVATE KEY" PEM; and
// one entry for every encrypted key text a tool reads (that and traditional encrypted PEM).
// The unencrypted PrivateKeyInfo of an RSA key is read and written by
// asymmetric/QZRSAKeyFormats.h.
#pragma once

#include <string>

#include "containers/QZPBE.h"

namespace qz {

inline constexpr const char* kPEMEncryptedPrivateKey = "ENCRYPTED PRIVATE KEY";
inline constexpr const char* kPEMPrivateKey = "PRIVATE KEY";

// EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm AlgorithmIdentifier, encryptedData
// OCTET STRING } around the DER of a PrivateKeyInfo (or of any key the caller chooses).
std::string EncryptPrivateKeyInfo(const std::string& PrivateKeyInfoDER, const TPBEScheme& Scheme,
                                  const std::string& Password, bool PasswordAbsent = false);

// True when `Der` has the shape of an EncryptedPrivateKeyInfo (nothing is decrypted).
bool IsEncryptedPrivateKeyInfo(const std::string& Der);

// The PrivateKeyInfo inside an EncryptedPrivateKeyInfo's DER. Raises EBadPassword ("bad password
// or damaged file") when the padding fails or the plaintext is not a PrivateKeyInfo (SEQUENCE {
// INTEGER version, AlgorithmIdentifier, OCTET STRING, ... } filling it exactly), and ErrorCipher
// for DER that is not an EncryptedPrivateKeyInfo and for what PBEDecrypt refuses.
std::string DecryptPrivateKeyInfo(const std::string& EncryptedDER, const std::string& Password, bool PasswordAbsent,
                                  const TPBELimits& Limits);

// The algorithm identifier of a PrivateKeyInfo's DER (rsaEncryption …), or "" when the DER is
// not a PrivateKeyInfo.
std::string PrivateKeyInfoAlgorithm(const std::string& Der);

// What a key file's bytes are, as far as encryption goes.
enum class TEncryptedKeyForm {
  None,            // not encrypted (or not a key at all)
  TraditionalPEM,  // "Proc-Type: 4,ENCRYPTED" headers (containers/QZEncryptedPEM.h)
  PKCS8PEM,        // an "ENCRYPTED PRIVATE KEY" PEM block
  PKCS8DER,        // the DER of an EncryptedPrivateKeyInfo
};
TEncryptedKeyForm EncryptedKeyForm(const std::string& Bytes);

// The DER of the key inside an encrypted key file of any of the forms above: the RSAPrivateKey
// (or whatever the PEM block held) of traditional PEM, the PrivateKeyInfo of PKCS #8. Every
// message names `Source` ("'key.pem': bad password or damaged file"). A text that is not
// encrypted raises ErrorCipher.
std::string DecryptKeyBytes(const std::string& Bytes, const std::string& Source, const std::string& Password,
                            const TPBELimits& Limits);

}  // namespace qz
