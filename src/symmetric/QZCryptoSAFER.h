// SAFER K-128 and SAFER SK-128 (64-bit block, 128-bit key), as in the designer's reference
// implementation. A 64-bit key of the K-64/SK-64 forms is the 128-bit key with both halves equal.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

constexpr int32_t SAFER_MAX_NOF_ROUNDS = 13;
// Byte 0 the round count, then 8 bytes for the first subkey and 16 per round.
constexpr uint32_t SAFER_EXT_KEY_BYTE_LEN = 1 + 8 * (1 + 2 * SAFER_MAX_NOF_ROUNDS);  // 217

// The expanded key of the component, the 217 bytes above.
struct SaferExtendedKey {
  uint8_t Bytes[SAFER_EXT_KEY_BYTE_LEN];
};

// The key schedule of a 16-byte key (bytes 0..7 the first half, 8..15 the second) into the
// 217-byte expanded key; Rounds is limited to 0..13, Strengthened selects SK-128.
void SaferKeySetup(const void* Key, uint8_t* ExtKey, int32_t Rounds, bool Strengthened);

// One 8-byte block in place, with the round count of byte 0 of the expanded key.
void SaferBlockEncrypt(const uint8_t* ExtKey, void* Block);
void SaferBlockDecrypt(const uint8_t* ExtKey, void* Block);
// `Blocks` consecutive blocks in place, each on its own (ECB): eight at a time in AVX-512 (VBMI)
// where the processor has it (and QZ_CPU_MASK leaves it).
void SaferEncryptBlocks(const uint8_t* ExtKey, void* Data, uint32_t Blocks);
void SaferDecryptBlocks(const uint8_t* ExtKey, void* Data, uint32_t Blocks);
// The path those take now: "AVX-512" or "portable".
const char* SaferPathName();

QZ_EXTERN_BLOCK_CIPHER(SaferExtendedKey);

// SAFER K-128 / SK-128 as a block cipher of the symmetric frame: 16-byte keys, NumRounds
// rounds (6..13), the strengthened schedule when UseSaferSK.
class TQZ_SaferCryptography : public TBlockCipher<SaferExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_SaferCryptography)
 public:
  explicit TQZ_SaferCryptography(TComponent* AOwner);

  uint32_t GetKeyMinByteLen() const override { return 16; }
  uint32_t GetKeyMaxByteLen() const override { return 16; }

  // Published, persisted, default 6. Clamped to 6..13; a changed count rebuilds the expanded
  // key while a key is set (no event).
  int32_t GetNumRounds() const { return numRounds_; }
  void SetNumRounds(int32_t Value);
  // Published, persisted, default true: SAFER SK-128; false: SAFER K-128. Takes effect at the
  // next encryption or decryption, which rebuild the expanded key; until then the expanded
  // key keeps the previous schedule.
  bool GetUseSaferSK() const { return useSaferSK_; }
  void SetUseSaferSK(bool Value);

 protected:
  void DoExpandKey() override;

 private:
  int32_t numRounds_ = 6;
  bool useSaferSK_ = true;
};

}  // namespace qz
