// RC5-32/r/b (32-bit words, 64-bit blocks), as in the designer's paper and reference code.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// One block: two little-endian 32-bit words, A from bytes 0..3 and B from bytes 4..7.
struct RC5Data {
  uint32_t A;
  uint32_t B;
};

// The expanded key: the table S (round keys in words 0..2r+1, the rest keeps its starting
// values) and, in word 64, the round count r.
struct RC5ExtendedKey {
  uint32_t S[64];
  uint32_t Rounds;
};
static_assert(sizeof(RC5Data) == 8);
static_assert(sizeof(RC5ExtendedKey) == 260);

// The key schedule for KeyByteLen bytes (0..256; more are ignored) and Rounds rounds
// (limited to 0..31). Key may be null when KeyByteLen is 0.
void RC5KeySetup(const void* Key, uint32_t KeyByteLen, int32_t Rounds, RC5ExtendedKey* ExtKey);

// One block in place, with the round count of the expanded key.
void RC5BlockEncrypt(const RC5ExtendedKey* ExtKey, RC5Data* Data);
void RC5BlockDecrypt(const RC5ExtendedKey* ExtKey, RC5Data* Data);
// The path the many-blocks functions take on this processor under the feature mask: "AVX2"
// (eight blocks per 256-bit register pair) or "portable" (four scalar blocks side by side).
const char* RC5PathName();
// `Blocks` consecutive 8-byte blocks in place, each on its own (ECB); any alignment.
void RC5EncryptBlocks(const RC5ExtendedKey* ExtKey, void* Data, uint32_t Blocks);
void RC5DecryptBlocks(const RC5ExtendedKey* ExtKey, void* Data, uint32_t Blocks);

QZ_EXTERN_BLOCK_CIPHER(RC5ExtendedKey);

// RC5-32/r/b as a block cipher of the symmetric frame: keys of 0 to 256 bytes, NumRounds
// rounds (12..31).
class TQZ_RC5Cryptography : public TBlockCipher<RC5ExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_RC5Cryptography)
 public:
  explicit TQZ_RC5Cryptography(TComponent* AOwner);

  uint32_t GetKeyMinByteLen() const override { return 0; }
  uint32_t GetKeyMaxByteLen() const override { return 256; }

  // Published, persisted, default 12. Clamped to 12..31; a changed count rebuilds the
  // expanded key while a key is set (no event).
  int32_t GetNumRounds() const { return numRounds_; }
  void SetNumRounds(int32_t Value);

 protected:
  void DoExpandKey() override;

 private:
  int32_t numRounds_ = 12;
};

}  // namespace qz
