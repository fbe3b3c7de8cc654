// Skipjack (64-bit block, 80-bit key, 32 rounds), in the byte order of the algorithm's published
// worked example: key byte 0 is cv0, the block is the words w1..w4, each high byte first.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// Ten tables, table i holding F[x xor key[i]] at position x: every F look-up of the G
// permutation with key byte i becomes one look-up in table i.
struct SkipJackExtendedKey {
  uint8_t T[10][256];
};
static_assert(sizeof(SkipJackExtendedKey) == 2560);

// Builds the tables from a 10-byte key.
void SkipJackKeySetup(const void* Key, SkipJackExtendedKey* ExtKey);

// One 8-byte block in place.
void SkipJackBlockEncrypt(const SkipJackExtendedKey* ExtKey, void* Block);
void SkipJackBlockDecrypt(const SkipJackExtendedKey* ExtKey, void* Block);
// The path the many-blocks functions take on this processor under the feature mask: "AVX-512"
// (64 blocks byte-sliced in eight 512-bit registers, with AVX-512 VBMI) or "portable" (four
// scalar blocks side by side).
const char* SkipJackPathName();
// `Blocks` consecutive blocks in place, each on its own (ECB).
void SkipJackEncryptBlocks(const SkipJackExtendedKey* ExtKey, void* Data, uint32_t Blocks);
void SkipJackDecryptBlocks(const SkipJackExtendedKey* ExtKey, void* Data, uint32_t Blocks);

QZ_EXTERN_BLOCK_CIPHER(SkipJackExtendedKey);

// Skipjack as a block cipher of the symmetric frame: 10-byte keys, no properties of its own.
class TQZ_SkipJackCryptography : public TBlockCipher<SkipJackExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_SkipJackCryptography)
 public:
  explicit TQZ_SkipJackCryptography(TComponent* AOwner);

  uint32_t GetKeyMinByteLen() const override { return 10; }
  uint32_t GetKeyMaxByteLen() const override { return 10; }

 protected:
  void DoExpandKey() override;
};

}  // namespace qz
