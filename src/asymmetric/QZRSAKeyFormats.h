// RSA keys in the formats other tools exchange: PKCS#1 RSAPrivateKey and RSAPublicKey
// (RFC 8017, A.1), unencrypted PKCS#8 PrivateKeyInfo (RFC 5208) and SubjectPublicKeyInfo
// (RFC 5280, 4.1), as DER or PEM; and the RSA component's own key file (npub/npriv/n/d/e lines).
//
// One reader takes any of them, so every tool that reads a key reads the same set; the writers
// produce strict DER (minimal INTEGERs with a sign octet where needed) that other tools accept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "coding/QZPEM.h"  // PEMEncode, for the key writers' callers

namespace qz {

class TQZ_RSACryptography;
class TQZ_CustomPrimeGenerator;

// The parts of a key as upper-case hex without leading zero bytes; empty: absent.
// The private parts are wiped when a record goes.
struct TRSAKeyParts {
  std::string N, E, D, P, Q, DP, DQ, QInv;
  ~TRSAKeyParts();
  bool HasPublic() const { return !N.empty() && !E.empty(); }
  bool HasPrivate() const { return !N.empty() && !D.empty(); }
  // All of N, E, D, P and Q: enough for a complete PKCS#1 private key.
  bool HasPrimes() const { return HasPrivate() && !E.empty() && !P.empty() && !Q.empty(); }
  int32_t Bits() const;  // bit length of N
};

// What a key text was found to be.
enum class TRSAKeyFormat { Pkcs1Private, Pkcs8Private, Pkcs1Public, SubjectPublicKeyInfo, KeyFile };

// Reads a key from the bytes of a file: PEM ("RSA PRIVATE KEY", "PRIVATE KEY", "RSA PUBLIC KEY",
// "PUBLIC KEY"; text around the block is ignored) or DER of the same four structures, or the
// component's key file. Anything else, an encrypted PEM key or a PKCS#8 key of another algorithm
// raises ErrorCipher naming `SourceName` and what was expected. A key that fails
// RSAKeyPartsFault is refused the same way, naming the check. A private key of more than two
// primes gives N, E and D only.
TRSAKeyParts ParseRSAKey(const std::string& Bytes, const std::string& SourceName, TRSAKeyFormat* Format = nullptr);
// The first check the parts fail (RSAKeyFault, and the bounds of a public key from outside,
// RSAPublicKeyBoundsFault, of asymmetric/QZRSACore.h), or "": what every key read from outside
// must pass. CRT values that are present must be those of D, P and Q.
std::string RSAKeyPartsFault(const TRSAKeyParts& Key);
// ParseRSAKey of a whole file (its open error names it).
TRSAKeyParts LoadRSAKey(const std::string& FileName, TRSAKeyFormat* Format = nullptr);

// PKCS#1 RSAPrivateKey with all nine integers; DP, DQ and QInv are computed when absent.
// Needs HasPrimes(); raises ErrorCipher otherwise.
std::string RSAPrivateKeyToDER(const TRSAKeyParts& Key);
// PKCS#8 PrivateKeyInfo around the PKCS#1 private key.
std::string RSAPrivateKeyToPKCS8DER(const TRSAKeyParts& Key);
// PKCS#1 RSAPublicKey, and the SubjectPublicKeyInfo around it (rsaEncryption, NULL).
std::string RSAPublicKeyToDER(const TRSAKeyParts& Key);
std::string RSAPublicKeyToSPKIDER(const TRSAKeyParts& Key);

// Sets the component's primes, private key and public key from the parts (each as far as
// present), in that order, as a key-pair import does.
void AssignRSAKeyParts(TQZ_RSACryptography& Rsa, const TRSAKeyParts& Key);

// A PKCS#1 v1.5 signature (RFC 8017, 8.2.1) of a digest already computed, as k bytes, the
// private operation done as the component does it (through the primes when they are present).
std::string RSASignDigest(const TRSAKeyParts& Key, const std::string& DigestOID, const std::string& Digest);
// Opens a PKCS#1 v1.5 signature: s below n, and the block exactly the one signing builds
// (01, FF bytes, 00, DigestInfo with or without NULL parameters). Returns "" with the digest
// identifier and value it holds, or the reason it is not such a signature.
std::string RSAOpenSignature(const TRSAKeyParts& Key, const std::string& Signature, std::string& DigestOID,
                             std::string& Digest);

// A new key whose modulus has exactly Bits bits (Bits >= 16): p and q distinct primes from the
// generator of (Bits + 1) / 2 and Bits / 2 bits, E prime to p - 1 and q - 1,
// D = E^-1 mod lcm(p - 1, q - 1) (FIPS 186-4, B.3.1), and the CRT values. E must be odd and
// greater than 1. Raises ErrorCipher for a refused E or when the application stops the search.
TRSAKeyParts RSAGenerateKeyParts(int32_t Bits, uint32_t E, TQZ_CustomPrimeGenerator& Generator);
// The same from the key-prime search of random/QZKeyPrimes.h instead of a generator component:
// primes whose two top bits are set (so the modulus has Bits bits at the first draw), tested
// with the Miller-Rabin rounds of FIPS 186-5 for their size; the tool's key generation. No
// events and no stop; Progress, when given, is told of every candidate tested: which prime of
// the two (1 or 2) and how many candidates that prime's search has tested so far.
using TKeyProgress = std::function<void(int32_t Prime, uint64_t Candidate)>;
TRSAKeyParts RSAGenerateKeyParts(int32_t Bits, uint32_t E, const TKeyProgress& Progress = nullptr);

}  // namespace qz
