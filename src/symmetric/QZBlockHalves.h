// Helpers shared by the ciphers that work on a 64-bit block as two big-endian 32-bit halves
// (Blowfish, CAST-128): loads, stores and the CBC chains kept in registers.
#pragma once

#include <cstdint>
#include <cstring>

namespace qz::detail {

inline uint32_t Load32BE(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

inline void Store32BE(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// CBC encryption of `Blocks` blocks with `encrypt(l, r)` in place on the halves; `IV` is the
// feedback register, left holding the last ciphertext block.
template <typename Encrypt>
[[gnu::always_inline]] inline void CBCEncryptHalves(Encrypt encrypt, uint8_t* b, uint32_t Blocks, uint8_t* IV) {
  uint32_t l = Load32BE(IV), r = Load32BE(IV + 4);
  for (; Blocks; --Blocks, b += 8) {
    l ^= Load32BE(b);
    r ^= Load32BE(b + 4);
    encrypt(l, r);
    Store32BE(b, l);
    Store32BE(b + 4, r);
  }
  Store32BE(IV, l);
  Store32BE(IV + 4, r);
}

// CBC decryption, one block at a time, with the same register convention.
template <typename Decrypt>
[[gnu::always_inline]] inline void CBCDecryptHalves(Decrypt decrypt, uint8_t* b, uint32_t Blocks, uint8_t* IV) {
  uint32_t pl = Load32BE(IV), pr = Load32BE(IV + 4);
  for (; Blocks; --Blocks, b += 8) {
    const uint32_t cl = Load32BE(b), cr = Load32BE(b + 4);
    uint32_t l = cl, r = cr;
    decrypt(l, r);
    Store32BE(b, l ^ pl);
    Store32BE(b + 4, r ^ pr);
    pl = cl;
    pr = cr;
  }
  Store32BE(IV, pl);
  Store32BE(IV + 4, pr);
}

}  // namespace qz::detail
