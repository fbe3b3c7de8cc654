// CAST-128 (RFC 2144): the free functions over the expanded key and one 8-byte block.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// The expanded key: for rounds 1..16 the masking key Km_i, then the rotation Kr_i (0..31) in a
// whole word; host words, so their bytes read little-endian.
using CASTExtendedKey = uint32_t[32];
// One block: two big-endian 32-bit halves L, R.
using CASTData = uint8_t[8];

// Zero-pads the key to 16 bytes (longer keys are cut to 16) and derives the RFC 2144 subkeys.
void CASTKeySetup(const void* Key, uint32_t KeyByteLen, CASTExtendedKey& ExtKey);
// One block in place, always 16 rounds whatever the key length.
void CASTBlockEncrypt(const CASTExtendedKey& ExtKey, void* Data);
void CASTBlockDecrypt(const CASTExtendedKey& ExtKey, void* Data);
// `Blocks` consecutive blocks in place, each on its own (ECB): many at a time in AVX-512 or AVX2
// where the processor has them (and QZ_CPU_MASK leaves them), else two interleaved.
void CASTEncryptBlocks(const CASTExtendedKey& ExtKey, void* Data, uint32_t Blocks);
void CASTDecryptBlocks(const CASTExtendedKey& ExtKey, void* Data, uint32_t Blocks);
// The path those take now: "AVX-512", "AVX2" or "portable".
const char* CASTPathName();

QZ_EXTERN_BLOCK_CIPHER(CASTExtendedKey);

// CAST-128 in the block-cipher frame: keys of 0 to 16 bytes, zero-padded, always 16 rounds (so
// keys of 10 bytes or fewer do not give the 12-round results of RFC 2144); a 128-byte expanded
// key. No properties of its own.
class TQZ_CASTCryptography final : public TBlockCipher<CASTExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_CASTCryptography)
 public:
  explicit TQZ_CASTCryptography(TComponent* AOwner);
  uint32_t GetKeyMinByteLen() const override { return 0; }
  uint32_t GetKeyMaxByteLen() const override { return 16; }

 protected:
  void DoExpandKey() override;
};

}  // namespace qz
