// The RSA steps as plain functions, free of components and events, each testable alone against
// another implementation: the public and the private operation, the Chinese-remainder form of
// the private operation, the PKCS#1 v1.5 and OAEP encryption paddings, MGF1, and the PKCS#1
// v1.5 signature block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bigint/QZGtMath.h"

namespace qz {

// ---- The RSA operation ----------------------------------------------------------------------

// X := X^E mod N. Public data only: may take time that depends on E and X. Moduli up to 16384
// bits; a longer one raises ErrorCipher (sRSAModulusTooLong) with X unchanged.
void RSAPublicOp(GiantInt X, const TGiantInt* E, const TGiantInt* N);
// X := X^D mod N with a constant-time exponentiation (fixed window, no branch or memory
// index on the bits of D or X). Every use of a private exponent goes through here.
void RSAPrivateOp(GiantInt X, const TGiantInt* D, const TGiantInt* N);

// The private operation of one key: x^d mod n, through the Chinese remainder theorem when the
// primes are present and consistent with n and d, otherwise directly. Prepare once per key;
// Apply gives the same result either way. With e known, every input is blinded (r^e from the
// library's random source) and every result checked with e before it leaves. The CRT steps
// (reductions by the primes, both exponentiations, the recombination) and the blinding run in
// constant time. One engine serves one thread at a time: Apply updates the blinding pair.
class TRSAPrivateEngine {
 public:
  TRSAPrivateEngine();
  ~TRSAPrivateEngine();
  TRSAPrivateEngine(const TRSAPrivateEngine&) = delete;
  TRSAPrivateEngine& operator=(const TRSAPrivateEngine&) = delete;

  // Takes the key. The CRT is used only when p q = n, p != q, p, q > 1, and
  // e d = 1 modulo p - 1 and q - 1; any of the numbers may be zero (absent), which leaves
  // the direct path. Without e (zero) there is neither blinding nor a check.
  void Prepare(const TGiantInt* N, const TGiantInt* D, const TGiantInt* P, const TGiantInt* Q, const TGiantInt* E);
  bool UsesCrt() const { return crt_; }
  // X := X^d mod n; false, with X unchanged, when the result raised to e does not give back X
  // mod n (a key whose d is not e's inverse, or a fault), also after a CRT result that failed
  // was computed again directly.
  bool Apply(GiantInt X) const;

 private:
  struct Numbers;
  std::unique_ptr<Numbers> k_;
  bool crt_ = false;
};

// ---- Key checks -----------------------------------------------------------------------------

// The first check the key parts fail, as a phrase ("the modulus is even"), or "" when they make
// a key: n odd; e, when present, odd and above 1; d, when present, below n; with both primes
// p q = n and e d = 1 mod lcm(p - 1, q - 1). Absent parts are zero.
std::string RSAKeyFault(const TGiantInt* N, const TGiantInt* E, const TGiantInt* D, const TGiantInt* P,
                        const TGiantInt* Q);
// The first bound a public key from outside exceeds, or "": the bounds OpenSSL keeps, which cap
// the work of one public operation on input anyone can make: a modulus of at most 16384 bits, a
// public exponent below it and, with a modulus over 3072 bits, of at most 64 bits. (The
// component's own keys with a drawn full-length exponent do not meet them and are not held to
// them.)
std::string RSAPublicKeyBoundsFault(const TGiantInt* N, const TGiantInt* E);
constexpr int32_t kRSAMaxOutsideModulusBits = 16384;
constexpr int32_t kRSASmallModulusBits = 3072;
constexpr int32_t kRSAMaxLargeModulusExponentBits = 64;

// ---- Byte conversions -----------------------------------------------------------------------

// The number of the Count bytes, most significant first.
void BytesToGiant(const uint8_t* Bytes, uint32_t Count, GiantInt G);
// The low Count bytes of G, most significant first (zero bytes in front of a shorter number).
void GiantToBytes(const TGiantInt* G, uint8_t* Out, uint32_t Count);
// G in its shortest big-endian form (no leading zero byte; empty for zero).
std::string GiantToShortestBytes(const TGiantInt* G);

// ---- Encryption padding ---------------------------------------------------------------------

// PKCS#1 v1.5 type 2 block of EmLen bytes without the leading 00 (RFC 8017, 7.2.1 step 2):
// 02, EmLen - MLen - 2 random bytes in 1..254, 00, M. Needs MLen + 10 <= EmLen.
void EmeEncodePkcs1(const uint8_t* M, uint32_t MLen, uint8_t* EM, uint32_t EmLen);
// Finds the message in the K-byte block of a decryption (RFC 8017, 7.2.2 step 3): 00, 02, at
// least 8 non-zero padding bytes, 00, M. Sets the message's offset in Block and returns true,
// or returns false. No encoder makes a shorter padding or another leading octet, so such blocks
// are refused. The whole block is examined whatever its content, without a branch on where a
// check fails (Bleichenbacher, CRYPTO 1998).
bool EmeDecodePkcs1(const uint8_t* Block, uint32_t K, uint32_t& MsgOffset);

// A hash over one buffer, writing the digest's bytes to Out.
using TRSAHashFn = std::function<void(const uint8_t* Data, uint32_t Size, uint8_t* Out)>;

// MGF1 (RFC 8017, B.2.1) xored into Target: Hash(Seed || counter) for counter 0, 1, ...
void GenerateAndXorMask(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* Seed, uint32_t SeedLen, uint8_t* Target,
                        uint32_t MaskLen);
// EME-OAEP of RFC 2437 into EmLen bytes: maskedSeed || maskedDB, DB = pHash || 00.. || 01 || M.
// Seed holds HLen bytes. Needs MLen + 2 HLen + 1 <= EmLen.
void EmeEncodeOaep(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* PHash, const uint8_t* M, uint32_t MLen,
                   const uint8_t* Seed, uint8_t* EM, uint32_t EmLen);
// Undoes EmeEncodeOaep on the K-byte block of a decryption, whose leading octet must be 00
// (the encoded block is K - 1 bytes); false when it is not, when pHash differs or when the 01
// separator is missing. The whole block is examined whatever its content, without a branch on
// where a check fails.
bool EmeDecodeOaep(const TRSAHashFn& Hash, uint32_t HLen, const uint8_t* PHash, const uint8_t* Block, uint32_t K,
                   std::string& M);

// ---- Signature block ------------------------------------------------------------------------

// DER DigestInfo: SEQUENCE { SEQUENCE { OID, NULL }, OCTET STRING digest }; without the NULL
// when WithNull is false (the form RFC 8017, 9.2 note 2 also allows).
std::string EncodeDigestInfo(const std::string& DigestOID, const std::string& Digest, bool WithNull = true);
// 01, FF..., 00, DigestInfo filling EmLen bytes; empty when EmLen < DigestInfo length + 2.
std::string EmsaPkcs1Block(const std::string& DigestInfo, uint32_t EmLen);
// Whether M is exactly the block EmsaPkcs1Block builds for EmLen from the identifier and the
// digest, with or without the NULL parameters.
bool EmsaPkcs1Matches(const std::string& M, uint32_t EmLen, const std::string& DigestOID, const std::string& Digest);

}  // namespace qz
