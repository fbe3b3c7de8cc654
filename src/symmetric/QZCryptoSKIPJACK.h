// Skipjack (64-bit block, 80-bit key, 32 rounds), in the byte order of its declassified
// specification: key byte 0 is cv0, the block is the words w1..w4, each high byte first.
#pragma once

#include <cstdint>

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

}  // namespace qz
