// Password-based encryption by AlgorithmIdentifier: PBES1 (RFC 8018, 6.1: PBKDF1 with MD2, MD5
// or SHA-1 over DES-CBC or RC2-CBC), the PKCS #12 PBE schemes (RFC 7292, appendix C: the
// appendix B derivation over RC4, 3-key and 2-key triple DES, RC2) and PBES2 (RFC 8018, 6.2:
// PBKDF2 with HMAC-SHA-1/224/256/384/512 over DES, triple DES, RC2, RC5 and AES in CBC). The
// containers (encrypted PKCS #8 keys, PKCS #12 bags) hand their AlgorithmIdentifier and
// ciphertext here.
//
// Password bytes: PBES1 and PBES2 take the UTF-8 bytes as given; the PKCS #12 schemes take the
// BMPString of PKCS12PasswordBMP. Derived keys and passwords are wiped when done.
//
// Every function here works on its own arguments only: safe from any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QZComponent.h"
#include "core/QZOIDNames.h"

namespace qz {

class TQZ_SymmCryptography;

// A wrong password or a damaged body: the padding or the structure of the decrypted bytes is
// wrong, and which of the two cannot be told.
class EBadPassword : public ErrorCipher {
 public:
  using ErrorCipher::ErrorCipher;
};

// ---- The ciphers password-based encryption runs ------------------------------------------------

// One cipher of the library's table of password-based ciphers, shared by the traditional
// encrypted PEM (its DEK-Info names) and the PBE schemes: the key and IV lengths its users
// derive, and a factory for the component set up for them (the mode is CBC with PKCS #7 padding
// for a block cipher; RC2 with the effective bits of the row).
struct TPBECipher {
  const char* Name;   // upper case, as OpenSSL names it ("DES-EDE3-CBC")
  const char* OID;    // the PBES2 encryption scheme, "" when it has none of its own
  uint32_t KeyBytes;  // the default key length (RC2 and RC5 take others)
  uint32_t IVBytes;   // 0 for a stream cipher
  uint32_t RC2Bits;   // RC2: the effective key bits; 0 for the others
  uint8_t PEM;        // kPEMRead | kPEMWrite: usable in DEK-Info
  std::unique_ptr<TQZ_SymmCryptography> (*Make)();

  static constexpr uint8_t kPEMRead = 1, kPEMWrite = 2;
};

// The whole table, and a row by name (any letter case; OpenSSL's short names such as "des3",
// "aes256", "rc2" too) or by PBES2 identifier; null when there is none.
const std::vector<TPBECipher>& PBECiphers();
const TPBECipher* FindPBECipher(const std::string& Name);
const TPBECipher* FindPBECipherByOID(const std::string& OID);

// The cipher of the row keyed with Key (of the row's KeyBytes, or for RC2 and RC5 any length
// they take; 2-key triple DES takes 16 bytes, K1 K2 K1) and IV, ready for StartEncrypt or
// StartDecrypt.
std::unique_ptr<TQZ_SymmCryptography> NewPBECipher(const TPBECipher& Cipher, const std::string& Key,
                                                   const std::string& IV);

// ---- Schemes ----------------------------------------------------------------------------------

// Bounds on what an AlgorithmIdentifier from outside may cost. An iteration count above
// MaxIterations is refused (ErrorCipher naming the count, the limit and OptionName, the setting
// that raises it: the tool puts its own option's name there) before any work is done.
struct TPBELimits {
  uint32_t MaxIterations = 2'000'000;
  std::string OptionName = "TPBELimits::MaxIterations";
};
// Raises the error above when Iterations exceeds the limit (for other users of a password
// derivation from outside, such as the PKCS #12 MAC).
void CheckPBEIterations(uint64_t Iterations, const TPBELimits& Limits);

inline constexpr const char* kOIDPBES2 = OIDOf("id-PBES2");
inline constexpr const char* kOIDPBKDF2 = OIDOf("id-PBKDF2");
inline constexpr const char* kOIDHmacWithSHA1 = OIDOf("hmacWithSHA1");
inline constexpr const char* kOIDHmacWithSHA256 = OIDOf("hmacWithSHA256");

// What to encrypt with. Scheme is a PBES1 or PKCS #12 PBE identifier (OIDOf("pbeWithMD5AndDES-CBC"),
// OIDOf("pbeWithSHAAnd3-KeyTripleDES-CBC") …) or id-PBES2, which then takes Cipher (a name
// FindPBECipher knows, with a PBES2 identifier) and PRF (hmacWithSHA1 … hmacWithSHA512). The
// defaults are what OpenSSL 3 writes: PBES2, AES-256-CBC, HMAC-SHA-256, 2048 iterations, a salt
// of 16 bytes (8 for PBES1 and PKCS #12).
struct TPBEScheme {
  std::string Scheme = kOIDPBES2;
  std::string Cipher = "AES-256-CBC";
  std::string PRF = kOIDHmacWithSHA256;
  uint32_t Iterations = 2048;
  uint32_t SaltLength = 0;  // 0: the scheme's default
  // Fixed salt and IV (tests, reproducible output); empty: random. The IV is PBES2's only.
  std::string Salt, IV;
};

// The scheme of an OpenSSL `-v1` name ("PBE-SHA1-3DES", "PBE-MD5-DES" …; letter case ignored)
// or of a scheme's short name from the OID table; "" when there is none.
std::string PBESchemeByName(const std::string& Name);
// The names PBESchemeByName takes, OpenSSL's, in the order of the table (for help and messages).
std::vector<std::string> PBESchemeNames();
// A readable list of the schemes, ciphers and PRFs PBEDecrypt supports, for messages.
std::string PBESupportedText();

// Decrypts Data under the scheme of the DER AlgorithmIdentifier. `PasswordAbsent` matters only to
// the PKCS #12 schemes (no password at all, which is not the empty one); the others take the
// empty string. Raises:
// - EBadPassword "bad password or damaged file" when the padding is wrong (a stream cipher has
//   none: the caller checks what the plaintext must be, and raises the same);
// - ErrorCipher naming the identifier (dotted and its short name) and PBESupportedText() for a
//   scheme, PRF or cipher not supported; ErrorCipher for parameters that are malformed or out
//   of range (naming which), and for an iteration count above Limits.
std::string PBEDecrypt(const std::string& AlgorithmIdentifierDER, const std::string& Password, bool PasswordAbsent,
                       const std::string& Data, const TPBELimits& Limits);

// Encrypts Data under Scheme with a random salt (and IV) unless fixed, and gives the DER
// AlgorithmIdentifier that PBEDecrypt takes back. ErrorCipher for a scheme, cipher or PRF that
// cannot be written.
std::string PBEEncrypt(const TPBEScheme& Scheme, const std::string& Password, const std::string& Data,
                       std::string& AlgorithmIdentifierDER, bool PasswordAbsent = false);

}  // namespace qz
