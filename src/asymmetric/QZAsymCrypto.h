// The asymmetric frame: a public and a private key, each held as the hex text of its encoding
// (the key's "bit value"), signing and signature verification over buffers, strings, hex
// strings, lines, streams, files and DER trees, the encrypting and signing digest references,
// and the map between digest and signature algorithm identifiers.
//
// A descendant fixes what the bit values contain and fills DoSign / DoVerify. The certificate
// component signs and verifies through this interface alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "digest/QZDigest.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "symmetric/QZCryptography.h"

namespace qz {

class TDERNode;

// Fired around signing and verification with the message (never the signature).
using TSignatureEvent = std::function<void(TObject* Sender, const void* Data, uint32_t DataSize)>;

// The asymmetric frame: a public and a private key as bit values (DER of modulus and exponent),
// signing and verification with their events around the virtual DoSign and DoVerify, and the
// key-change notifications a concrete scheme (qz::TQZ_RSACryptography) turns into working numbers.
class TQZ_AsymCryptography : public TQZ_Cryptography {
  QZ_DECLARE_CLASS(TQZ_AsymCryptography)
 public:
  explicit TQZ_AsymCryptography(TComponent* AOwner);
  ~TQZ_AsymCryptography() override;

  // ---- Published properties ----------------------------------------------------------------

  // Hex text of the public key's encoding; empty: no public key. Setting a text that differs
  // byte for byte (letter case counts) stores it, then calls DoChangePublicKey; should that
  // raise, the text stays stored and OnChangePublicKey does not fire.
  const std::string& GetPublicKeyBitValue() const { return publicKeyBitValue_; }
  void SetPublicKeyBitValue(const std::string& Value);
  // The same for the private key and OnChangePrivateKey.
  const std::string& GetPrivateKeyBitValue() const { return privateKeyBitValue_; }
  void SetPrivateKeyBitValue(const std::string& Value);

  // Digest of the padding schemes that hash (OAEP). Not owned; cleared when it is destroyed.
  TQZ_Digest* GetEncryptingDigest() const { return encryptingDigest_; }
  void SetEncryptingDigest(TQZ_Digest* Value);
  // Digest used for signing when assigned. Not owned; cleared when it is destroyed.
  TQZ_Digest* GetSigningDigest() const { return signingDigest_; }
  void SetSigningDigest(TQZ_Digest* Value);

  // Dotted signature algorithm identifier. With a signing digest assigned it reads as the
  // map's signature identifier for that digest's ObjectID (empty without a line for it);
  // otherwise as the text last set. Setting always stores the text.
  virtual std::string GetSignatureAlgorithm() const;
  virtual void SetSignatureAlgorithm(const std::string& Value);

  // Owned lines "digest identifier=signature identifier". The setter copies the given list.
  TStrings& GetSigningDigestMap() { return signingDigestMap_; }
  const TStrings& GetSigningDigestMap() const { return signingDigestMap_; }
  void SetSigningDigestMap(const TStrings& Value);

  TNotifyEvent OnChangePublicKey;
  TNotifyEvent OnChangePrivateKey;
  TSignatureEvent OnBeforeSign, OnAfterSign;
  TSignatureEvent OnBeforeVerify, OnAfterVerify;

  // ---- Signing -------------------------------------------------------------------------------

  // Raises sNotReadyToSign without a private key; otherwise OnBeforeSign, DoSign, OnAfterSign.
  void SignData(const void* Data, uint32_t DataSize);
  void SignString(const std::string& S);       // the string's bytes
  void SignHexStr(const std::string& Hex);     // the bytes the hex text stands for
  void SignLines(const TStrings& Lines);       // the list's text, every line + CR LF
  void SignStream(TStream& Stream);            // the whole stream, whatever its position
  void SignFile(const std::string& FileName);  // the whole file
  // The signature of the last successful signing, as hex.
  std::string GetSignatureValueHexStr() const;

  // ---- Verification (returning means the signature holds; a mismatch raises) ------------------

  // Raises sNotReadyToVerify without a public key and sNoSignatureToVerify without a signature
  // to verify (no event, no buffer changed); otherwise OnBeforeVerify, empties the decrypted
  // signature and the embedded digest identifier and value, DoVerify, OnAfterVerify.
  void VerifyDataSignature(const void* Data, uint32_t DataSize);
  void VerifyStringSignature(const std::string& S);
  void VerifyHexStrSignature(const std::string& Hex);
  void VerifyLinesSignature(const TStrings& Lines);
  void VerifyStreamSignature(TStream& Stream);
  void VerifyFileSignature(const std::string& FileName);
  // The DER bytes the tree writes.
  void VerifyDERNodeSignature(const TDERNode& Node);

  // A digest the next verifications require (dotted identifier; empty, the default, requires
  // none). Verification itself follows the digest the signature names, as it always does;
  // with a required digest, a signature that holds but names another digest raises
  // sVerifyDigestNotRequired instead of returning. SHA-1's two identifiers name one digest.
  // Not published: a caller's policy, not a stored setting.
  const std::string& GetRequiredDigestOID() const { return requiredDigestOID_; }
  void SetRequiredDigestOID(const std::string& Value) { requiredDigestOID_ = Value; }

  // The signature the next verification checks; only these setters change it.
  void SetSignatureToVerify(TStream& Stream);  // the whole stream, from its start
  void SetSignatureToVerifyHexStr(const std::string& Hex);
  void SetSignatureToVerifyFileName(const std::string& FileName);
  std::string GetSignatureToVerifyHexStr() const;

  // What the last verification decrypted from the signature (kept until the next one).
  std::string GetDecryptedSignatureHexStr() const;
  // The map's signature identifier for the digest identifier found in the last verified
  // signature, or empty.
  std::string GetDecryptedSignatureAlgorithm() const;
  // The digest identifier and value (hex) found in the last verified signature.
  const std::string& GetEmbeddedDigestOID() const { return embeddedDigestOID_; }
  const std::string& GetEmbeddedDigestHex() const { return embeddedDigestHex_; }

  // ---- Map lookups ----------------------------------------------------------------------------
  //
  // The map comes first. Where it has no line, the signature getter (with a signing digest),
  // signing and GetDecryptedSignatureAlgorithm fall back to the descendant's standard pairs
  // (StandardSignatureByDigestOID / StandardDigestOIDBySignature); the two lookups below read
  // the map alone, as they always did.

  // The value of the first map line whose name equals DigestOID (ignoring case), or empty.
  std::string GetSignatureByDigestOID(const std::string& DigestOID) const;
  // The name of the first map line whose value equals SignatureOID (ignoring case), or empty.
  std::string GetDigestOIDBySignature(const std::string& SignatureOID) const;

  // ---- Readiness and key lengths ------------------------------------------------------------

  bool IsReadyToEncrypt() const override { return !publicKeyBitValue_.empty(); }
  bool IsReadyToDecrypt() const override { return !privateKeyBitValue_.empty(); }
  virtual bool IsReadyToSign() const { return !privateKeyBitValue_.empty(); }
  virtual bool IsReadyToVerify() const { return !publicKeyBitValue_.empty(); }
  virtual int32_t GetPublicKeyByteLen() const = 0;
  virtual int32_t GetPrivateKeyByteLen() const = 0;

  // ---- Key files: the raw bytes of a bit value ----------------------------------------------

  // Reads the file's bytes as hex into the bit value (through its setter).
  virtual void ImportPublicKey(const std::string& FileName);
  virtual void ImportPrivateKey(const std::string& FileName);
  // Creates or replaces the file with the bytes the bit value stands for (an empty key gives
  // an empty file).
  virtual void ExportPublicKey(const std::string& FileName);
  virtual void ExportPrivateKey(const std::string& FileName);

  // The public bit value in the form other tools read (a certificate made through this
  // component carries it); the base gives the bit value as it is.
  virtual std::string GetExportedPublicKeyBitValue() const { return publicKeyBitValue_; }

  // Raises the descendant's error when the public key, taken from outside (a certificate, a
  // peer), is no key or exceeds what a public operation on outside input may cost; the base
  // takes any key. Called by the certificate before it verifies.
  virtual void CheckOutsidePublicKey() const {}

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Called after a bit value changed; the base fires the change event. A descendant decodes
  // the new key first, then calls the base.
  virtual void DoChangePrivateKey();
  virtual void DoChangePublicKey();
  // The algorithm's standard pairs of digest and signature identifiers, for what the map does
  // not name; the base knows none.
  virtual std::string StandardSignatureByDigestOID(const std::string&) const { return std::string(); }
  virtual std::string StandardDigestOIDBySignature(const std::string&) const { return std::string(); }
  // Signs the message into SignatureValue().
  virtual void DoSign(const void* Data, uint32_t DataSize) = 0;
  // Checks SignatureToVerify() against the message, filling DecryptedSignature() and the
  // embedded digest identifier and value; raises when the signature does not hold.
  virtual void DoVerify(const void* Data, uint32_t DataSize) = 0;

  TMemoryStream& SignatureValue() { return signatureValue_; }
  const TMemoryStream& SignatureToVerify() const { return signatureToVerify_; }
  TMemoryStream& DecryptedSignature() { return decryptedSignature_; }
  void SetEmbeddedDigest(const std::string& OID, const std::string& Hex) {
    embeddedDigestOID_ = OID;
    embeddedDigestHex_ = Hex;
  }
  void SetEmbeddedDigestOID(const std::string& OID) { embeddedDigestOID_ = OID; }

 private:
  std::string publicKeyBitValue_;
  std::string privateKeyBitValue_;
  TQZ_Digest* encryptingDigest_ = nullptr;
  TQZ_Digest* signingDigest_ = nullptr;
  std::string signatureAlgorithm_;
  TStringList signingDigestMap_;
  TMemoryStream signatureValue_;
  TMemoryStream signatureToVerify_;
  TMemoryStream decryptedSignature_;
  std::string embeddedDigestOID_;
  std::string embeddedDigestHex_;
  std::string requiredDigestOID_;
};

// Whether two digest identifiers name the same digest: equal, or SHA-1's standard identifier
// and the one the SHA-1 component carries by default.
bool SameDigestOID(const std::string& A, const std::string& B);

}  // namespace qz
