// The Data Encryption Standard (FIPS 46-3): single DES, triple DES in the encrypt-decrypt-encrypt
// form with three independent keys (NIST SP 800-67, keying option 1), and "multiple DES", a chain
// of 1 to 32 DES passes, each with its own key, each an encryption or a decryption.
//
// Byte and bit order are the standard's: bit 1 is the most significant bit of byte 0. The
// lowest bit of each key byte (the parity bit) is ignored.
//
// Key schedule layout (kDESKeyScheduleBytes = 128 bytes): the round keys K1..K16 in round order,
// 8 bytes each. Byte j of a round key holds the six key bits that enter S-box j+1, first bit
// (in the standard's numbering) in bit 0, sixth in bit 5; bits 6 and 7 are always 0. A triple
// schedule is three such schedules for key bytes 0-7, 8-15 and 16-23; a multiple schedule is n of
// them for key bytes 8i..8i+7.
#pragma once

#include <cstdint>
#include <string>

#include "symmetric/QZBlockCipher.h"

namespace qz {

constexpr uint32_t kDESBlockBytes = 8;
constexpr uint32_t kDESKeyBytes = 8;
constexpr uint32_t kDESKeyScheduleBytes = 128;
constexpr uint32_t kDESMaxPasses = 32;

// Writes the 128-byte schedule of an 8-byte key.
void DESKeySetup(const void* Key, void* KeySchedule);
// The three schedules (384 bytes) of a 24-byte key.
void DESTripleKeySetup(const void* Key, void* KeySchedule);
// The (KeyByteLen div 8) schedules of a key of KeyByteLen bytes; at most 32 keys (256 bytes) are
// expanded, the rest of a longer key is ignored, matching DESExtBlockCipher.
void DESExtKeySetup(const void* Key, uint32_t KeyByteLen, void* KeySchedule);

// One DES encryption (Encrypt true) or decryption of the 8-byte block, in place.
void DESBlockCipher(const void* KeySchedule, void* Block, bool Encrypt);
// Triple DES over three schedules: encrypting E(K1), D(K2), E(K3); decrypting D(K3), E(K2), D(K1).
void DESTripleBlockCipher(const void* KeySchedule, void* Block, bool Encrypt);
// Multiple DES over n = KeyByteLen div 8 schedules (reduced to 32). Encrypting runs passes
// 0..n-1, pass i a DES encryption with key i when bit i of Mask is 1, a decryption when it is 0;
// decrypting runs the exact inverse, passes n-1..0 with the opposite direction.
void DESExtBlockCipher(const void* KeySchedule, void* Block, uint32_t KeyByteLen, uint32_t Mask, bool Encrypt);

// The path the many-blocks functions take now: "AVX-512" (64 blocks at once, byte-sliced, with
// AVX-512 F, BW, VBMI and GFNI), "AVX2" (32 at once) or "portable".
const char* DESPathName();

// The expanded key of the component: the schedule of each 8-byte key (the bytes the frame
// shows), then, beyond them, the number of passes and the mask they were expanded with.
struct DESExtendedKey {
  uint8_t Schedules[kDESMaxPasses][kDESKeyScheduleBytes];
  uint32_t Passes;
  uint32_t Mask;
};

QZ_EXTERN_BLOCK_CIPHER(DESExtendedKey);

// DES in the block-cipher frame. The key holds CipherQuant 8-byte keys: one is single DES, three
// triple DES (E-D-E, CipherMask not used), any other number multiple DES with CipherMask. The
// expanded key is the schedule of each 8-byte key, 128 bytes each, in the layout above.
class TQZ_DESCryptography final : public TBlockCipher<DESExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_DESCryptography)
 public:
  explicit TQZ_DESCryptography(TComponent* AOwner);
  uint32_t GetKeyMinByteLen() const override { return 8; }
  uint32_t GetKeyMaxByteLen() const override { return 256; }
  void GetKeyByteLenRange(uint32_t& Min, uint32_t& Max) const override { Min = Max = kDESKeyBytes * cipherQuant_; }

  // Published, persisted with default 5. Multiple DES only: bit i set makes pass i an encryption
  // (clear: a decryption) when the component encrypts. Written as it is: no event, no expansion
  // now (the next operation expands the key again, and so takes the mask then).
  uint32_t GetCipherMask() const { return cipherMask_; }
  void SetCipherMask(uint32_t Value) {
    cipherMask_ = Value;
    ExpandKeyAtNextOperation();
  }
  // Published, persisted with default 3 (restored before the key). The number of 8-byte keys
  // the next key must hold; values above 32 are stored as 32. A change fires
  // OnChangeCipherQuant; the current key is neither checked again nor cleared.
  uint32_t GetCipherQuant() const { return cipherQuant_; }
  void SetCipherQuant(uint32_t Value);
  // Published, not persisted: the mask as CipherQuant letters, E (encrypting pass) or D, pass 0
  // first. Setting reads the letters in either case, character i giving bit i (none beyond the
  // 32nd); any other character raises sDESInvalidCipherMask and leaves the mask as it was.
  std::string GetCipherMaskText() const;
  void SetCipherMaskText(const std::string& Value);

  TNotifyEvent OnChangeCipherQuant;

 protected:
  uint32_t CalcExtKeyByteLen() const override { return UserKeyByteLen() / kDESKeyBytes * kDESKeyScheduleBytes; }
  // The length must be exactly 8 x CipherQuant bytes (sDESInvalidKeyQuant), then the frame's
  // checks.
  void DoValidateKey(const void* Key, uint32_t KeyByteLen) override;
  // Expands the key and chooses single, triple or multiple DES by its length, once.
  void DoExpandKey() override;

 private:
  uint32_t cipherMask_ = 5;
  uint32_t cipherQuant_ = 3;
};

}  // namespace qz
