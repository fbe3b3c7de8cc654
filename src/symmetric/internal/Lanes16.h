// The vector paths of the ciphers whose rounds work on 16-bit words (IDEA, RC2): many blocks at
// once, one block per 16-bit lane, each of a block's four words in its own register. AVX2 holds
// 16 blocks in four 256-bit registers, AVX-512 (F and BW) 32 in four 512-bit ones.
//
// Each function runs the whole groups of its width over `Blocks` consecutive 8-byte blocks in
// place, and a last partial group through a padded copy when enough blocks are left for that to
// beat the scalar rounds; it returns how many blocks it did, always the first ones, and the
// caller's scalar code does the rest. The caller checks the processor features.
#pragma once

#include <cstdint>

// GCC only: the vector paths are compiled for their instruction sets by GCC's target pragmas
// and by templates instantiated inside target functions, which clang does not take; a clang
// build (the fuzzers') runs the portable paths.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QZ_LANES16 1
#endif

namespace qz::lanes16 {

// The eight rounds and the output transformation with the 52 subkeys `Subkeys` (the encryption
// or the decryption ones: the round is the same).
uint32_t IdeaAVX2(const uint16_t* Subkeys, uint8_t* p, uint32_t Blocks);
uint32_t IdeaAVX512(const uint16_t* Subkeys, uint8_t* p, uint32_t Blocks);

// RC2 (RFC 2268) encryption and decryption with the 64 expanded key words `K`.
uint32_t RC2EncryptAVX2(const uint16_t* K, uint8_t* p, uint32_t Blocks);
uint32_t RC2DecryptAVX2(const uint16_t* K, uint8_t* p, uint32_t Blocks);
uint32_t RC2EncryptAVX512(const uint16_t* K, uint8_t* p, uint32_t Blocks);
uint32_t RC2DecryptAVX512(const uint16_t* K, uint8_t* p, uint32_t Blocks);

}  // namespace qz::lanes16
