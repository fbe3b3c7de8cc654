// The block-cipher frame: user and expanded keys, key validation, the initial vector, the four
// block modes (once for all ciphers), block events, random keys and the symmetric key file.
//
// A cipher supplies only the block-cipher contract: its key limits (GetKeyMinByteLen,
// GetKeyMaxByteLen), CalcExtKeyByteLen, DoExpandKey (fills ExtKey from UserKey and the cipher's
// properties; may run any number of times), and BlockEncrypt/BlockDecrypt of one block in place
// with the expanded key, keeping no state between calls. Optionally DoValidateKey (its own rule,
// then the inherited checks), SetCipherMode, DoEncrypt/DoDecrypt (a stream cipher), and RunModes,
// the modes over whole data that the frame takes when no block event is assigned. The ciphers of
// the library come through the block-cipher engine (symmetric/QZBlockCipher.h), which supplies
// all of that from a typed key and the cipher's block functions. A setter of a property that
// changes the expanded key calls KeyPropertyChanged().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symmetric/QZCryptography.h"

namespace qz {

enum TCipherMode { cmECB, cmCBC, cmCFB, cmOFB };

// Padding of the ECB and CBC modes: none (the final partial block is left as it is) or PKCS #7
// (RFC 5652, 6.3). Published as "none" and "pkcs7".
enum TCipherPadding { padNone, padPKCS7 };

class TQZ_SymmCryptography : public TQZ_Cryptography {
  QZ_DECLARE_CLASS(TQZ_SymmCryptography)
 public:
  explicit TQZ_SymmCryptography(TComponent* AOwner);
  ~TQZ_SymmCryptography() override;

  // Installs a key: a null pointer clears it (no event); otherwise ValidateKey, store, UpdateKey,
  // then OnChangeKey. A failed check changes nothing.
  void SetUserKey(const void* Key, uint32_t KeyByteLen);
  // DoValidateKey, then the application's OnPostValidateKey.
  void ValidateKey(const void* Key, uint32_t KeyByteLen);
  // Recomputes the expanded key's length and contents from the user key and the properties.
  void UpdateKey();
  // Installs the initial vector (null: none), then OnChangeInitVector.
  void SetInitVector(const void* IV, uint32_t IVByteLen);
  std::string GetExtKeyHexStr() const;

  // Published, persisted with default cmECB.
  TCipherMode GetCipherMode() const { return cipherMode_; }
  virtual void SetCipherMode(TCipherMode Value);
  // Published, persisted with default none (the default is not written, so saved forms and the
  // results of existing components stay as they were). With pkcs7, ECB and CBC encryption add
  // 1..BlockByteLen bytes, each holding their count, and decryption checks and removes them: a
  // length that is not a non-zero multiple of the block, or any padding byte wrong, raises
  // sBadPadding (one message whatever failed) and leaves DecryptedData empty. Padding changes the
  // length, so it works on the result streams only: with CipherInPlace it raises
  // sPaddingInPlace. CFB, OFB and stream ciphers ignore it.
  TCipherPadding GetPadding() const { return padding_; }
  void SetPadding(TCipherPadding Value) { padding_ = Value; }

  // Published key and vector, as hex (persisted when not empty) and as raw text (not
  // persisted). An empty value clears. Invalid hex raises EConvertError before anything changes.
  std::string GetKeyHexStr() const;
  void SetKeyHexStr(const std::string& Value);
  std::string GetKeyText() const;
  void SetKeyText(const std::string& Value);
  std::string GetInitVectorHexStr() const;
  void SetInitVectorHexStr(const std::string& Value);
  std::string GetInitVectorText() const;
  void SetInitVectorText(const std::string& Value);

  const uint8_t* UserKey() const { return userKey_.data(); }
  uint32_t UserKeyByteLen() const { return static_cast<uint32_t>(userKey_.size()); }
  const uint8_t* ExtKey() const { return extKeyLen_ ? extKey_ : nullptr; }
  uint32_t ExtKeyByteLen() const { return extKeyLen_; }
  const uint8_t* InitVector() const { return initVector_.data(); }
  uint32_t InitVectorByteLen() const { return static_cast<uint32_t>(initVector_.size()); }
  uint32_t BlockByteLen() const { return blockByteLen_; }

  bool IsReadyToEncrypt() const override { return extKeyLen_ != 0; }
  bool IsReadyToDecrypt() const override { return extKeyLen_ != 0; }

  TNotifyEvent OnChangeKey;
  TNotifyEvent OnChangeInitVector;
  TValidateKeyEvent OnPostValidateKey;

 protected:
  virtual uint32_t CalcExtKeyByteLen() const = 0;
  virtual void BlockEncrypt(void* Block) = 0;
  virtual void BlockDecrypt(void* Block) = 0;
  virtual void DoExpandKey() = 0;
  // Key too short / too long / null, in that order, as ErrorCipher.
  virtual void DoValidateKey(const void* Key, uint32_t KeyByteLen);
  // The current mode over the `Size` working bytes, from the feedback register `R`
  // (BlockByteLen bytes, set up from the vector), when no block event is assigned. The frame's
  // own form goes block by block through BlockEncrypt/BlockDecrypt; the block-cipher engine runs
  // the same modes with the cipher's functions inlined. Results must be identical.
  virtual void RunModes(uint8_t* Data, uint32_t Size, uint8_t* R, bool Encrypting);

  void DoEncrypt(void* Data, uint32_t Size) override;
  void DoDecrypt(void* Data, uint32_t Size) override;
  void DoGenKeys(uint32_t KeySize) override;
  void DoLoadKeys(const std::string& FileName) override;
  void DoSaveKeys(const std::string& FileName) override;

  // For setters of properties that change the expanded key: UpdateKey, but only while a key is
  // set (otherwise the component would report ready without a key). No OnChangeKey.
  void KeyPropertyChanged();
  bool HasKey() const { return hasKey_; }
  uint8_t* MutableExtKey() { return extKeyLen_ ? extKey_ : nullptr; }
  void SetBlockByteLen(uint32_t Len) { blockByteLen_ = Len; }
  // Lends the frame the memory of a typed expanded key (`Capacity` bytes, at least every
  // CalcExtKeyByteLen): the expanded key is then its first ExtKeyByteLen bytes, and the frame
  // wipes it instead of releasing it. The lender outlives the loan: it calls ReleaseExtKeyStorage
  // in its destructor.
  void LendExtKeyStorage(void* Storage, uint32_t Capacity);
  void ReleaseExtKeyStorage();

  // The working bytes of an operation: the caller's buffer in place, or the result stream
  // filled with a copy of it.
  uint8_t* WorkingBytes(void* Data, uint32_t Size, bool Encrypting);
  // Runs DoExpandKey, first resizing the expanded key should its length have changed.
  void ExpandKeyForOperation();

 private:
  void Cipher(uint8_t* W, uint32_t n, bool Encrypting);
  void CipherBlockByBlock(uint8_t* W, uint32_t n, uint8_t* R, bool Encrypting);
  void ResizeExtKey(uint32_t Len);
  void WipeExtKey();

  bool Pads() const { return padding_ == padPKCS7 && (cipherMode_ == cmECB || cipherMode_ == cmCBC); }
  TCipherMode cipherMode_ = cmECB;
  TCipherPadding padding_ = padNone;
  uint32_t blockByteLen_ = 8;
  bool hasKey_ = false;
  std::vector<uint8_t> userKey_;
  std::vector<uint8_t> ownExtKey_;  // the storage unless one is lent
  uint8_t* extKey_ = nullptr;
  uint32_t extKeyLen_ = 0;
  uint32_t lentCapacity_ = 0;  // 0: the frame's own storage
  std::vector<uint8_t> initVector_;
};

}  // namespace qz
