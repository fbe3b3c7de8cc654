// RC2 (RFC 2268): the free functions over the expanded key and one 8-byte block.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// The expanded key bytes L[0..127] of RFC 2268; the rounds read them as the 64 little-endian
// words K[0..63], which is what this layout holds on a little-endian host.
struct RC2ExtendedKey {
  uint16_t K[64];
};
static_assert(sizeof(RC2ExtendedKey) == 128);

// One block: four little-endian 16-bit words R[0..3].
using RC2Data = uint8_t[8];

// The RFC 2268 key expansion of 1 to 128 key bytes (longer keys are cut to 128, an empty one
// acts as a single zero byte). The effective bit count is taken modulo 256, as one byte; a
// multiple of 256 acts as 255, because a count of 0 is outside the schedule (its mask step
// would fall one byte beyond the 128).
void RC2KeySetup(const void* Key, uint32_t KeyByteLen, uint32_t EffectiveBits, RC2ExtendedKey& ExtKey);
void RC2BlockEncrypt(const RC2ExtendedKey& ExtKey, void* Data);
void RC2BlockDecrypt(const RC2ExtendedKey& ExtKey, void* Data);
// The path the many-blocks functions take on this processor under the feature mask: "AVX-512"
// (32 blocks per four 512-bit registers), "AVX2" (16 per four 256-bit ones) or "portable"
// (one block at a time).
const char* RC2PathName();
// `Blocks` consecutive blocks in place, each on its own (ECB).
void RC2EncryptBlocks(const RC2ExtendedKey& ExtKey, void* Data, uint32_t Blocks);
void RC2DecryptBlocks(const RC2ExtendedKey& ExtKey, void* Data, uint32_t Blocks);

QZ_EXTERN_BLOCK_CIPHER(RC2ExtendedKey);

// RC2 in the block-cipher frame: keys of 1 to 128 bytes, a 128-byte expanded key, and the
// effective key length in bits as a published property.
class TQZ_RC2Cryptography final : public TBlockCipher<RC2ExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_RC2Cryptography)
 public:
  explicit TQZ_RC2Cryptography(TComponent* AOwner);
  uint32_t GetKeyMinByteLen() const override { return 1; }
  uint32_t GetKeyMaxByteLen() const override { return 128; }

  // Published, persisted with default 128. A value below 40 is stored as 40. The schedule uses it
  // modulo 256 (300 acts as 44, 257 as 1; a multiple of 256 as 255). A change re-expands a key
  // that is set, at once and without OnChangeKey.
  uint32_t GetEffectiveBits() const { return effectiveBits_; }
  void SetEffectiveBits(uint32_t Value);
  uint32_t GetEffectiveKeyBits() const override { return effectiveBits_; }

 protected:
  void DoExpandKey() override;

 private:
  uint32_t effectiveBits_ = 128;
};

}  // namespace qz
