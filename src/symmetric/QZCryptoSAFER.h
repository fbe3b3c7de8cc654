// SAFER K-128 and SAFER SK-128 (64-bit block, 128-bit key), as in the designer's reference
// implementation. A 64-bit key of the K-64/SK-64 forms is the 128-bit key with both halves equal.
#pragma once

#include <cstdint>

namespace qz {

constexpr int32_t SAFER_MAX_NOF_ROUNDS = 13;
// Byte 0 the round count, then 8 bytes for the first subkey and 16 per round.
constexpr uint32_t SAFER_EXT_KEY_BYTE_LEN = 1 + 8 * (1 + 2 * SAFER_MAX_NOF_ROUNDS);  // 217

// The key schedule of a 16-byte key (bytes 0..7 the first half, 8..15 the second) into the
// 217-byte expanded key; Rounds is limited to 0..13, Strengthened selects SK-128.
void SaferKeySetup(const void* Key, uint8_t* ExtKey, int32_t Rounds, bool Strengthened);

// One 8-byte block in place, with the round count of byte 0 of the expanded key.
void SaferBlockEncrypt(const uint8_t* ExtKey, void* Block);
void SaferBlockDecrypt(const uint8_t* ExtKey, void* Block);

}  // namespace qz
