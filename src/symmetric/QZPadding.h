// PKCS #7 padding (RFC 5652, 6.3) for block modes: 1 to B bytes, each holding the count.
#pragma once

#include <cstdint>

namespace qz {

// The padding bytes to add to `Size` bytes for blocks of `Block` (1..255) bytes: always 1..Block.
inline uint32_t PKCS7PadByteLen(uint32_t Size, uint32_t Block) { return Block - Size % Block; }

// Writes `Count` bytes of value `Count` at `Pad`.
void PKCS7Fill(void* Pad, uint32_t Count);

// Checks the padding at the end of `Size` bytes of decrypted data: true, with the length of the
// data without its padding in `Unpadded`, when Size is a non-zero multiple of Block and the last
// byte n is 1..Block with the n last bytes all equal to n. Every byte of the last block is
// examined whatever the content, without branching on it, so the time taken does not tell which
// byte failed.
bool PKCS7Check(const void* Data, uint32_t Size, uint32_t Block, uint32_t& Unpadded);

}  // namespace qz
