// Traditional encrypted PEM, as OpenSSL writes private keys: RFC 1421 headers after the BEGIN
// line ("Proc-Type: 4,ENCRYPTED", "DEK-Info: CIPHER,IVHEX", RFC 1421 4.6.1.1 and 4.6.1.3), the
// body the CBC encryption with PKCS #7 padding of the DER, under a key derived as OpenSSL's
// EVP_BytesToKey does it: MD5, one iteration, the first eight bytes of the IV as salt.
//
// The derivation is weak (one MD5 per block of key); these functions exist to read the keys
// people have and to write keys for the tools that take only this form.
#pragma once

#include <string>
#include <vector>

#include "containers/QZPBE.h"  // EBadPassword and the cipher table

namespace qz {

// The DEK-Info cipher names understood (upper case, as OpenSSL writes them), for messages and
// help; `Writing` leaves out those only read.
std::vector<std::string> EncryptedPEMCiphers(bool Writing);

// True when the first PEM block of `Text` carries "Proc-Type: 4,ENCRYPTED".
bool IsEncryptedPEM(const std::string& Text);

// The first PEM block of `Text`, decrypted under `Password`: its label in `Label`, its DER
// returned. Raises EBadPassword ("'SOURCE': bad password or damaged file") when the padding or
// the DER framing of the result is wrong, ErrorCipher naming `Source` for headers that are
// missing or malformed and for a cipher not supported (naming it and those that are), and
// EPEMError for a block that is not PEM.
std::string DecryptPEM(const std::string& Text, const std::string& Source, const std::string& Password,
                       std::string& Label);

// One encrypted block of `Der` under `Label` with the DEK-Info cipher `Cipher` (any letter
// case), a random IV, Base64 lines of 64 characters and LF line ends, as OpenSSL writes it.
// ErrorCipher for a cipher that is not among EncryptedPEMCiphers(true).
std::string EncryptPEM(const std::string& Label, const std::string& Der, const std::string& Cipher,
                       const std::string& Password);
// The same with a given IV (the cipher's block length), for tests and reproducible output.
std::string EncryptPEMWithIV(const std::string& Label, const std::string& Der, const std::string& Cipher,
                             const std::string& Password, const std::string& IV);

}  // namespace qz
