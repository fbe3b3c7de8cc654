/*
 * Puts the readiness checks and the before and after events around the virtual cipher and key
 * operations, and brings strings, streams and files down to the one buffer form. CipherHex,
 * CipherStream and CipherFile each load a working copy, refuse a length beyond 32 bits and pass
 * the copy to the public Encrypt or Decrypt. cipherInPlace_ then tells them where the result lies:
 * in the working copy, or in encrypted_ or decrypted_, which the derived class fills.
 */
#include "symmetric/QZCryptography.h"

#include "coding/QZUtils.h"

namespace qz {

QZ_IMPLEMENT_ABSTRACT(TQZ_Cryptography, TQZ_Component) {
  using T = TQZ_Cryptography;
  b.Boolean("CipherInPlace", &T::GetCipherInPlace, &T::SetCipherInPlace, false).Doc =
      "Encrypt and Decrypt write over the caller's buffer instead of EncryptedData/DecryptedData. Default False.";
  b.Event("OnBeforeEncrypt", &T::OnBeforeEncrypt);
  b.Event("OnAfterEncrypt", &T::OnAfterEncrypt);
  b.Event("OnBeforeDecrypt", &T::OnBeforeDecrypt);
  b.Event("OnAfterDecrypt", &T::OnAfterDecrypt);
  // Fired by the derived class, not here. In the symmetric ciphers, assigning one sends that
  // direction through CipherBlockByBlock instead of RunModes.
  b.Event("OnBeforeEncryptBlock", &T::OnBeforeEncryptBlock);
  b.Event("OnAfterEncryptBlock", &T::OnAfterEncryptBlock);
  b.Event("OnBeforeDecryptBlock", &T::OnBeforeDecryptBlock);
  b.Event("OnAfterDecryptBlock", &T::OnAfterDecryptBlock);
  b.Event("OnBeforeGenKeys", &T::OnBeforeGenKeys);
  b.Event("OnAfterGenKeys", &T::OnAfterGenKeys);
  b.Event("OnBeforeLoadKeys", &T::OnBeforeLoadKeys);
  b.Event("OnAfterLoadKeys", &T::OnAfterLoadKeys);
  b.Event("OnBeforeSaveKeys", &T::OnBeforeSaveKeys);
  b.Event("OnAfterSaveKeys", &T::OnAfterSaveKeys);
}

TQZ_Cryptography::TQZ_Cryptography(TComponent* AOwner) : TQZ_Component(AOwner) {}

TQZ_Cryptography::~TQZ_Cryptography() = default;

void TQZ_Cryptography::SetCipherInPlace(bool Value) { cipherInPlace_ = Value; }

// A refused call fires no event. An exception from DoEncrypt skips OnAfterEncrypt, so a handler
// cannot count on the two coming in pairs.
void TQZ_Cryptography::Encrypt(void* Data, uint32_t Size) {
  if (!IsReadyToEncrypt()) Error(sNotReadyToEncrypt, {GetName()});
  if (OnBeforeEncrypt) OnBeforeEncrypt(this);
  DoEncrypt(Data, Size);
  if (OnAfterEncrypt) OnAfterEncrypt(this);
}

void TQZ_Cryptography::Decrypt(void* Data, uint32_t Size) {
  if (!IsReadyToDecrypt()) Error(sNotReadyToDecrypt, {GetName()});
  if (OnBeforeDecrypt) OnBeforeDecrypt(this);
  DoDecrypt(Data, Size);
  if (OnAfterDecrypt) OnAfterDecrypt(this);
}

namespace {

// Hex of any length: the results of 2 GiB and more pass the coding unit's 32-bit signed count.
std::string Hex(const uint8_t* Data, size_t Size) {
  std::string out(2 * Size, '\0');
  if (Size) detail::HexEncode(Data, Size, false, out.data());
  return out;
}

// Takes 64 bits so that the check sees the true length: narrowed first, 4294967304 bytes would
// pass as 8.
uint32_t InputSize(uint64_t Size, bool Encrypting) {
  return CheckedInputSize(Size,
                          Encrypting ? "Input too large to encrypt: %u bytes" : "Input too large to decrypt: %u bytes");
}

}  // namespace

// `Work` is the operation's own copy of the bytes: the caller's string is never written.
std::string TQZ_Cryptography::CipherHex(std::string Work, bool Encrypting) {
  const uint32_t size = InputSize(Work.size(), Encrypting);
  if (Encrypting)
    Encrypt(Work.data(), size);
  else
    Decrypt(Work.data(), size);
  // In place, the result has replaced the bytes of Work at the same length. Otherwise its length
  // can differ: 8 bytes padded with PKCS #7 for 8-byte blocks become 16, so 32 hex digits.
  if (cipherInPlace_) return Hex(reinterpret_cast<const uint8_t*>(Work.data()), Work.size());
  return Encrypting ? GetEncryptedDataHex() : GetDecryptedDataHex();
}

std::string TQZ_Cryptography::EncryptString(const std::string& S) { return CipherHex(S, true); }

std::string TQZ_Cryptography::EncryptHexString(const std::string& HexStr) {
  return CipherHex(HexStrToStr(HexStr), true);
}

std::string TQZ_Cryptography::DecryptHexString(const std::string& HexStr) {
  return CipherHex(HexStrToStr(HexStr), false);
}

std::string TQZ_Cryptography::EncryptLines(const TStrings& Lines) { return EncryptString(Lines.GetText()); }

void TQZ_Cryptography::DecryptLines(const std::string& HexStr, TStrings& Lines) {
  // Decryption finishes before the list is touched, so a failure leaves Lines as it was.
  Lines.SetText(DecryptHexString(HexStr));
}

void TQZ_Cryptography::CipherStream(TStream& Stream, bool Encrypting) {
  // Checked before a byte is read: in place, a cut-short run would write back the rest in clear.
  InputSize(static_cast<uint64_t>(Stream.GetSize()), Encrypting);
  TMemoryStream work;
  work.LoadFromStream(Stream);  // the whole content, whatever the position
  const uint32_t size = InputSize(static_cast<uint64_t>(work.Size()), Encrypting);
  if (Encrypting)
    Encrypt(work.Memory(), size);
  else
    Decrypt(work.Memory(), size);
  if (!cipherInPlace_) return;
  Stream.SetPosition(0);
  work.SaveToStream(Stream);
  // Writing does not shorten a stream, so old bytes past the result are cut off here.
  if (Stream.GetSize() != work.Size()) Stream.SetSize(work.Size());
}

void TQZ_Cryptography::EncryptStream(TStream& Stream) { CipherStream(Stream, true); }

void TQZ_Cryptography::DecryptStream(TStream& Stream) { CipherStream(Stream, false); }

void TQZ_Cryptography::CipherFile(const std::string& In, const std::string& Out, bool Encrypting) {
  TFileStream in(In, fmOpenRead);
  // Refuses an oversized file before loading it; the loaded length is checked again because that
  // is the one passed on.
  InputSize(static_cast<uint64_t>(in.GetSize()), Encrypting);
  TMemoryStream work;
  work.LoadFromStream(in);
  const uint32_t size = InputSize(static_cast<uint64_t>(work.Size()), Encrypting);
  if (Encrypting)
    Encrypt(work.Memory(), size);
  else
    Decrypt(work.Memory(), size);
  // A decrypted file is the plaintext: new, it is its owner's alone (an existing one keeps its mode).
  const TFileRights rights = Encrypting ? TFileRights::Shared : TFileRights::PrivateIfNew;
  (cipherInPlace_ ? work : Encrypting ? encrypted_ : decrypted_).SaveToFile(Out, rights);
}

void TQZ_Cryptography::EncryptFile(const std::string& InFileName, const std::string& OutFileName) {
  CipherFile(InFileName, OutFileName, true);
}

void TQZ_Cryptography::DecryptFile(const std::string& InFileName, const std::string& OutFileName) {
  CipherFile(InFileName, OutFileName, false);
}

// The symmetric DoGenKeys sets both key and vector, so OnChangeKey and OnChangeInitVector fire
// between these two events.
void TQZ_Cryptography::GenerateKeys(uint32_t KeySize) {
  if (OnBeforeGenKeys) OnBeforeGenKeys(this);
  DoGenKeys(KeySize);
  if (OnAfterGenKeys) OnAfterGenKeys(this);
}

void TQZ_Cryptography::LoadKeysFromFile(const std::string& FileName) {
  if (OnBeforeLoadKeys) OnBeforeLoadKeys(this);
  // The symmetric form sets the key before the vector, so a vector that raises leaves the new key
  // in force.
  DoLoadKeys(FileName);
  if (OnAfterLoadKeys) OnAfterLoadKeys(this);
}

void TQZ_Cryptography::SaveKeysToFile(const std::string& FileName) {
  if (OnBeforeSaveKeys) OnBeforeSaveKeys(this);
  DoSaveKeys(FileName);
  // Fires even when the symmetric DoSaveKeys had neither key nor vector and wrote no file.
  if (OnAfterSaveKeys) OnAfterSaveKeys(this);
}

// A symmetric in-place run leaves encrypted_ alone, so this still returns the earlier result.
std::string TQZ_Cryptography::GetEncryptedDataHex() const {
  return Hex(encrypted_.Memory(), static_cast<size_t>(encrypted_.Size()));
}

// Empty after a symmetric decryption refused for bad padding, which clears decrypted_ before
// raising.
std::string TQZ_Cryptography::GetDecryptedDataHex() const {
  return Hex(decrypted_.Memory(), static_cast<size_t>(decrypted_.Size()));
}

}  // namespace qz
