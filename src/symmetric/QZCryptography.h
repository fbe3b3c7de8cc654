// The cryptography frame shared by every cipher, symmetric and asymmetric: the encrypt and
// decrypt surface over buffers, strings, hex strings, lines, streams and files, the result
// streams, key management and all cipher events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/QZComponent.h"
#include "framework/Streams.h"
#include "framework/Strings.h"

namespace qz {

// Fired before and after each block; the handler may read or change the block in place.
// `Offset` is the block's distance from the start of the data being worked on.
using TCipherBlockEvent = std::function<void(TObject* Sender, void* Block, uint32_t Offset, uint32_t Size)>;
// Fired by the symmetric key check; set KeyValid to false to reject the key.
using TValidateKeyEvent = std::function<void(TObject* Sender, const void* Key, int32_t KeyByteLen, bool& KeyValid)>;

// The cryptography frame shared by the symmetric and asymmetric sides: encrypt and decrypt a
// buffer, string, hex string, stream or file into EncryptedData and DecryptedData (or in place
// with CipherInPlace), with the readiness checks and events around the virtual operations, key
// generation and key files.
class TQZ_Cryptography : public TQZ_Component {
  QZ_DECLARE_CLASS(TQZ_Cryptography)
 public:
  explicit TQZ_Cryptography(TComponent* AOwner);
  ~TQZ_Cryptography() override;

  // Raises sNotReadyToEncrypt (with the component's Name) when IsReadyToEncrypt is false;
  // otherwise OnBeforeEncrypt, DoEncrypt, OnAfterEncrypt.
  void Encrypt(void* Data, uint32_t Size);
  void Decrypt(void* Data, uint32_t Size);

  // The string forms copy their argument first and never change it.
  std::string EncryptString(const std::string& S);          // bytes -> ciphertext hex
  std::string EncryptHexString(const std::string& HexStr);  // hex -> ciphertext hex
  std::string DecryptHexString(const std::string& HexStr);  // hex -> plaintext hex
  std::string EncryptLines(const TStrings& Lines);          // EncryptString of the list's text
  // Replaces the list's text with DecryptHexString(HexStr): one line of plaintext hex.
  void DecryptLines(const std::string& HexStr, TStrings& Lines);
  // The stream's whole content, from position 0; in place, the stream then holds exactly the
  // result, otherwise it is unchanged and the result is in EncryptedData / DecryptedData.
  void EncryptStream(TStream& Stream);
  void DecryptStream(TStream& Stream);
  // The whole input file to the output file (created or truncated).
  void EncryptFile(const std::string& InFileName, const std::string& OutFileName);
  void DecryptFile(const std::string& InFileName, const std::string& OutFileName);

  void GenerateKeys(uint32_t KeySize);
  void LoadKeysFromFile(const std::string& FileName);
  void SaveKeysToFile(const std::string& FileName);

  std::string GetEncryptedDataHex() const;
  std::string GetDecryptedDataHex() const;
  const TMemoryStream& GetEncryptedData() const { return encrypted_; }
  const TMemoryStream& GetDecryptedData() const { return decrypted_; }

  virtual uint32_t GetKeyMinByteLen() const = 0;
  virtual uint32_t GetKeyMaxByteLen() const = 0;
  virtual bool IsReadyToEncrypt() const = 0;
  virtual bool IsReadyToDecrypt() const = 0;

  // Published, default false: Encrypt and Decrypt write over the caller's buffer instead of
  // into the result streams.
  bool GetCipherInPlace() const { return cipherInPlace_; }
  virtual void SetCipherInPlace(bool Value);

  TNotifyEvent OnBeforeEncrypt, OnAfterEncrypt, OnBeforeDecrypt, OnAfterDecrypt;
  TCipherBlockEvent OnBeforeEncryptBlock, OnAfterEncryptBlock, OnBeforeDecryptBlock, OnAfterDecryptBlock;
  TNotifyEvent OnBeforeGenKeys, OnAfterGenKeys;
  TNotifyEvent OnBeforeLoadKeys, OnAfterLoadKeys;
  TNotifyEvent OnBeforeSaveKeys, OnAfterSaveKeys;

 protected:
  virtual void DoEncrypt(void* Data, uint32_t Size) = 0;
  virtual void DoDecrypt(void* Data, uint32_t Size) = 0;
  virtual void DoGenKeys(uint32_t KeySize) = 0;
  virtual void DoLoadKeys(const std::string& FileName) = 0;
  virtual void DoSaveKeys(const std::string& FileName) = 0;

  TMemoryStream& EncryptedData() { return encrypted_; }
  TMemoryStream& DecryptedData() { return decrypted_; }

  bool cipherInPlace_ = false;

 private:
  std::string CipherHex(std::string Work, bool Encrypting);
  void CipherStream(TStream& Stream, bool Encrypting);
  void CipherFile(const std::string& In, const std::string& Out, bool Encrypting);

  TMemoryStream encrypted_;
  TMemoryStream decrypted_;
};

}  // namespace qz
