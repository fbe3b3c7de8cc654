// The vector paths of the ciphers whose rounds work on 16-bit words (IDEA, RC2): many blocks at
// once, one block per 16-bit lane, each of a block's four words in its own register. AVX2 holds
// 16 blocks in four 256-bit registers, AVX-512 (F and BW) 32 in four 512-bit ones.
//
// Each function runs the whole groups of its width over `Blocks` consecutive 8-byte blocks in
// place, and a last partial group through a padded copy when enough blocks are left for that to
// beat the scalar rounds; it returns how many blocks it did, always the first ones, and the
// caller's scalar code does the rest.
#pragma once

#include <cstdint>

// GCC only: the vector paths are compiled for their instruction sets by GCC's target pragmas
// and by templates instantiated inside target functions, which clang does not take; a clang
// build (the fuzzers') runs the portable paths.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QZ_LANES16 1
#endif

namespace qz::lanes16 {

// The functions of one instruction set.
struct Paths {
  const char* name;  // "AVX-512" or "AVX2"
  // The eight rounds and the output transformation with the 52 subkeys `Subkeys` (the encryption
  // or the decryption ones: the round is the same).
  uint32_t (*Idea)(const uint16_t* Subkeys, uint8_t* p, uint32_t Blocks);
  // RC2 (RFC 2268) encryption and decryption with the 64 expanded key words `K`.
  uint32_t (*RC2Encrypt)(const uint16_t* K, uint8_t* p, uint32_t Blocks);
  uint32_t (*RC2Decrypt)(const uint16_t* K, uint8_t* p, uint32_t Blocks);
};

// AVX2; AVX-512 F and BW.
extern const Paths kAVX2, kAVX512;

// The widest of them that the processor runs under the feature mask, or null for none.
const Paths* Best();

// Its name; "portable" for none.
inline const char* PathName() {
#ifdef QZ_LANES16
  if (const Paths* v = Best()) return v->name;
#endif
  return "portable";
}

}  // namespace qz::lanes16
