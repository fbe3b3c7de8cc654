// IDEA: the free functions over the expanded key and one 8-byte block.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// The expanded key, 106 host words of 16 bits (bytes little-endian): the 52 encryption subkeys in
// the order the rounds use them, one unused word, the 52 decryption subkeys in the order the same
// round function uses them to decrypt, one unused word.
struct IdeaExtendedKey {
  uint16_t Enc[52];
  uint16_t Unused1;
  uint16_t Dec[52];
  uint16_t Unused2;
};
static_assert(sizeof(IdeaExtendedKey) == 212);

// One block: four big-endian 16-bit words.
using IdeaData = uint8_t[8];

// The key is exactly 16 bytes: eight big-endian 16-bit words.
void IdeaKeySetup(const void* Key, IdeaExtendedKey& ExtKey);
void IdeaBlockEncrypt(const IdeaExtendedKey& ExtKey, void* Data);
void IdeaBlockDecrypt(const IdeaExtendedKey& ExtKey, void* Data);
// The path the many-blocks functions take on this processor under the feature mask: "AVX-512"
// (32 blocks per four 512-bit registers), "AVX2" (16 per four 256-bit ones) or "portable"
// (two scalar blocks side by side).
const char* IdeaPathName();
// `Blocks` consecutive blocks in place, each on its own (ECB).
void IdeaEncryptBlocks(const IdeaExtendedKey& ExtKey, void* Data, uint32_t Blocks);
void IdeaDecryptBlocks(const IdeaExtendedKey& ExtKey, void* Data, uint32_t Blocks);

// Multiplication modulo 2^16 + 1 with the word 0 standing for 2^16, and its inverse
// (0 and 1 are their own inverses).
uint16_t IdeaMul(uint16_t a, uint16_t b);
uint16_t IdeaMulInv(uint16_t x);

QZ_EXTERN_BLOCK_CIPHER(IdeaExtendedKey);

// IDEA in the block-cipher frame: keys of exactly 16 bytes, a 212-byte expanded key holding both
// directions' subkeys. No properties of its own.
class TQZ_IDEACryptography final : public TBlockCipher<IdeaExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_IDEACryptography)
 public:
  explicit TQZ_IDEACryptography(TComponent* AOwner);
  uint32_t GetKeyMinByteLen() const override { return 16; }
  uint32_t GetKeyMaxByteLen() const override { return 16; }

 protected:
  void DoExpandKey() override;
};

}  // namespace qz
