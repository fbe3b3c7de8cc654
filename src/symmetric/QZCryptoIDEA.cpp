#include "symmetric/QZCryptoIDEA.h"

#include <cstring>

namespace qz {

namespace {

// a ⊙ b for 16-bit words held in 32-bit registers. With both factors non-zero, ab mod 65537 is
// lo − hi (+65537 when negative), since 2^16 ≡ −1; a zero factor stands for 2^16 ≡ −1, so the
// product is then 1 − a − b.
inline uint32_t Mul(uint32_t a, uint32_t b) {
  const uint32_t p = a * b;
  if (p != 0) {
    const uint32_t lo = p & 0xFFFF, hi = p >> 16;
    return (lo - hi + (lo < hi)) & 0xFFFF;
  }
  return (1 - a - b) & 0xFFFF;
}

inline uint32_t Load16BE(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
inline void Store16BE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

// Eight rounds and the output transformation with the 52 subkeys k.
inline void Crypt(const uint16_t* k, uint8_t* b) {
  uint32_t x1 = Load16BE(b), x2 = Load16BE(b + 2), x3 = Load16BE(b + 4), x4 = Load16BE(b + 6);
  for (int round = 0; round < 8; ++round, k += 6) {
    x1 = Mul(x1, k[0]);
    x2 = (x2 + k[1]) & 0xFFFF;
    x3 = (x3 + k[2]) & 0xFFFF;
    x4 = Mul(x4, k[3]);
    uint32_t t = Mul(x1 ^ x3, k[4]);
    const uint32_t u = Mul(((x2 ^ x4) + t) & 0xFFFF, k[5]);
    t = (t + u) & 0xFFFF;
    x1 ^= u;
    x4 ^= t;
    const uint32_t m = x2 ^ t;
    x2 = x3 ^ u;
    x3 = m;
  }
  Store16BE(b, Mul(x1, k[0]));
  Store16BE(b + 2, x3 + k[1]);
  Store16BE(b + 4, x2 + k[2]);
  Store16BE(b + 6, Mul(x4, k[3]));
}

}  // namespace

uint16_t IdeaMul(uint16_t a, uint16_t b) { return uint16_t(Mul(a, b)); }

uint16_t IdeaMulInv(uint16_t x) {
  if (x <= 1) return x;
  // Extended Euclid on (65537, x), tracking only x's coefficient.
  int32_t a = 65537, b = x, ta = 0, tb = 1;
  while (b != 0) {
    const int32_t q = a / b;
    int32_t r = a - q * b;
    a = b;
    b = r;
    r = ta - q * tb;
    ta = tb;
    tb = r;
  }
  if (ta < 0) ta += 65537;
  return uint16_t(ta);
}

void IdeaKeySetup(const void* Key, IdeaExtendedKey& X) {
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  // The 128-bit key as two halves; every eight subkeys it is rotated left by 25 bits.
  uint64_t hi = 0, lo = 0;
  for (int i = 0; i < 8; ++i) hi = (hi << 8) | key[i];
  for (int i = 8; i < 16; ++i) lo = (lo << 8) | key[i];
  uint16_t* z = X.Enc;
  for (int i = 0; i < 52; ++i) {
    const int w = i % 8;
    z[i] = uint16_t(w < 4 ? hi >> (48 - 16 * w) : lo >> (48 - 16 * (w - 4)));
    if (w == 7) {
      const uint64_t h = (hi << 25) | (lo >> 39);
      lo = (lo << 25) | (hi >> 39);
      hi = h;
    }
  }
  // Decryption runs the same rounds backwards: inverses of the multiplicative and additive keys,
  // the additive pair swapped in the inner rounds because the round swaps the middle words.
  uint16_t* d = X.Dec;
  auto neg = [](uint16_t v) { return uint16_t(-v); };
  for (int r = 0; r <= 8; ++r) {
    const uint16_t* e = z + 6 * (8 - r);
    const bool outer = r == 0 || r == 8;
    d[6 * r + 0] = IdeaMulInv(e[0]);
    d[6 * r + 1] = neg(outer ? e[1] : e[2]);
    d[6 * r + 2] = neg(outer ? e[2] : e[1]);
    d[6 * r + 3] = IdeaMulInv(e[3]);
    if (r < 8) {
      d[6 * r + 4] = e[-2];
      d[6 * r + 5] = e[-1];
    }
  }
  X.Unused1 = 0;
  X.Unused2 = 0;
}

void IdeaBlockEncrypt(const IdeaExtendedKey& X, void* Data) { Crypt(X.Enc, static_cast<uint8_t*>(Data)); }
void IdeaBlockDecrypt(const IdeaExtendedKey& X, void* Data) { Crypt(X.Dec, static_cast<uint8_t*>(Data)); }

void IdeaEncryptBlocks(const IdeaExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* b = static_cast<uint8_t*>(Data);
  for (; Blocks; --Blocks, b += 8) Crypt(X.Enc, b);
}

void IdeaDecryptBlocks(const IdeaExtendedKey& X, void* Data, uint32_t Blocks) {
  uint8_t* b = static_cast<uint8_t*>(Data);
  for (; Blocks; --Blocks, b += 8) Crypt(X.Dec, b);
}

}  // namespace qz
