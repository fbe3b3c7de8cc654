// The block-cipher frame: user and expanded keys, key validation, the initial vector, the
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
// changes the expanded key calls KeyPropertyChanged(), or ExpandKeyAtNextOperation() where the
// property takes effect at the next operation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symmetric/QZCryptography.h"

namespace qz {

// The modes of NIST SP 800-38A: CFB and OFB feed back whole blocks; CTR counts with the whole
// block as one big-endian number from the vector (B.1), wrapping at the end of its range. CTR
// came last, so the four before it keep their values and stored names.
enum TCipherMode { cmECB, cmCBC, cmCFB, cmOFB, cmCTR };

// Padding of the ECB and CBC modes: none (the final partial block is left as it is) or PKCS #7
// (RFC 5652, 6.3). Published as "none" and "pkcs7".
enum TCipherPadding { padNone, padPKCS7 };

class TQZ_SymmCryptography;

// An encryption or decryption in pieces (TQZ_SymmCryptography::StartEncrypt/StartDecrypt), for
// messages of any size in flat memory. The result equals what Encrypt or Decrypt gives for the
// whole message, whatever the pieces: the feedback register is carried from piece to piece,
// bytes of an unfinished block wait for the next piece, and the rule for a final partial block
// applies only at Finish, as does Padding (pkcs7: added at the finish of an encryption; on a
// decryption the last block is held back until the finish, where its padding is checked and
// removed, sBadPadding otherwise). Block events fire as in the one-shot form, with Offset
// counted from the start of the message (modulo 2^32, the width of the event's field).
//
// The component must keep its key, mode and events while a stream is open, and outlive it.
class TSymmCipherStream final {
 public:
  TSymmCipherStream(TSymmCipherStream&&) = default;
  TSymmCipherStream& operator=(TSymmCipherStream&&) = default;
  ~TSymmCipherStream();  // wipes the register and the bytes held back

  // Appends to Out the result of every block the piece completes.
  void Update(const void* Data, size_t Size, std::string& Out);
  // The bytes of an unfinished block held back since the last whole block (0 .. block - 1).
  size_t PendingByteLen() const { return pending_; }
  // True when Finish would copy the held-back bytes unchanged: the rule of ECB and CBC without
  // padding for a final partial block. CFB, OFB and a stream cipher encrypt them; with padding
  // an encryption pads them and a decryption refuses them.
  bool LeavesPartialBlock() const;
  // Appends the final partial block (encrypted, or unchanged under ECB and CBC) and fires
  // OnAfterEncrypt / OnAfterDecrypt. The stream is then spent: Update and Finish raise.
  void Finish(std::string& Out);

 private:
  friend class TQZ_SymmCryptography;
  TSymmCipherStream(TQZ_SymmCryptography& Cipher, bool Encrypting);
  void Run(uint8_t* W, size_t Size);
  void Feed(const void* Data, size_t Size, std::string& Out);

  TQZ_SymmCryptography* cipher_;
  bool encrypting_;
  bool finished_ = false;
  bool pads_;
  uint32_t block_;
  size_t pending_ = 0;
  uint64_t offset_ = 0;  // bytes of the message already through the cipher
  uint8_t register_[64] = {};
  uint8_t held_[64] = {};
  std::string lastOut_;  // decrypting with padding: the last block of output, not yet given
};

// The block-cipher frame: the user key and its expansion, key checks, the initial vector, the
// four modes (ECB, CBC, CFB, OFB) with their block events, optional PKCS#7 padding, random keys,
// the symmetric key file, and the incremental form (StartEncrypt, StartDecrypt). A cipher gives
// only its key limits, its key expansion and one block each way.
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
  // The key lengths in bytes the next key may have under the current properties, for callers
  // that offer a choice (a tool, an editor): the cipher's limits, narrowed where a property fixes
  // the length (DES: exactly 8 x CipherQuant).
  virtual void GetKeyByteLenRange(uint32_t& Min, uint32_t& Max) const {
    Min = GetKeyMinByteLen();
    Max = GetKeyMaxByteLen();
  }
  // The bits of the key that the cipher lets count, where a property limits them (RC2's
  // EffectiveBits); 0 when every bit of the key counts.
  virtual uint32_t GetEffectiveKeyBits() const { return 0; }

  // The incremental forms: readiness is checked (sNotReadyToEncrypt / sNotReadyToDecrypt) and
  // OnBeforeEncrypt / OnBeforeDecrypt fires here, the key is expanded and the register set up
  // from the vector as Encrypt does; the stream's Finish fires the "after" event. The result
  // streams (EncryptedData, DecryptedData) take no part: the output goes to the caller.
  TSymmCipherStream StartEncrypt();
  TSymmCipherStream StartDecrypt();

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
  // The current mode over `Size` bytes from In to Out, from the feedback register `R`
  // (BlockByteLen bytes, set up from the vector; CTR's counter), when no block event is
  // assigned. In and Out are the same bytes, except that CFB encryption, OFB and CTR (every mode,
  // with ModesRunApart) may read apart (see OperationBytes). When Size is whole blocks, R is left
  // as the next piece needs it, in every mode: the last ciphertext block (CBC, CFB), the last
  // keystream block (OFB), the next counter (CTR); after a partial block it is left undefined.
  // The frame's own form goes block by block through BlockEncrypt and BlockDecrypt; the
  // block-cipher engine runs the same modes with the cipher's functions inlined. Results and
  // registers must be identical.
  virtual void RunModes(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting);
  // Whether RunModes takes In and Out apart in every mode (see OperationBytes).
  virtual bool ModesRunApart() const { return false; }
  // One piece of an operation: the mode over Size bytes from In to Out (the same bytes, or,
  // in CFB encryption, OFB and CTR, apart) from the register R, which is left as the next piece needs it when
  // Size is whole blocks; block events (when assigned) fire with offsets from Offset, the
  // piece's place in the message, and see the bytes in Out. The one-shot form is one piece; a stream hands whole
  // blocks, and the final partial block at its finish. A stream cipher overrides it (with no
  // register) and LeavesPartialBlock.
  virtual void CipherPiece(const uint8_t* In, uint8_t* Out, uint32_t Size, uint8_t* R, bool Encrypting,
                           uint64_t Offset);
  // Whether a final partial block stays as it is: ECB and CBC of a block cipher.
  virtual bool LeavesPartialBlock() const { return cipherMode_ == cmECB || cipherMode_ == cmCBC; }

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
  // For a cipher whose expansion reads nothing but the key and properties whose setters say
  // when they change (KeyPropertyChanged, ExpandKeyAtNextOperation): the frame then expands the
  // key when one of them has changed instead of before every operation. The block-cipher engine
  // says so for its ciphers, which leave CipherPiece as it is: the frame then hands a
  // whole-buffer operation with no block event and no padding straight to RunModes.
  void KeepExpansion() { keepsExpansion_ = true; }
  // For the setter of a property the expansion reads that takes effect at the next operation:
  // nothing is expanded now.
  void ExpandKeyAtNextOperation() { expansionCurrent_ = false; }

  // The bytes of an operation over Data: Out, where the result goes (the caller's buffer in
  // place, or the result stream sized for it), and In, what the mode reads: the caller's bytes
  // for CFB encryption, OFB and CTR, which read their input as they go, and otherwise Out, holding a
  // copy made here, well before the cipher reads it (measured faster for the other modes; see
  // symmetric/internal/BlockModes.h), unless the cipher's modes run apart (ModesRunApart): a
  // cipher as fast as the memory would spend a third of its time on that copy.
  struct TOperationBytes {
    const uint8_t* In;
    uint8_t* Out;
  };
  TOperationBytes OperationBytes(void* Data, uint32_t Size, bool Encrypting);
  // Runs DoExpandKey, first resizing the expanded key should its length have changed; nothing
  // when the cipher keeps its expansion and it is current.
  void ExpandKeyForOperation() {
    if (!keepsExpansion_ || !expansionCurrent_) ExpandKeyNow();
  }

 private:
  void Cipher(const uint8_t* In, uint8_t* Out, uint32_t n, bool Encrypting);
  // Defined in the frame's source alone, inline into the operations.
  bool RunsDirect(bool Encrypting) const;
  void CipherDirect(void* Data, uint32_t Size, bool Encrypting);
  TOperationBytes Bytes(void* Data, uint32_t Size, bool Encrypting);
  void Register(uint8_t* R) const;
  void CipherBlockByBlock(uint8_t* W, uint32_t n, uint8_t* R, bool Encrypting, uint64_t Offset);
  void InitialRegister(uint8_t* R) const;
  friend class TSymmCipherStream;
  template <typename Key>
  friend class TKeyedCipher;
  // Lends the frame the memory of a typed expanded key (`Capacity` bytes, at least every
  // CalcExtKeyByteLen): the expanded key is then its first ExtKeyByteLen bytes, and the frame
  // wipes it instead of releasing it. The lender outlives the loan: it calls ReleaseExtKeyStorage
  // in its destructor.
  void LendExtKeyStorage(void* Storage, uint32_t Capacity);
  void ReleaseExtKeyStorage();
  void ResizeExtKey(uint32_t Len);
  void ExpandKeyNow();
  void WipeExtKey();

  bool Pads() const { return padding_ == padPKCS7 && (cipherMode_ == cmECB || cipherMode_ == cmCBC); }
  TCipherMode cipherMode_ = cmECB;
  TCipherPadding padding_ = padNone;
  uint32_t blockByteLen_ = 8;
  bool hasKey_ = false;
  bool keepsExpansion_ = false;
  bool expansionCurrent_ = false;  // the expanded key is the schedule of the key and properties
  std::vector<uint8_t> userKey_;
  std::vector<uint8_t> ownExtKey_;  // the storage unless one is lent
  uint8_t* extKey_ = nullptr;
  uint32_t extKeyLen_ = 0;
  uint32_t lentCapacity_ = 0;  // 0: the frame's own storage
  std::vector<uint8_t> initVector_;
};

}  // namespace qz
