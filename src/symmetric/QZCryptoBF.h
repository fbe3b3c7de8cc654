// Blowfish: the free functions over the expanded key and one 8-byte block.
#pragma once

#include <cstdint>

#include "symmetric/QZBlockCipher.h"

namespace qz {

// The expanded key: the 18 P-array words, then S1..S4 of 256 words each, host words (so their
// bytes read little-endian, as GetExtKeyHexStr shows them). With no key it is the initial table
// made of the fractional hex digits of pi.
struct BFExtendedKey {
  uint32_t P[18];
  uint32_t S[4][256];
};
static_assert(sizeof(BFExtendedKey) == 4168);

// One block: two big-endian 32-bit halves L, R.
using BfData = uint8_t[8];

// Installs the initial table and, for a key of 1 or more bytes, runs the standard schedule over
// its first 72 bytes (all of them reach the 18 P entries; 0 bytes leave the table unkeyed).
void BFKeySetup(const void* Key, uint32_t KeyByteLen, BFExtendedKey& ExtKey);
// One block in place.
void BFBlockEncrypt(const BFExtendedKey& ExtKey, void* Data);
void BFBlockDecrypt(const BFExtendedKey& ExtKey, void* Data);
// `Blocks` consecutive blocks in place, each on its own (ECB): many at a time in AVX2 where the
// processor has it (and QZ_CPU_MASK leaves it), else two interleaved.
void BFEncryptBlocks(const BFExtendedKey& ExtKey, void* Data, uint32_t Blocks);
void BFDecryptBlocks(const BFExtendedKey& ExtKey, void* Data, uint32_t Blocks);
// The path those take now: "AVX2" or "portable".
const char* BFPathName();

QZ_EXTERN_BLOCK_CIPHER(BFExtendedKey);

// Blowfish in the block-cipher frame: keys of 0 to 72 bytes (an empty key, set through a pointer,
// leaves the pi tables unkeyed), a 4168-byte expanded key. No properties of its own.
class TQZ_BFCryptography final : public TBlockCipher<BFExtendedKey> {
  QZ_DECLARE_CLASS(TQZ_BFCryptography)
 public:
  explicit TQZ_BFCryptography(TComponent* AOwner);
  uint32_t GetKeyMinByteLen() const override { return 0; }
  uint32_t GetKeyMaxByteLen() const override { return 72; }

 protected:
  void DoExpandKey() override;
};

}  // namespace qz
