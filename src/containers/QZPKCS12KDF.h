// The key derivation of PKCS #12 (RFC 7292, appendix B): keys, IVs and MAC keys made from a
// password as a BMPString, a salt and an iteration count, for the PKCS #12 PBE schemes and the
// PKCS #12 MAC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

class TQZ_Digest;

// The purpose byte ID of RFC 7292, B.3: it separates the keys made from one password and salt.
inline constexpr uint8_t kPKCS12KeyID = 1;  // encryption key
inline constexpr uint8_t kPKCS12IVID = 2;   // initial vector
inline constexpr uint8_t kPKCS12MacID = 3;  // MAC key

// The password as RFC 7292, B.1 wants it: big-endian UTF-16 code units (a BMPString, with a
// surrogate pair for a character past U+FFFF) and two zero bytes. An absent password (`Absent`)
// is the empty string, an empty one just the two zeros: the two derive different keys. Bytes
// that are not UTF-8 are taken one code unit each (Latin-1), as OpenSSL does for files made
// from such passwords.
std::string PKCS12PasswordBMP(const std::string& Utf8, bool Absent);

// `Length` bytes derived by RFC 7292, B.2 with the algorithm of `Digest` (any digest component:
// MD2, MD5, SHA-1, SHA-2; only its class and algorithm are read). `PasswordBMP` is what
// PKCS12PasswordBMP gives. The block length v is the one of the RFC's table (64 bytes for
// MD2, MD5, SHA-1, SHA-224, SHA-256; 128 for SHA-384 and SHA-512). Iterations of 0 count as 1.
// The caller bounds Iterations (see TPBELimits in containers/QZPBE.h): the cost is linear in it.
std::string PKCS12DeriveKey(const TQZ_Digest& Digest, const std::string& PasswordBMP, const std::string& Salt,
                            uint8_t Id, uint32_t Iterations, size_t Length);

}  // namespace qz
