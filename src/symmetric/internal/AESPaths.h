// The paths AES runs on, each a table of the modes over whole blocks, so that a path keeps its
// rounds, its round keys and the chain in registers from the first block to the last. The
// dispatcher (QZCryptoAES.cpp) picks a table per operation from the processor features and
// handles a final partial segment itself, from one block of keystream.
//
// Every function reads `in` and writes `out`, which are the same bytes or do not overlap, over
// `Blocks` whole blocks, and leaves in the 16-byte register `R` what the next block needs: the last
// ciphertext block (CBC, CFB), the last keystream block (OFB), the next counter (CTR).
#pragma once

#include <cstddef>
#include <cstdint>

#include "symmetric/QZCryptoAES.h"
#include "symmetric/internal/BlockEngine.h"

namespace qz::aes {

constexpr uint32_t kBlockBytes = 16;

struct PathOps {
  const char* name;
  void (*ECBEncrypt)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks);
  void (*ECBDecrypt)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks);
  void (*CBCEncrypt)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks, uint8_t* R);
  void (*CBCDecrypt)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks, uint8_t* R);
  void (*CFBEncrypt)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks, uint8_t* R);
  void (*CFBDecrypt)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks, uint8_t* R);
  void (*OFB)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks, uint8_t* R);
  // The counter is the whole block, big-endian, wrapping at 2^128 (SP 800-38A B.1).
  void (*CTR)(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t Blocks, uint8_t* R);
};

// Plain C++, constant-time (no table indexed by key or data): the S-box is computed as the
// inverse in GF(2^8) and the affine map, eight bytes at a time in 64-bit words.
const PathOps& PortableOps();
// The vector-permute rounds (SSSE3 shuffles of 16-byte tables held in registers, the S-box
// computed in a tower field), constant-time; and the same on AVX2, two blocks a register, for the
// modes whose blocks are independent. Null where the build has no x86-64 code.
const PathOps* VectorPermuteOps();
const PathOps* VectorPermuteAVX2Ops();
// AES-NI on 128-bit registers, eight blocks at a time in the parallel modes; and with VAES,
// sixteen blocks on four 512-bit registers. Null where the build has no x86-64 code.
const PathOps* AESNIOps();
const PathOps* VAESOps();

// The features each path needs.
uint32_t VectorPermuteNeeds();
uint32_t VectorPermuteAVX2Needs();
uint32_t AESNINeeds();
uint32_t VAESNeeds();

// Constant-time S-box of the key schedule, on the four bytes of a word (FIPS 197 5.2 SubWord).
uint32_t SubWord(uint32_t w);
// InvMixColumns on one 16-byte round key (for the equivalent inverse cipher, FIPS 197 5.3.5).
void InvMixColumnsKey(uint8_t* k);

// The frame's table: one-block functions and the modes, dispatching per operation.
const TBlockOps<AESExtendedKey>& BlockOps();

// Adds `Count` to the 16-byte big-endian counter `R`.
inline void CounterAdd(uint8_t* R, uint64_t Count) {
  for (int i = 15; i >= 0 && Count != 0; --i) {
    const uint64_t s = R[i] + (Count & 0xFF);
    R[i] = static_cast<uint8_t>(s);
    Count = (Count >> 8) + (s >> 8);
  }
}

}  // namespace qz::aes
