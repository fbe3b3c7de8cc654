// X.509 certificates (RFC 5280): a DER component whose published properties are the fields of a
// certificate in text form, the to-be-signed layout it builds, the positional parser that reads
// any certificate into those fields, and signing and verification through asymmetric components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asymmetric/QZAsymCrypto.h"
#include "der/QZDER.h"
#include "framework/Strings.h"

namespace qz {

// The certificate. Two encodings are kept: the stored code of the whole certificate (DERCode)
// and the to-be-signed part (GetTBSCode), which only BuildTBSCode (run by UpdateSignature)
// makes from the fields. The whole certificate is built from the to-be-signed code and the two
// signature fields, so a changed field reaches the encoding only once the certificate is signed
// again.
class TQZ_X509Certificate : public TQZ_DERComponent {
  QZ_DECLARE_CLASS(TQZ_X509Certificate)
 public:
  explicit TQZ_X509Certificate(TComponent* AOwner);
  ~TQZ_X509Certificate() override;

  // Published, default none. The CA key this certificate holds: it signs this certificate when
  // there is no parent, and every certificate whose ParentCertificate is this one. Not owned;
  // cleared when the component is destroyed.
  TQZ_AsymCryptography* GetCACryptoHelper() const { return caCryptoHelper_; }
  void SetCACryptoHelper(TQZ_AsymCryptography* Value);
  // Published, default none. The issuing certificate; none for a self-signed one. Not owned;
  // cleared when the component is destroyed.
  TQZ_X509Certificate* GetParentCertificate() const { return parentCertificate_; }
  void SetParentCertificate(TQZ_X509Certificate* Value);

  // The setters below store a value that differs from the current one (exactly; a list by its
  // whole text) and mark the component inconsistent.

  // Published, default 3. The version as people count it (3 for a v3 certificate); 0 leaves the
  // version element out.
  int32_t GetVersion() const { return version_; }
  void SetVersion(int32_t Value);
  // Published, default "". Hex of the serial number INTEGER's content octets, as written.
  const std::string& GetSerialNumber() const { return serialNumber_; }
  void SetSerialNumber(const std::string& Value);
  // Published, default "1.2.840.113549.1.1.1" (rsaEncryption). Algorithm of the subject key.
  const std::string& GetPublicKeyAlgorithm() const { return publicKeyAlgorithm_; }
  void SetPublicKeyAlgorithm(const std::string& Value);
  // Published, default "". Hex of the subject key BIT STRING after its unused-bits octet (for
  // RSA, the RSAPublicKey encoding).
  const std::string& GetPublicKeyBitValue() const { return publicKeyBitValue_; }
  void SetPublicKeyBitValue(const std::string& Value);
  // Published, default "1.2.840.113549.1.1.4" (md5WithRSAEncryption). The signature algorithm
  // named inside the to-be-signed part.
  const std::string& GetSignature() const { return signature_; }
  void SetSignature(const std::string& Value);
  // Published, default empty. One attribute per line, "dotted-type=value", in the order of the
  // name; a multi-valued RDN gives one line per attribute.
  TStrings& GetIssuer() { return issuer_; }
  const TStrings& GetIssuer() const { return issuer_; }
  void SetIssuer(const TStrings& Value);
  // Published, default "". Validity start and end as the time element's content (built as
  // UTCTime "YYMMDDHHMMSSZ", a text of the GeneralizedTime form "YYYYMMDDHHMMSSZ" as
  // GeneralizedTime; a parsed text is kept as it is).
  const std::string& GetNotValidBefore() const { return notValidBefore_; }
  void SetNotValidBefore(const std::string& Value);
  const std::string& GetNotValidAfter() const { return notValidAfter_; }
  void SetNotValidAfter(const std::string& Value);
  // Published, default empty. The subject name, like Issuer.
  TStrings& GetSubject() { return subject_; }
  const TStrings& GetSubject() const { return subject_; }
  void SetSubject(const TStrings& Value);
  // Published, default empty. One extension per line: "dotted-id=" then the hex of the
  // extension value and two more hex digits, the critical flag octet (00 writes no BOOLEAN).
  TStrings& GetExtensions() { return extensions_; }
  const TStrings& GetExtensions() const { return extensions_; }
  void SetExtensions(const TStrings& Value);
  // Published, default "1.2.840.113549.1.1.4". The signature algorithm outside the
  // to-be-signed part.
  const std::string& GetSignatureAlgorithm() const { return signatureAlgorithm_; }
  void SetSignatureAlgorithm(const std::string& Value);
  // Published, default "". Hex of the signature BIT STRING after its unused-bits octet.
  const std::string& GetSignatureValue() const { return signatureValue_; }
  void SetSignatureValue(const std::string& Value);

  // Hex of the to-be-signed part as last built or parsed.
  const std::string& GetTBSCode() const { return tbsCode_; }

  // The defaults again (field writes), then inconsistent. The to-be-signed code, the stored
  // code, PEMTitle and both references stay.
  void Clear();
  // Builds the to-be-signed part from the fields into GetTBSCode; consistency is left alone.
  // An extension line whose last two characters are not hex digits raises EConvertError.
  void BuildTBSCode();

  // Signs the certificate: with the CA helper of ParentCertificate when there is one, else with
  // its own CACryptoHelper (then Subject takes Issuer's lines). Raises sX509NoSigningHelper,
  // sX509HelperObjectIDNull, sX509HelperSignAlgorithmNull before changing anything. The subject
  // key is the signer's for a self-signed certificate; under a parent it is this certificate's
  // own CACryptoHelper's key when assigned, else the key fields as they stand. Both signature
  // algorithm fields take the signer's algorithm; the signature is stored as k bytes, k the
  // signing key's byte length (RFC 8017, 8.2.1).
  void UpdateSignature();
  // Checks SignatureValue over the to-be-signed code with the parent's key (the own key without
  // a parent); returns normally when it holds. Raises the helper's error when the signature
  // does not hold, and sX509SignAlgoMismatch when the signature names another algorithm than
  // SignatureAlgorithm (1.3.14.3.2.29 and 1.2.840.113549.1.1.5, both SHA-1 with RSA, count as
  // the same).
  void VerifySignature();
  // Replaces the verifying helper by a new component for the verifying key, made through the
  // OID registry from its algorithm (sX509UnknownPubKeyAlgorithm when none fits) and named
  // "<Name>_VerifyingHelper".
  void CreateVerifyingHelper();
  // The helper of the last CreateVerifyingHelper or VerifySignature; null before. Owned, and
  // never among an owner's components.
  TQZ_AsymCryptography* GetVerifyingHelper() const { return verifyingHelper_.get(); }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // The whole certificate from the to-be-signed code, SignatureAlgorithm and SignatureValue.
  void DoBuildDERCode() override;
  // Every field from the stored code, by position (RFC 5280, 4.1): several attributes per RDN,
  // UTCTime and GeneralizedTime, unique identifiers skipped, only the first [3] read. Too few
  // elements raise EListError, invalid DER EASN1Error; the fields read before keep their new
  // values. Outer and inner algorithms that differ raise sX509AlgorithmDisparity after all
  // fields are set.
  void DoParseDERCode() override;

 private:
  // The parameters of an AlgorithmIdentifier as parsed: the DER of each element after the
  // identifier, for the identifier they came with. Only the identifier is a field; these are
  // written back while the field still names that identifier, so that what only the parameters
  // say (an EC key's curve, the hash and salt of RSA-PSS, the absent parameters of ECDSA and
  // EdDSA) survives building again. Any other identifier gets NULL parameters.
  struct AlgorithmParameters {
    std::string oid;
    std::vector<std::string> elements;
  };
  static void ReadParameters(const TDERNode* algorithm, AlgorithmParameters& into);
  static void WriteAlgorithmID(TDERNode* node, const std::string& oid, const AlgorithmParameters& parsed);

  // A field of the to-be-signed part changed: the bytes received no longer stand for it.
  void Changed() {
    receivedTBS_.clear();
    SetConsistent(false);
  }
  void SetList(TStringList& list, const TStrings& value);
  void ResetFields();

  TQZ_AsymCryptography* caCryptoHelper_ = nullptr;
  TQZ_X509Certificate* parentCertificate_ = nullptr;
  std::unique_ptr<TQZ_AsymCryptography> verifyingHelper_;
  int32_t version_ = 3;
  std::string serialNumber_;
  std::string signature_;
  std::string publicKeyAlgorithm_;
  std::string publicKeyBitValue_;
  std::string signatureAlgorithm_;
  std::string signatureValue_;
  TStringList issuer_;
  std::string notValidBefore_;
  std::string notValidAfter_;
  TStringList subject_;
  TStringList extensions_;
  std::string tbsCode_;
  // The to-be-signed part exactly as parsed (hex), while no field of it has changed since: what
  // the signature was made over, whatever encoding the library would write for the same fields.
  std::string receivedTBS_;
  AlgorithmParameters signatureParameters_, publicKeyParameters_, signatureAlgorithmParameters_;
};

// Appends to `Node` an OBJECT IDENTIFIER from the dotted text and a NULL, so that an untyped
// node becomes the SEQUENCE of an AlgorithmIdentifier.
void MakeAlgorithmID(TDERNode* Node, const std::string& OID);

}  // namespace qz
