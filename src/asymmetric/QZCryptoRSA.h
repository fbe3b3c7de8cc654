// The RSA component: key material as bit values and working numbers, key generation, the
// PKCS#1 v1.5, OAEP and plain encryption schemes, PKCS#1 v1.5 signatures, key-pair files and
// the key file; and the four key encodings between hex texts of key parts and DER.
//
// The arithmetic and the padding are plain functions (asymmetric/QZRSACore.h); this class turns
// the text properties into numbers, fires the events and calls them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZAsymCrypto.h"
#include "bigint/QZGtMath.h"
#include "random/QZPrimes.h"

namespace qz {

enum TRSAEncryptionScheme { esPkcs1, esOaep, esPlain };

// ---- Key encodings (hex texts of key parts <-> hex text of DER) --------------------------------
//
// An INTEGER's content octets are exactly the bytes a key-part text stands for: leading zeros
// are kept, no sign octet is added, an empty text gives 02 00. Reading gives the content back
// as hex unchanged.

// SEQUENCE { INTEGER N, INTEGER X }; "" when both are empty.
std::string RSAKeyToBitStr(const std::string& N, const std::string& X);
// The root's first two children's contents; both "" for "". Raises EASN1Error for text that is
// not one complete DER element and EListError for a sequence of fewer than two elements.
void BitStrToRSAKey(const std::string& BitStr, std::string& N, std::string& X);
// The PKCS#1 RSAPrivateKey layout: version 00, N, E, D, P, Q, then D mod (P-1) when D and P are
// non-empty, D mod when D and Q are, Q^-1 mod P when P and Q are; "" when all are empty.
std::string RSAKeyPairToBitStr(const std::string& N, const std::string& E, const std::string& D, const std::string& P,
                               const std::string& Q);
// Children 1 to 5 as N, E, D, P, Q; all "" for "".
void BitStrToRSAKeyPair(const std::string& BitStr, std::string& N, std::string& E, std::string& D, std::string& P,
                        std::string& Q);

// The same DER with every INTEGER child of the root in its minimal two's-complement form, read
// as a non-negative number (leading zero octets dropped, one added before a first octet of 80
// or more, an empty INTEGER written as 0): the form other tools require (X.690, 8.3.2). The key
// texts keep the Part's form ("00010001"); files and certificates that leave the library go
// through this. "" for "".
std::string RSAMinimalKeyDER(const std::string& BitStr);

class TRSAPrivateEngine;  // the private-key operation, with the CRT when the primes allow it

// Signatures other tools accept: the default settings sign SHA-1 with a DigestInfo naming the
// SHA-1 component's own identifier 1.2.840.113549.2.7, which no other verifier accepts. Set
// SignatureAlgorithm to a PKCS#1 identifier the signing map has no line for, such as
// "1.2.840.113549.1.1.11" (sha256WithRSAEncryption), or assign a SigningDigest with a standard
// identifier: the component then signs under the digest's standard identifier.
//
// Keys other tools accept: key generation with SmallPublicExp at its default (0) draws a prime
// exponent of the key's full length, which is often not below n; OpenSSL refuses such a key
// whatever its encoding. Use 65537.
//
// Thread safety: separate components in separate threads are safe; one component used from
// two threads at once is the caller's business (its private operation updates the blinding).
class TQZ_RSACryptography final : public TQZ_AsymCryptography {
  QZ_DECLARE_CLASS(TQZ_RSACryptography)
 public:
  explicit TQZ_RSACryptography(TComponent* AOwner);
  ~TQZ_RSACryptography() override;

  // ---- Published properties ----------------------------------------------------------------

  // The parts of the bit values as hex (not stored: the bit values carry them). Reading gives
  // the part exactly as the bit value holds it; writing a text that differs ignoring case
  // rebuilds the bit value (AssignPublicKey / AssignPrivateKey) through its setter.
  std::string GetKeyDHexStr() const;  // exponent of the private bit value
  void SetKeyDHexStr(const std::string& Value);
  std::string GetKeyEHexStr() const;  // exponent of the public bit value
  void SetKeyEHexStr(const std::string& Value);
  std::string GetKeyNPubHexStr() const;  // modulus of the public bit value
  void SetKeyNPubHexStr(const std::string& Value);
  std::string GetKeyNPrivHexStr() const;  // modulus of the private bit value
  void SetKeyNPrivHexStr(const std::string& Value);

  // The primes p and q as whole 32-bit words of hex (empty while zero); writing sets the
  // number without check or event. Stored.
  std::string GetPrimePHexStr() const;
  void SetPrimePHexStr(const std::string& Value);
  std::string GetPrimeQHexStr() const;
  void SetPrimeQHexStr(const std::string& Value);

  // Derived from ObjectID: "1.2.840.113549.1.1.6" esOaep; "1.2.840.113549.1.1.1" or
  // "2.5.8.1.1" esPkcs1; anything else esPlain. Setting writes ObjectID, then fires
  // OnChangeScheme (also when unchanged). Not stored.
  TRSAEncryptionScheme GetEncryptionScheme() const;
  void SetEncryptionScheme(TRSAEncryptionScheme Value);

  // OAEP encoding parameter (its bytes are P). Stored; OnChangeEncodingParam on a change.
  const std::string& GetEncodingParam() const { return encodingParam_; }
  void SetEncodingParam(const std::string& Value);
  // The OAEP seed as hex; a seed of the digest's length is used as it is, any other is
  // replaced by a random one at the next OAEP encryption (without an event). Setting a text
  // that differs ignoring case fires OnChangeSeed. Stored.
  std::string GetSeedHexStr() const;
  void SetSeedHexStr(const std::string& Value);
  // Public exponent for key generation; 0 or less (the default) draws a prime of the key's
  // length, often not below n, which OpenSSL refuses: 65537 is the value to use. An even value
  // or 1 is refused by key generation. Stored; OnChangeSmallPubExp on a change.
  int32_t GetSmallPublicExp() const { return smallPublicExp_; }
  void SetSmallPublicExp(int32_t Value);
  // Source of primes for key generation. Not owned; cleared when it is destroyed.
  TQZ_PrimeGenerator* GetPrimeGenerator() const { return primeGenerator_; }
  void SetPrimeGenerator(TQZ_PrimeGenerator* Value);

  TNotifyEvent OnChangeSeed;
  TNotifyEvent OnChangeScheme;
  TNotifyEvent OnChangeEncodingParam;
  TNotifyEvent OnChangeSmallPubExp;

  // ---- Key parts ----------------------------------------------------------------------------

  void AssignPublicKey(const std::string& N, const std::string& E);
  void AssignPrivateKey(const std::string& N, const std::string& D);
  void ExtractPublicKey(std::string& N, std::string& E) const;
  void ExtractPrivateKey(std::string& N, std::string& D) const;
  // p and q from hex, no event.
  void AssignPrimes(const std::string& P, const std::string& Q);

  // From p, q and e: n := n' := p q and d := e^-1 mod (p-1)(q-1), in the working numbers only
  // (the bit values keep their texts, no event). False when the inverse does not exist.
  bool CalcKeyPair();
  // Whether the private key undoes the public key on a random number. Changes nothing.
  bool TestKeyPair();

  int32_t GetPublicKeyByteLen() const override;
  int32_t GetPrivateKeyByteLen() const override;
  // 12 for PKCS#1 v1.5, 2 hLen + 3 for OAEP, 0 for the plain scheme.
  uint32_t GetKeyMinByteLen() const override;
  uint32_t GetKeyMaxByteLen() const override { return 512; }

  // The block lengths of the current scheme and keys, for callers that hand Encrypt and Decrypt
  // the input in pieces of whole blocks: the longest chunk one encryption block carries (0 when
  // the public modulus is too short for the scheme, or OAEP has no encrypting digest), and the
  // length of one ciphertext block under the private modulus (k; 0 without one).
  uint32_t GetEncryptChunkByteLen() const;
  uint32_t GetDecryptBlockByteLen() const;

  // RSA never ciphers in place: a ciphertext block is longer than the chunk it carries.
  void SetCipherInPlace(bool Value) override;

  // ---- Key-pair files ("RSA PRIVATE KEY", the RSAKeyPairToBitStr layout) --------------------

  // Writes nothing when the public and private moduli differ as texts, or all parts are empty.
  void ExportKeyPairToDER(const std::string& FileName);
  // Both imports raise sRSAKeyPairImportPEMError for a key of more than two primes, which the
  // component cannot hold; nothing is assigned then.
  void ImportKeyPairFromDER(const std::string& FileName);
  // Writes the public modulus; nothing when all parts are empty.
  void ExportKeyPairToPEM(const std::string& FileName);
  // Raises sRSAKeyPairImportPEMError when the file holds no "RSA PRIVATE KEY" block.
  void ImportKeyPairFromPEM(const std::string& FileName);

  // The key-part imports check what they are given before anything is assigned: a file whose
  // parts make no key (an even modulus, e even or 1, d not below n, primes whose product is not
  // n or under which e d is not 1 modulo lcm(p - 1, q - 1)) raises sRSAKeyCheckFailed naming
  // the check. Assigning bit values or key texts directly takes them as they are.
  void ImportPublicKey(const std::string& FileName) override;
  void ImportPrivateKey(const std::string& FileName) override;
  // The bit values' DER with minimal INTEGERs (RSAMinimalKeyDER), as other tools read them; the
  // private key's file readable by its owner only.
  void ExportPublicKey(const std::string& FileName) override;
  void ExportPrivateKey(const std::string& FileName) override;
  std::string GetExportedPublicKeyBitValue() const override;
  // The key checks, and the bounds of a public key from outside (modulus of at most 16384 bits,
  // e below n, and at most 64 bits over a modulus of 3072): sRSAPublicKeyBounds. The
  // component's own keys with a drawn full-length exponent do not meet the bounds; they are
  // used without this check.
  void CheckOutsidePublicKey() const override;

  // The working numbers, read-only (for tests and the command-line tool).
  const TGiantInt* WorkN() const { return n_.get(); }
  const TGiantInt* WorkE() const { return e_.get(); }
  const TGiantInt* WorkNPriv() const { return nPriv_.get(); }
  const TGiantInt* WorkD() const { return d_.get(); }
  const TGiantInt* WorkP() const { return p_.get(); }
  const TGiantInt* WorkQ() const { return q_.get(); }
  // True when the private operation currently uses the Chinese remainder theorem.
  bool UsesCrt() const;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void DoEncrypt(void* Data, uint32_t Size) override;
  void DoDecrypt(void* Data, uint32_t Size) override;
  void DoGenKeys(uint32_t KeySize) override;
  void DoLoadKeys(const std::string& FileName) override;
  void DoSaveKeys(const std::string& FileName) override;
  void DoChangePrivateKey() override;
  void DoChangePublicKey() override;
  // PKCS#1's identifiers (RFC 8017, A.2.4; RFC 4055 for SHA-224): md2, md4, md5, sha1,
  // sha224, sha256, sha384 and sha512 WithRSAEncryption with the digests' standard identifiers.
  std::string StandardSignatureByDigestOID(const std::string& DigestOID) const override;
  std::string StandardDigestOIDBySignature(const std::string& SignatureOID) const override;
  void DoSign(const void* Data, uint32_t DataSize) override;
  void DoVerify(const void* Data, uint32_t DataSize) override;

 private:
  void RSAEncryptPkcs1(void* Data, uint32_t DataSize);
  void RSADecryptPkcs1(void* Data, uint32_t DataSize);
  void RSAEncryptOaep(void* Data, uint32_t DataSize);
  void RSADecryptOaep(void* Data, uint32_t DataSize);
  void RSAEncryptPlain(void* Data, uint32_t DataSize);
  void RSADecryptPlain(void* Data, uint32_t DataSize);
  void RSASignPkcs1(const void* Data, uint32_t DataSize);
  void RSAVerifyPkcs1(const void* Data, uint32_t DataSize);
  // x := x^d mod n' (the one place where the private exponent is used); raises
  // sRSAPrivateOpCheck when the result does not check with e.
  void PrivateOp(GiantInt X);
  // The same, false instead of the error.
  bool TryPrivateOp(GiantInt X);
  void PrepareEngine() const;
  // The shared block loops; the scheme supplies the padding of one chunk or block. The block
  // events may change the caller's chunk in place, as the frame's events do.
  template <typename Encode>
  void EncryptBlocks(uint8_t* Data, uint32_t DataSize, uint32_t MaxChunk, Encode&& EncodeFn);
  template <typename Decode>
  void DecryptBlocks(uint8_t* Data, uint32_t DataSize, Decode&& DecodeFn);
  void CheckOaepDigest() const;
  void ToWorkingNumber(const std::string& Hex, GiantInt G, const TResString& Msg) const;
  // Raises sRSAKeyCheckFailed with the first check the hex parts fail.
  void CheckKeyParts(const std::string& N, const std::string& E, const std::string& D, const std::string& P,
                     const std::string& Q) const;
  // The key-pair imports after reading the file: the key's DER as hex.
  void ImportKeyPairHex(const std::string& Hex, const std::string& FileName);
  // Any change of n', d, e, p or q: the private engine is prepared again before its next use.
  void KeysChanged();
  void DropDrawnPrimes();

  // The two parts of a bit value as hex, decoded once at its change (valid) and read by the
  // key properties; the private one's exponent is wiped when it goes.
  struct TKeyParts {
    std::string n, x;
    bool valid = true;  // an empty bit value: both parts empty
    void Clear();
  };
  TKeyParts pubParts_, privParts_;

  TGiantIntPtr n_, e_, nPriv_, d_, p_, q_;
  // The primes key generation drew, kept for the CRT path only (PrimePHexStr and PrimeQHexStr
  // keep what they held, as the Part says); dropped at the next key change.
  TGiantIntPtr drawnP_, drawnQ_;
  std::vector<uint8_t> seed_;
  std::string encodingParam_;
  TQZ_PrimeGenerator* primeGenerator_ = nullptr;
  int32_t smallPublicExp_ = 0;
  mutable std::unique_ptr<TRSAPrivateEngine> engine_;  // made by PrepareEngine
  mutable bool engineReady_ = false;
};

}  // namespace qz
