/*
 * Holds the algorithm-independent half of a public-key component: key texts, digest references,
 * and the frame around signing and verifying. Each form of message is brought into one memory
 * block and ends in SignData or VerifyDataSignature, which check the state, fire the events and
 * leave the arithmetic to DoSign and DoVerify. A signature must be set before verifying, and what
 * a verification finds stays readable until the next one starts. The digest map ties digest
 * identifiers to signature identifiers and is read in both directions.
 */
#include "asymmetric/QZAsymCrypto.h"

#include "asymmetric/internal/AsymmetricUnits.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/SecureMem.h"

namespace qz {

QZ_IMPLEMENT_ABSTRACT(TQZ_AsymCryptography, TQZ_Cryptography) {
  using T = TQZ_AsymCryptography;
  b.String("PublicKeyBitValue", &T::GetPublicKeyBitValue, &T::SetPublicKeyBitValue).Doc =
      "The public key's encoding as hex (for RSA: DER SEQUENCE { n, e }); empty: no public key.";
  b.String("PrivateKeyBitValue", &T::GetPrivateKeyBitValue, &T::SetPrivateKeyBitValue).Doc =
      "The private key's encoding as hex (for RSA: DER SEQUENCE { n, d }); empty: no private key.";
  b.Component("EncryptingDigest", &T::GetEncryptingDigest, &T::SetEncryptingDigest).Doc =
      "Digest of the padding schemes that hash (OAEP). Not owned; cleared when it is destroyed.";
  // No declared default: a component's constructor may set its own (RSA does), so an empty value
  // must be written too, or it would come back as that one.
  b.String("SignatureAlgorithm", &T::GetSignatureAlgorithm, &T::SetSignatureAlgorithm).AlwaysStored().Doc =
      "Dotted signature algorithm identifier; with a SigningDigest it reads as the map's identifier for that digest.";
  b.Component("SigningDigest", &T::GetSigningDigest, &T::SetSigningDigest).Doc =
      "Digest used for signing when assigned. Not owned; cleared when it is destroyed.";
  // The cast picks the overload that returns a modifiable list; the bare name would not say which
  // one is meant.
  TPropInfo& map = b.Strings("SigningDigestMap", static_cast<TStrings& (T::*)()>(&T::GetSigningDigestMap));
  map.Doc = "Lines 'digest identifier=signature identifier'; the first matching line counts.";
  // An emptied map has to be written as empty, or reading the form back would leave the
  // constructor's lines in place.
  map.StoreEmptyList = true;  // RSA starts it with the standard lines
  b.Event("OnChangePublicKey", &T::OnChangePublicKey);
  b.Event("OnChangePrivateKey", &T::OnChangePrivateKey);
  b.Event("OnBeforeSign", &T::OnBeforeSign);
  b.Event("OnAfterSign", &T::OnAfterSign);
  b.Event("OnBeforeVerify", &T::OnBeforeVerify);
  b.Event("OnAfterVerify", &T::OnAfterVerify);
}

TQZ_AsymCryptography::TQZ_AsymCryptography(TComponent* AOwner) : TQZ_Cryptography(AOwner) {}

// The body runs before the members are destroyed, so the key text is still there to overwrite.
TQZ_AsymCryptography::~TQZ_AsymCryptography() { SecureWipe(privateKeyBitValue_); }

// ---- Properties ---------------------------------------------------------------------------------

void TQZ_AsymCryptography::SetPublicKeyBitValue(const std::string& Value) {
  // The comparison is exact: the same text fires no change, while the same key in other letter
  // case counts as a new value.
  if (Value == publicKeyBitValue_) return;
  publicKeyBitValue_ = Value;
  // Called after the store, so a handler that reads the property sees the new key.
  DoChangePublicKey();
}

void TQZ_AsymCryptography::SetPrivateKeyBitValue(const std::string& Value) {
  if (Value == privateKeyBitValue_) return;
  SecureWipe(privateKeyBitValue_);  // the old key's text goes with its buffer
  privateKeyBitValue_ = Value;
  DoChangePrivateKey();
}

void TQZ_AsymCryptography::DoChangePrivateKey() {
  if (OnChangePrivateKey) OnChangePrivateKey(this);
}

void TQZ_AsymCryptography::DoChangePublicKey() {
  if (OnChangePublicKey) OnChangePublicKey(this);
}

void TQZ_AsymCryptography::SetEncryptingDigest(TQZ_Digest* Value) {
  encryptingDigest_ = Value;
  // Asks for a notice of the digest's destruction; without it the pointer kept here, which is not
  // owned, would dangle.
  if (Value) FreeNotification(Value);
}

void TQZ_AsymCryptography::SetSigningDigest(TQZ_Digest* Value) {
  signingDigest_ = Value;
  if (Value) FreeNotification(Value);
}

std::string TQZ_AsymCryptography::GetSignatureAlgorithm() const {
  // The stored text counts only while no signing digest is assigned. With one, the map is asked
  // first and the standard table second, so a map line '1.3.14.3.2.26=1.2.3' makes a digest with
  // that identifier read as 1.2.3, whatever was set.
  if (!signingDigest_) return signatureAlgorithm_;
  const std::string mapped = GetSignatureByDigestOID(signingDigest_->GetObjectID());
  return mapped.empty() ? StandardSignatureByDigestOID(signingDigest_->GetObjectID()) : mapped;
}

void TQZ_AsymCryptography::SetSignatureAlgorithm(const std::string& Value) { signatureAlgorithm_ = Value; }

void TQZ_AsymCryptography::SetSigningDigestMap(const TStrings& Value) { signingDigestMap_.Assign(Value); }

// A notice about a digest that was replaced earlier matches neither field and changes nothing
// here.
void TQZ_AsymCryptography::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    // Both references may name the same digest; each is cleared on its own.
    if (AComponent == encryptingDigest_) encryptingDigest_ = nullptr;
    if (AComponent == signingDigest_) signingDigest_ = nullptr;
  }
  TQZ_Cryptography::Notification(AComponent, Operation);
}

// ---- Map lookups --------------------------------------------------------------------------------

std::string TQZ_AsymCryptography::GetSignatureByDigestOID(const std::string& DigestOID) const {
  return signingDigestMap_.GetValue(DigestOID);
}

// Reverse lookup, done by hand because the list is keyed by the digest side. In
// '1.3.14.3.2.26=1.2.3' the '=' is at index 13, so the text from 14 on is compared and the first
// 13 characters are returned. If several digests share a signature identifier, the first line
// wins; no match gives an empty string.
std::string TQZ_AsymCryptography::GetDigestOIDBySignature(const std::string& SignatureOID) const {
  for (int i = 0; i < signingDigestMap_.Count(); ++i) {
    const std::string& line = signingDigestMap_.Get(i);
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (SameText(line.substr(eq + 1), SignatureOID)) return line.substr(0, eq);
  }
  return std::string();
}

// ---- Signing ------------------------------------------------------------------------------------

void TQZ_AsymCryptography::SignData(const void* Data, uint32_t DataSize) {
  if (!IsReadyToSign()) Error(sNotReadyToSign, {GetName()});
  if (OnBeforeSign) OnBeforeSign(this, Data, DataSize);
  // If DoSign throws, OnAfterSign is skipped, so that event means the signing finished.
  DoSign(Data, DataSize);
  if (OnAfterSign) OnAfterSign(this, Data, DataSize);
}

namespace {
// Sizes are 64-bit but SignData and VerifyDataSignature take 32 bits. A bare cast would turn
// 4294967301 bytes into 5, and only those five would be signed.
uint32_t MessageSize(uint64_t size) { return CheckedInputSize(size, "Message too large: %u bytes"); }
}  // namespace

void TQZ_AsymCryptography::SignString(const std::string& S) {
  // The data pointer refers to this copy, so an event handler that changes the caller's string
  // cannot move or alter the bytes being signed.
  const std::string copy = S;
  SignData(copy.data(), MessageSize(copy.size()));
}

void TQZ_AsymCryptography::SignHexStr(const std::string& Hex) { SignString(HexStrToStr(Hex)); }

void TQZ_AsymCryptography::SignLines(const TStrings& Lines) { SignString(Lines.GetText()); }

void TQZ_AsymCryptography::SignStream(TStream& Stream) {
  TMemoryStream work;
  work.LoadFromStream(Stream);
  SignData(work.Memory(), MessageSize(static_cast<uint64_t>(work.Size())));
}

void TQZ_AsymCryptography::SignFile(const std::string& FileName) {
  TMemoryStream work;
  work.LoadFromFile(FileName);
  SignData(work.Memory(), MessageSize(static_cast<uint64_t>(work.Size())));
}

std::string TQZ_AsymCryptography::GetSignatureValueHexStr() const {
  return BytesToHexStr(signatureValue_.Memory(), static_cast<int32_t>(signatureValue_.Size()));
}

// ---- Verification -------------------------------------------------------------------------------

void TQZ_AsymCryptography::VerifyDataSignature(const void* Data, uint32_t DataSize) {
  if (!IsReadyToVerify()) Error(sNotReadyToVerify, {GetName()});
  if (signatureToVerify_.Size() == 0) Error(sNoSignatureToVerify, {GetName()});
  if (OnBeforeVerify) OnBeforeVerify(this, Data, DataSize);
  // Results of the previous run go before DoVerify, so a failed verification cannot leave an older
  // signature's digest to be read as its own.
  decryptedSignature_.Clear();
  embeddedDigestOID_.clear();
  embeddedDigestHex_.clear();
  DoVerify(Data, DataSize);
  // A separate demand on top of DoVerify: with a required digest set, a signature made with
  // another one is refused, and so is one for which no identifier was recorded. An empty
  // requirement skips the test.
  if (!requiredDigestOID_.empty() && !SameDigestOID(embeddedDigestOID_, requiredDigestOID_))
    Error(sVerifyDigestNotRequired, {GetName(), embeddedDigestOID_, requiredDigestOID_});
  if (OnAfterVerify) OnAfterVerify(this, Data, DataSize);
}

// Identifiers are compared as exact text, except that the two listed below count as one digest, in
// either order.
bool SameDigestOID(const std::string& A, const std::string& B) {
  if (A == B) return true;
  auto isSHA1 = [](const std::string& oid) { return oid == "1.3.14.3.2.26" || oid == "1.2.840.113549.2.7"; };
  return isSHA1(A) && isSHA1(B);
}

void TQZ_AsymCryptography::VerifyStringSignature(const std::string& S) {
  const std::string copy = S;
  VerifyDataSignature(copy.data(), MessageSize(copy.size()));
}

void TQZ_AsymCryptography::VerifyHexStrSignature(const std::string& Hex) { VerifyStringSignature(HexStrToStr(Hex)); }

void TQZ_AsymCryptography::VerifyLinesSignature(const TStrings& Lines) { VerifyStringSignature(Lines.GetText()); }

void TQZ_AsymCryptography::VerifyStreamSignature(TStream& Stream) {
  TMemoryStream work;
  work.LoadFromStream(Stream);
  VerifyDataSignature(work.Memory(), MessageSize(static_cast<uint64_t>(work.Size())));
}

void TQZ_AsymCryptography::VerifyFileSignature(const std::string& FileName) {
  TMemoryStream work;
  work.LoadFromFile(FileName);
  VerifyDataSignature(work.Memory(), MessageSize(static_cast<uint64_t>(work.Size())));
}

void TQZ_AsymCryptography::VerifyDERNodeSignature(const TDERNode& Node) {
  TMemoryStream work;
  // The signature is checked over the node's encoded bytes, as SaveToStream writes them.
  Node.SaveToStream(work);
  VerifyDataSignature(work.Memory(), MessageSize(static_cast<uint64_t>(work.Size())));
}

void TQZ_AsymCryptography::SetSignatureToVerify(TStream& Stream) {
  // Read aside first, so a stream that fails to load leaves the earlier signature in place.
  TMemoryStream copy;
  copy.LoadFromStream(Stream);
  signatureToVerify_.Clear();
  copy.SaveToStream(signatureToVerify_);
}

void TQZ_AsymCryptography::SetSignatureToVerifyHexStr(const std::string& Hex) {
  const std::string bytes = HexStrToStr(Hex);  // converted first: an invalid text changes nothing
  signatureToVerify_.Clear();
  signatureToVerify_.WriteString(bytes);
}

void TQZ_AsymCryptography::SetSignatureToVerifyFileName(const std::string& FileName) {
  // Unlike the two setters above, the old signature goes before the file is read, so a failed load
  // does not keep it.
  signatureToVerify_.Clear();
  signatureToVerify_.LoadFromFile(FileName);
}

std::string TQZ_AsymCryptography::GetSignatureToVerifyHexStr() const {
  return BytesToHexStr(signatureToVerify_.Memory(), static_cast<int32_t>(signatureToVerify_.Size()));
}

std::string TQZ_AsymCryptography::GetDecryptedSignatureHexStr() const {
  return BytesToHexStr(decryptedSignature_.Memory(), static_cast<int32_t>(decryptedSignature_.Size()));
}

std::string TQZ_AsymCryptography::GetDecryptedSignatureAlgorithm() const {
  // Same order as GetSignatureAlgorithm, map before standard table, but starting from the digest
  // found in the last verified signature rather than from the assigned SigningDigest.
  const std::string mapped = GetSignatureByDigestOID(embeddedDigestOID_);
  return mapped.empty() ? StandardSignatureByDigestOID(embeddedDigestOID_) : mapped;
}

// ---- Key files ----------------------------------------------------------------------------------

void TQZ_AsymCryptography::ImportPublicKey(const std::string& FileName) {
  // Goes through the setter, so importing the key already held fires no change event.
  SetPublicKeyBitValue(LoadHexStrFromFile(FileName));
}

void TQZ_AsymCryptography::ImportPrivateKey(const std::string& FileName) {
  SetPrivateKeyBitValue(LoadHexStrFromFile(FileName));
}

void TQZ_AsymCryptography::ExportPublicKey(const std::string& FileName) {
  SaveHexStrToFile(FileName, publicKeyBitValue_);
}

// The file receives the decoded bytes, not the hex text.
void TQZ_AsymCryptography::ExportPrivateKey(const std::string& FileName) {
  // The private key's file is readable by its owner only.
  SaveStringToFile(FileName, HexStrToStr(privateKeyBitValue_), true);
}

void InitializeAsymCryptoUnit() { RegisterClass(TQZ_AsymCryptography::StaticClass()); }

}  // namespace qz
