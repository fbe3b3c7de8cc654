// RC4, the stream cipher: its state as the expanded key, key setup and keystream.
#pragma once

#include <bit>
#include <cstdint>

namespace qz {

// The RC4 state, kept as the expanded key: every field a 32-bit little-endian integer, so
// that the key's hex display shows i, j and then the permutation.
struct RC4ExtendedKey {
  uint32_t i;
  uint32_t j;
  uint32_t S[256];
};
static_assert(sizeof(RC4ExtendedKey) == 1032);
static_assert(std::endian::native == std::endian::little,
              "the expanded key layout is little-endian and is used in place");

// The key-scheduling algorithm: a permutation of 0..255 mixed with the key bytes, i = j = 0.
// KeyByteLen must not be 0.
void RC4KeySetup(const void* Key, uint32_t KeyByteLen, RC4ExtendedKey* ExtKey);

// Xors Len bytes in place with the next keystream bytes and stores the advanced indices, so
// that consecutive calls continue one keystream.
void RC4BlockCipher(RC4ExtendedKey* ExtKey, void* Data, uint32_t Len);

}  // namespace qz
