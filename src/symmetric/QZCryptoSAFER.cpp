#include "symmetric/QZCryptoSAFER.h"

#include <algorithm>
#include <array>
#include <bit>

namespace qz {

namespace {

struct Tables {
  std::array<uint8_t, 256> exp;  // 45^x mod 257, with 256 written as 0
  std::array<uint8_t, 256> log;  // its inverse
};

constexpr Tables MakeTables() {
  Tables t{};
  uint32_t v = 1;
  for (uint32_t x = 0; x < 256; ++x) {
    const uint8_t e = static_cast<uint8_t>(v & 0xFF);  // 256 -> 0
    t.exp[x] = e;
    t.log[e] = static_cast<uint8_t>(x);
    v = (v * 45) % 257;
  }
  return t;
}

constexpr Tables kTables = MakeTables();
constexpr const uint8_t* EXP = kTables.exp.data();
constexpr const uint8_t* LOG = kTables.log.data();

inline uint8_t Rol(uint8_t x, int n) { return std::rotl(x, n); }

}  // namespace

void SaferKeySetup(const void* Key, uint8_t* ExtKey, int32_t Rounds, bool Strengthened) {
  const uint8_t* key1 = static_cast<const uint8_t*>(Key);
  const uint8_t* key2 = key1 + 8;
  const int r = std::clamp(Rounds, 0, SAFER_MAX_NOF_ROUNDS);
  uint8_t* k = ExtKey;
  *k++ = static_cast<uint8_t>(r);

  // Each half gets a ninth byte, the xor of its eight (rotation commutes with xor).
  uint8_t ka[9], kb[9];
  ka[8] = 0;
  kb[8] = 0;
  for (int j = 0; j < 8; ++j) {
    ka[8] ^= ka[j] = Rol(key1[j], 5);
    kb[8] ^= kb[j] = *k++ = key2[j];
  }
  for (int i = 1; i <= r; ++i) {
    for (int j = 0; j < 9; ++j) {
      ka[j] = Rol(ka[j], 6);
      kb[j] = Rol(kb[j], 6);
    }
    for (int j = 0; j < 8; ++j) {
      const uint8_t a = Strengthened ? ka[(j + 2 * i - 1) % 9] : ka[j];
      *k++ = static_cast<uint8_t>(a + EXP[EXP[18 * i + j + 1]]);
    }
    for (int j = 0; j < 8; ++j) {
      const uint8_t b = Strengthened ? kb[(j + 2 * i) % 9] : kb[j];
      *k++ = static_cast<uint8_t>(b + EXP[EXP[18 * i + j + 10]]);
    }
  }
}

namespace {

// The two-point pseudo-Hadamard transform (2x + y, x + y) and its inverse, mod 256.
inline void PHT(uint8_t& x, uint8_t& y) {
  y = static_cast<uint8_t>(y + x);
  x = static_cast<uint8_t>(x + y);
}
inline void IPHT(uint8_t& x, uint8_t& y) {
  x = static_cast<uint8_t>(x - y);
  y = static_cast<uint8_t>(y - x);
}

inline uint8_t Add(uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + y); }
inline uint8_t Sub(uint8_t x, uint8_t y) { return static_cast<uint8_t>(x - y); }

}  // namespace

void SaferBlockEncrypt(const uint8_t* ExtKey, void* Block) {
  uint8_t* blk = static_cast<uint8_t*>(Block);
  uint8_t a = blk[0], b = blk[1], c = blk[2], d = blk[3];
  uint8_t e = blk[4], f = blk[5], g = blk[6], h = blk[7];
  int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  const uint8_t* k = ExtKey + 1;
  while (r--) {
    a = Add(EXP[a ^ k[0]], k[8]);
    b = LOG[Add(b, k[1])] ^ k[9];
    c = LOG[Add(c, k[2])] ^ k[10];
    d = Add(EXP[d ^ k[3]], k[11]);
    e = Add(EXP[e ^ k[4]], k[12]);
    f = LOG[Add(f, k[5])] ^ k[13];
    g = LOG[Add(g, k[6])] ^ k[14];
    h = Add(EXP[h ^ k[7]], k[15]);
    k += 16;
    PHT(a, b); PHT(c, d); PHT(e, f); PHT(g, h);
    PHT(a, c); PHT(e, g); PHT(b, d); PHT(f, h);
    PHT(a, e); PHT(b, f); PHT(c, g); PHT(d, h);
    // The byte permutation between rounds: (a c e g b d f h) -> (a b c d e f g h).
    uint8_t t = b; b = e; e = c; c = t;
    t = d; d = f; f = g; g = t;
  }
  blk[0] = a ^ k[0];
  blk[1] = Add(b, k[1]);
  blk[2] = Add(c, k[2]);
  blk[3] = d ^ k[3];
  blk[4] = e ^ k[4];
  blk[5] = Add(f, k[5]);
  blk[6] = Add(g, k[6]);
  blk[7] = h ^ k[7];
}

void SaferBlockDecrypt(const uint8_t* ExtKey, void* Block) {
  uint8_t* blk = static_cast<uint8_t*>(Block);
  int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  const uint8_t* k = ExtKey + 1 + 16 * r;  // the final subkey
  uint8_t a = blk[0] ^ k[0], b = Sub(blk[1], k[1]), c = Sub(blk[2], k[2]), d = blk[3] ^ k[3];
  uint8_t e = blk[4] ^ k[4], f = Sub(blk[5], k[5]), g = Sub(blk[6], k[6]), h = blk[7] ^ k[7];
  while (r--) {
    k -= 16;
    uint8_t t = e; e = b; b = c; c = t;
    t = f; f = d; d = g; g = t;
    IPHT(a, e); IPHT(b, f); IPHT(c, g); IPHT(d, h);
    IPHT(a, c); IPHT(e, g); IPHT(b, d); IPHT(f, h);
    IPHT(a, b); IPHT(c, d); IPHT(e, f); IPHT(g, h);
    a = LOG[Sub(a, k[8])] ^ k[0];
    b = Sub(EXP[b ^ k[9]], k[1]);
    c = Sub(EXP[c ^ k[10]], k[2]);
    d = LOG[Sub(d, k[11])] ^ k[3];
    e = LOG[Sub(e, k[12])] ^ k[4];
    f = Sub(EXP[f ^ k[13]], k[5]);
    g = Sub(EXP[g ^ k[14]], k[6]);
    h = LOG[Sub(h, k[15])] ^ k[7];
  }
  blk[0] = a; blk[1] = b; blk[2] = c; blk[3] = d;
  blk[4] = e; blk[5] = f; blk[6] = g; blk[7] = h;
}

}  // namespace qz
