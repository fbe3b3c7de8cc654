#include "symmetric/QZCryptoSAFER.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/internal/CpuFeatures.h"
#include "symmetric/internal/BlockModes.h"
#include "symmetric/internal/CopyBytes.h"

namespace qz {

namespace {

// exp (45^x mod 257, with 256 written as 0) at 0..255 and its inverse log at 256..511: one
// table, so that the rounds address both from one base register.
struct Tables {
  std::array<uint8_t, 512> t;
};

constexpr Tables MakeTables() {
  Tables t{};
  uint32_t v = 1;
  for (uint32_t x = 0; x < 256; ++x) {
    const uint8_t e = static_cast<uint8_t>(v & 0xFF);  // 256 -> 0
    t.t[x] = e;
    t.t[256 + e] = static_cast<uint8_t>(x);
    v = (v * 45) % 257;
  }
  return t;
}

constexpr Tables kTables = MakeTables();
constexpr const uint8_t* EXP = kTables.t.data();
constexpr const uint8_t* LOG = kTables.t.data() + 256;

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

// The block bytes are kept as bytes: the compiler then mixes key bytes in straight from
// memory with byte operations, which measured faster than 32-bit lanes reduced at each look-up.
using u8 = uint8_t;

// The two-point pseudo-Hadamard transform (2x + y, x + y) and its inverse, mod 256.
inline void PHT(u8& x, u8& y) {
  y = static_cast<u8>(y + x);
  x = static_cast<u8>(x + y);
}
inline void IPHT(u8& x, u8& y) {
  x = static_cast<u8>(x - y);
  y = static_cast<u8>(y - x);
}

inline u8 Exp(unsigned x) { return kTables.t[x & 0xFF]; }
inline u8 Log(unsigned x) { return kTables.t[256 + (x & 0xFF)]; }

// One encryption round on the bytes in the roles a..h. The byte permutation that ends the
// round is not carried out: the next round gets the variables in permuted roles instead
// (the permutation has order 3, so every third round sees them in their own roles again).
[[gnu::always_inline]] inline void EncRound(u8& a, u8& b, u8& c, u8& d, u8& e, u8& f, u8& g, u8& h, const uint8_t* k) {
  a = Exp(a ^ k[0]) + k[8];
  b = Log(b + k[1]) ^ k[9];
  c = Log(c + k[2]) ^ k[10];
  d = Exp(d ^ k[3]) + k[11];
  e = Exp(e ^ k[4]) + k[12];
  f = Log(f + k[5]) ^ k[13];
  g = Log(g + k[6]) ^ k[14];
  h = Exp(h ^ k[7]) + k[15];
  PHT(a, b);
  PHT(c, d);
  PHT(e, f);
  PHT(g, h);
  PHT(a, c);
  PHT(e, g);
  PHT(b, d);
  PHT(f, h);
  PHT(a, e);
  PHT(b, f);
  PHT(c, g);
  PHT(d, h);
  // Permutation: (a, b, c, d, e, f, g, h) <- (a, e, b, f, c, g, d, h).
}

// Keeps the eight bytes in registers as they are: left alone, the compiler folds the three
// inverse layers into wider linear combinations, runs out of registers and spills.
[[gnu::always_inline]] inline void Settle(u8& a, u8& b, u8& c, u8& d, u8& e, u8& f, u8& g, u8& h) {
  __asm__("" : "+q"(a), "+q"(b), "+q"(c), "+q"(d));
  __asm__("" : "+q"(e), "+q"(f), "+q"(g), "+q"(h));
}

[[gnu::always_inline]] inline void DecRound(u8& a, u8& b, u8& c, u8& d, u8& e, u8& f, u8& g, u8& h, const uint8_t* k) {
  IPHT(a, e);
  IPHT(b, f);
  IPHT(c, g);
  IPHT(d, h);
  Settle(a, b, c, d, e, f, g, h);
  IPHT(a, c);
  IPHT(e, g);
  IPHT(b, d);
  IPHT(f, h);
  Settle(a, b, c, d, e, f, g, h);
  IPHT(a, b);
  IPHT(c, d);
  IPHT(e, f);
  IPHT(g, h);
  a = Log(a - k[8]) ^ k[0];
  b = Exp(b ^ k[9]) - k[1];
  c = Exp(c ^ k[10]) - k[2];
  d = Log(d - k[11]) ^ k[3];
  e = Log(e - k[12]) ^ k[4];
  f = Exp(f ^ k[13]) - k[5];
  g = Exp(g ^ k[14]) - k[6];
  h = Log(h - k[15]) ^ k[7];
}

// The block travels as one little-endian 64-bit value (byte 0 lowest), read and written with
// one 8-byte access so that the frame's whole-block stores and loads forward.
inline uint64_t Pack(unsigned a, unsigned b, unsigned c, unsigned d, unsigned e, unsigned f, unsigned g, unsigned h) {
  return (uint64_t{a & 0xFF}) | (uint64_t{b & 0xFF} << 8) | (uint64_t{c & 0xFF} << 16) | (uint64_t{d & 0xFF} << 24) |
         (uint64_t{e & 0xFF} << 32) | (uint64_t{f & 0xFF} << 40) | (uint64_t{g & 0xFF} << 48) |
         (uint64_t{h & 0xFF} << 56);
}
inline u8 Byte(uint64_t v, int i) { return static_cast<u8>(v >> (8 * i)); }

// The last subkey, mixed in like the first subkey of a round.
inline uint64_t EncFinal(unsigned a, unsigned b, unsigned c, unsigned d, unsigned e, unsigned f, unsigned g, unsigned h,
                         const uint8_t* k) {
  return Pack(a ^ k[0], b + k[1], c + k[2], d ^ k[3], e ^ k[4], f + k[5], g + k[6], h ^ k[7]);
}

[[gnu::always_inline]] inline uint64_t Encrypt64(const uint8_t* ExtKey, uint64_t v) {
  u8 a = Byte(v, 0), b = Byte(v, 1), c = Byte(v, 2), d = Byte(v, 3);
  u8 e = Byte(v, 4), f = Byte(v, 5), g = Byte(v, 6), h = Byte(v, 7);
  int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  const uint8_t* k = ExtKey + 1;
  for (; r >= 3; r -= 3, k += 48) {
    EncRound(a, b, c, d, e, f, g, h, k);
    EncRound(a, e, b, f, c, g, d, h, k + 16);
    EncRound(a, c, e, g, b, d, f, h, k + 32);
  }
  if (r == 0) return EncFinal(a, b, c, d, e, f, g, h, k);
  EncRound(a, b, c, d, e, f, g, h, k);
  if (r == 1) return EncFinal(a, e, b, f, c, g, d, h, k + 16);
  EncRound(a, e, b, f, c, g, d, h, k + 16);
  return EncFinal(a, c, e, g, b, d, f, h, k + 32);
}

[[gnu::always_inline]] inline uint64_t Decrypt64(const uint8_t* ExtKey, uint64_t v) {
  int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  const uint8_t* k = ExtKey + 1 + 16 * r;  // the final subkey
  u8 a = Byte(v, 0) ^ k[0], b = Byte(v, 1) - k[1], c = Byte(v, 2) - k[2], d = Byte(v, 3) ^ k[3];
  u8 e = Byte(v, 4) ^ k[4], f = Byte(v, 5) - k[5], g = Byte(v, 6) - k[6], h = Byte(v, 7) ^ k[7];
  // Undoing the permutation of round r means taking the variables in the inverse roles:
  // (a, b, c, d, e, f, g, h) <- (a, c, e, g, b, d, f, h), again of order 3.
  for (; r >= 3; r -= 3) {
    DecRound(a, c, e, g, b, d, f, h, k -= 16);
    DecRound(a, e, b, f, c, g, d, h, k -= 16);
    DecRound(a, b, c, d, e, f, g, h, k -= 16);
  }
  if (r == 0) return Pack(a, b, c, d, e, f, g, h);
  DecRound(a, c, e, g, b, d, f, h, k - 16);
  if (r == 1) return Pack(a, c, e, g, b, d, f, h);
  DecRound(a, e, b, f, c, g, d, h, k - 32);
  return Pack(a, e, b, f, c, g, d, h);
}

// Decryption with the round count known at compile time: fully unrolled, the subkeys at fixed
// offsets from the expanded key and no round counter, which leaves the eight bytes, the table
// and the key all the registers they need. Same steps as Decrypt64.
template <int R>
[[gnu::always_inline]] inline void DecRounds(u8& a, u8& b, u8& c, u8& d, u8& e, u8& f, u8& g, u8& h, const uint8_t* k) {
  if constexpr (R >= 3) {
    DecRound(a, c, e, g, b, d, f, h, k - 16);
    DecRound(a, e, b, f, c, g, d, h, k - 32);
    DecRound(a, b, c, d, e, f, g, h, k - 48);
    DecRounds<R - 3>(a, b, c, d, e, f, g, h, k - 48);
  } else if constexpr (R >= 1) {
    DecRound(a, c, e, g, b, d, f, h, k - 16);
    if constexpr (R == 2) DecRound(a, e, b, f, c, g, d, h, k - 32);
  }
}

template <int R>
[[gnu::always_inline]] inline uint64_t DecryptFixed(const uint8_t* ExtKey, uint64_t v) {
  const uint8_t* k = ExtKey + 1 + 16 * R;
  u8 a = Byte(v, 0) ^ k[0], b = Byte(v, 1) - k[1], c = Byte(v, 2) - k[2], d = Byte(v, 3) ^ k[3];
  u8 e = Byte(v, 4) ^ k[4], f = Byte(v, 5) - k[5], g = Byte(v, 6) - k[6], h = Byte(v, 7) ^ k[7];
  DecRounds<R>(a, b, c, d, e, f, g, h, k);
  if constexpr (R % 3 == 0)
    return Pack(a, b, c, d, e, f, g, h);
  else if constexpr (R % 3 == 1)
    return Pack(a, c, e, g, b, d, f, h);
  else
    return Pack(a, e, b, f, c, g, d, h);
}

inline uint64_t Load(const void* p) { return detail::Load64LE(p); }
inline void Store(void* p, uint64_t v) { detail::Store64LE(p, v); }

}  // namespace

void SaferBlockEncrypt(const uint8_t* ExtKey, void* Block) { Store(Block, Encrypt64(ExtKey, Load(Block))); }
void SaferBlockDecrypt(const uint8_t* ExtKey, void* Block) { Store(Block, Decrypt64(ExtKey, Load(Block))); }

#if defined(__x86_64__) && defined(__GNUC__)
#define QZ_SAFER_WIDE 1

namespace {

// Eight blocks at once in a 512-bit register (AVX-512 VBMI), for the many-blocks paths; two
// registers side by side measured no faster, the permutes' port already the limit. The
// byte look-ups are two 128-entry permutes and a blend on the index's top bit; the three
// pseudo-Hadamard layers pair bytes 1, 2 and 4 apart, which shifts of 16-, 32- and 64-bit
// elements line up (the shifted-in zeros leave the other byte of each pair alone); the byte
// permutation between rounds is one byte shuffle.
#define QZ_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct Wide {
  __m512i exp[4], log[4];
};

QZ_WIDE inline __m512i Lookup(const __m512i (&t)[4], __m512i x) {
  const __m512i lo = _mm512_permutex2var_epi8(t[0], x, t[1]);
  const __m512i hi = _mm512_permutex2var_epi8(t[2], x, t[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
}

QZ_WIDE inline __m512i Key(const uint8_t* k) { return _mm512_set1_epi64(static_cast<long long>(Load(k))); }

// Bytes 0, 3, 4 and 7 of every block (xor first, exp), and bytes 1, 2, 5 and 6 (add first, log).
constexpr __mmask64 kX = 0x9999999999999999ull;
constexpr __mmask64 kA = 0x6666666666666666ull;

// The shifts are the zero-masking forms with every element selected: the same operation, and
// the plain forms' undefined pass-through operand trips GCC 12's uninitialised warnings.
constexpr __mmask32 kAll16 = ~__mmask32{0};
constexpr __mmask16 kAll32 = 0xFFFF;
constexpr __mmask8 kAll64 = 0xFF;

// Byte shuffles within each 16-byte lane (two blocks), repeated over the four lanes.
struct Shuffles {
  alignas(64) uint8_t v[2][64];
};
constexpr Shuffles MakeShuffles() {
  constexpr uint8_t fwd[8] = {0, 4, 1, 5, 2, 6, 3, 7};  // (a..h) <- (a, e, b, f, c, g, d, h)
  constexpr uint8_t inv[8] = {0, 2, 4, 6, 1, 3, 5, 7};  // its inverse
  Shuffles s{};
  for (int i = 0; i < 64; ++i) {
    s.v[0][i] = static_cast<uint8_t>((i & 8) + fwd[i & 7]);
    s.v[1][i] = static_cast<uint8_t>((i & 8) + inv[i & 7]);
  }
  return s;
}
constexpr Shuffles kShuffle = MakeShuffles();

QZ_WIDE void Encrypt8(const uint8_t* ExtKey, uint8_t* p, uint32_t groups) {
  Wide w;
  for (int i = 0; i < 4; ++i) {
    w.exp[i] = _mm512_loadu_si512(EXP + 64 * i);
    w.log[i] = _mm512_loadu_si512(LOG + 64 * i);
  }
  const __m512i perm = _mm512_load_si512(kShuffle.v[0]);
  const int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  for (; groups != 0; --groups, p += 64) {
    __m512i t = _mm512_loadu_si512(p);
    const uint8_t* k = ExtKey + 1;
    for (int i = 0; i < r; ++i, k += 16) {
      __m512i k1 = Key(k), k2 = Key(k + 8);
      t = _mm512_xor_si512(t, _mm512_maskz_mov_epi8(kX, k1));
      t = _mm512_mask_add_epi8(t, kA, t, k1);
      t = _mm512_mask_blend_epi8(kX, Lookup(w.log, t), Lookup(w.exp, t));
      t = _mm512_mask_add_epi8(t, kX, t, k2);
      t = _mm512_xor_si512(t, _mm512_maskz_mov_epi8(kA, k2));
      t = _mm512_add_epi8(t, _mm512_maskz_slli_epi16(kAll16, t, 8));
      t = _mm512_add_epi8(t, _mm512_maskz_srli_epi16(kAll16, t, 8));
      t = _mm512_add_epi8(t, _mm512_maskz_slli_epi32(kAll32, t, 16));
      t = _mm512_add_epi8(t, _mm512_maskz_srli_epi32(kAll32, t, 16));
      t = _mm512_add_epi8(t, _mm512_maskz_slli_epi64(kAll64, t, 32));
      t = _mm512_add_epi8(t, _mm512_maskz_srli_epi64(kAll64, t, 32));
      t = _mm512_shuffle_epi8(t, perm);
    }
    const __m512i kf = Key(k);
    t = _mm512_xor_si512(t, _mm512_maskz_mov_epi8(kX, kf));
    t = _mm512_mask_add_epi8(t, kA, t, kf);
    _mm512_storeu_si512(p, t);
  }
}

QZ_WIDE void Decrypt8(const uint8_t* ExtKey, uint8_t* p, uint32_t groups) {
  Wide w;
  for (int i = 0; i < 4; ++i) {
    w.exp[i] = _mm512_loadu_si512(EXP + 64 * i);
    w.log[i] = _mm512_loadu_si512(LOG + 64 * i);
  }
  const __m512i perm = _mm512_load_si512(kShuffle.v[1]);
  const int r = std::min<int>(ExtKey[0], SAFER_MAX_NOF_ROUNDS);
  for (; groups != 0; --groups, p += 64) {
    __m512i t = _mm512_loadu_si512(p);
    const uint8_t* k = ExtKey + 1 + 16 * r;
    const __m512i kf = Key(k);
    t = _mm512_xor_si512(t, _mm512_maskz_mov_epi8(kX, kf));
    t = _mm512_mask_sub_epi8(t, kA, t, kf);
    for (int i = 0; i < r; ++i) {
      k -= 16;
      __m512i k1 = Key(k), k2 = Key(k + 8);
      t = _mm512_shuffle_epi8(t, perm);
      t = _mm512_sub_epi8(t, _mm512_maskz_srli_epi64(kAll64, t, 32));
      t = _mm512_sub_epi8(t, _mm512_maskz_slli_epi64(kAll64, t, 32));
      t = _mm512_sub_epi8(t, _mm512_maskz_srli_epi32(kAll32, t, 16));
      t = _mm512_sub_epi8(t, _mm512_maskz_slli_epi32(kAll32, t, 16));
      t = _mm512_sub_epi8(t, _mm512_maskz_srli_epi16(kAll16, t, 8));
      t = _mm512_sub_epi8(t, _mm512_maskz_slli_epi16(kAll16, t, 8));
      t = _mm512_mask_sub_epi8(t, kX, t, k2);
      t = _mm512_xor_si512(t, _mm512_maskz_mov_epi8(kA, k2));
      t = _mm512_mask_blend_epi8(kX, Lookup(w.exp, t), Lookup(w.log, t));
      t = _mm512_xor_si512(t, _mm512_maskz_mov_epi8(kX, k1));
      t = _mm512_mask_sub_epi8(t, kA, t, k1);
    }
    _mm512_storeu_si512(p, t);
  }
}

bool HasWide() { return cpu::Has(cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI); }

}  // namespace
#endif

const char* SaferPathName() {
#ifdef QZ_SAFER_WIDE
  if (HasWide()) return "AVX-512";
#endif
  return "portable";
}

namespace {

template <int R>
void DecryptFixedBlocks(const uint8_t* ExtKey, uint8_t* p, uint32_t Blocks) {
  for (; Blocks != 0; --Blocks, p += 8) Store(p, DecryptFixed<R>(ExtKey, Load(p)));
}

// The component's round counts (6..13) get their unrolled forms; any other count the loop.
void DecryptRun(const uint8_t* ExtKey, uint8_t* p, uint32_t Blocks) {
  using Run = void (*)(const uint8_t*, uint8_t*, uint32_t);
  static constexpr Run kFixed[] = {&DecryptFixedBlocks<6>,  &DecryptFixedBlocks<7>,  &DecryptFixedBlocks<8>,
                                   &DecryptFixedBlocks<9>,  &DecryptFixedBlocks<10>, &DecryptFixedBlocks<11>,
                                   &DecryptFixedBlocks<12>, &DecryptFixedBlocks<13>};
  const int r = ExtKey[0];
  if (r >= 6 && r <= SAFER_MAX_NOF_ROUNDS) return kFixed[r - 6](ExtKey, p, Blocks);
  for (; Blocks != 0; --Blocks, p += 8) Store(p, Decrypt64(ExtKey, Load(p)));
}

}  // namespace

void SaferEncryptBlocks(const uint8_t* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
#ifdef QZ_SAFER_WIDE
  if (Blocks >= 8 && HasWide()) {
    Encrypt8(ExtKey, p, Blocks / 8);
    p += 64 * static_cast<size_t>(Blocks / 8);
    Blocks %= 8;
  }
#endif
  for (; Blocks != 0; --Blocks, p += 8) Store(p, Encrypt64(ExtKey, Load(p)));
}

void SaferDecryptBlocks(const uint8_t* ExtKey, void* Data, uint32_t Blocks) {
  uint8_t* p = static_cast<uint8_t*>(Data);
#ifdef QZ_SAFER_WIDE
  if (Blocks >= 8 && HasWide()) {
    Decrypt8(ExtKey, p, Blocks / 8);
    p += 64 * static_cast<size_t>(Blocks / 8);
    Blocks %= 8;
  }
#endif
  DecryptRun(ExtKey, p, Blocks);
}

namespace {

struct SaferKernel {
  using Key = SaferExtendedKey;
  using State = uint64_t;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return ::qz::Load(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { ::qz::Store(p, s); }
  [[gnu::always_inline]] static State Xor(State a, State b) { return a ^ b; }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) { return Encrypt64(k.Bytes, s); }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) { return Decrypt64(k.Bytes, s); }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { SaferEncryptBlocks(k.Bytes, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { SaferDecryptBlocks(k.Bytes, p, n); }
};

// The chained modes (CBC and CFB encryption, OFB), where each block waits for the one before.
// The rounds are few instructions each, so the loop is bound by how many it runs per block as
// much as by the chain: the round count is fixed at compile time (no counter, no tail branches,
// the subkeys at fixed offsets) and the register stays in eight byte registers from block to
// block, xored with the data and stored a byte at a time straight from memory, instead of being
// packed into a 64-bit value and taken apart again around every block. Measured at 16 KiB
// beside Crypto++ (its time over ours): CBC encryption 1.25 against 1.05 through the engine's
// loop, OFB 1.16 against 1.06, CFB encryption 1.03 against 0.93.
struct Bytes8 {
  u8 a, b, c, d, e, f, g, h;
};

// R rounds and the last subkey, the result in its own byte order.
template <int R>
[[gnu::always_inline]] inline Bytes8 EncryptBytes(const uint8_t* k, u8 a, u8 b, u8 c, u8 d, u8 e, u8 f, u8 g, u8 h) {
  if constexpr (R >= 3) {
    EncRound(a, b, c, d, e, f, g, h, k);
    EncRound(a, e, b, f, c, g, d, h, k + 16);
    EncRound(a, c, e, g, b, d, f, h, k + 32);
    return EncryptBytes<R - 3>(k + 48, a, b, c, d, e, f, g, h);
  } else if constexpr (R == 2) {
    EncRound(a, b, c, d, e, f, g, h, k);
    EncRound(a, e, b, f, c, g, d, h, k + 16);
    return EncryptBytes<0>(k + 32, a, c, e, g, b, d, f, h);
  } else if constexpr (R == 1) {
    EncRound(a, b, c, d, e, f, g, h, k);
    return EncryptBytes<0>(k + 16, a, e, b, f, c, g, d, h);
  } else {
    return {u8(a ^ k[0]), u8(b + k[1]), u8(c + k[2]), u8(d ^ k[3]),
            u8(e ^ k[4]), u8(f + k[5]), u8(g + k[6]), u8(h ^ k[7])};
  }
}

template <int R>
[[gnu::always_inline]] inline Bytes8 EncryptBytes(const uint8_t* k, Bytes8 s) {
  return EncryptBytes<R>(k, s.a, s.b, s.c, s.d, s.e, s.f, s.g, s.h);
}

[[gnu::always_inline]] inline Bytes8 LoadBytes(const uint8_t* p) {
  return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]};
}
// Byte stores the compiler cannot merge: it would pack the eight bytes into one word with a
// chain of shifts first, more instructions than the stores.
[[gnu::always_inline]] inline void Put(uint8_t* p, u8 v) { __asm__("movb %1, %0" : "=m"(*p) : "q"(v)); }
[[gnu::always_inline]] inline void StoreBytes(uint8_t* p, Bytes8 s) {
  Put(p, s.a);
  Put(p + 1, s.b);
  Put(p + 2, s.c);
  Put(p + 3, s.d);
  Put(p + 4, s.e);
  Put(p + 5, s.f);
  Put(p + 6, s.g);
  Put(p + 7, s.h);
}
[[gnu::always_inline]] inline Bytes8 XorBytes(Bytes8 s, const uint8_t* p) {
  return {u8(s.a ^ p[0]), u8(s.b ^ p[1]), u8(s.c ^ p[2]), u8(s.d ^ p[3]),
          u8(s.e ^ p[4]), u8(s.f ^ p[5]), u8(s.g ^ p[6]), u8(s.h ^ p[7])};
}

template <int R>
void ChainedFixed(const uint8_t* ExtKey, TCipherMode Mode, const uint8_t* in, uint8_t* p, uint32_t Size, uint8_t* Reg) {
  const uint8_t* k = ExtKey + 1;
  Bytes8 r = LoadBytes(Reg);
  uint32_t n = Size / 8;
  switch (Mode) {
    case cmCBC:  // in place: in == p
      for (; n; --n, p += 8) StoreBytes(p, r = EncryptBytes<R>(k, XorBytes(r, p)));
      StoreBytes(Reg, r);
      return;
    case cmCFB:
      for (; n; --n, in += 8, p += 8) StoreBytes(p, r = XorBytes(EncryptBytes<R>(k, r), in));
      break;
    default:  // cmOFB, in place (see SaferRun)
      for (; n; --n, p += 8) StoreBytes(p, XorBytes(r = EncryptBytes<R>(k, r), p));
      in = p;
      break;
  }
  StoreBytes(Reg, r);  // the last ciphertext (CFB) or keystream (OFB) block
  if (Size % 8) {
    const Bytes8 t = EncryptBytes<R>(k, r);
    const u8 ks[8] = {t.a, t.b, t.c, t.d, t.e, t.f, t.g, t.h};
    for (uint32_t i = 0; i < Size % 8; ++i) p[i] = in[i] ^ ks[i];
  }
}

// The component's round counts (6..13) get their fixed forms; any other count, and the
// parallel modes, the engine's loops.
void SaferRun(const SaferExtendedKey& k, TCipherMode Mode, bool Encrypting, const uint8_t* In, uint8_t* W, uint32_t n,
              uint8_t* R) {
  using Chained = void (*)(const uint8_t*, TCipherMode, const uint8_t*, uint8_t*, uint32_t, uint8_t*);
  static constexpr Chained kFixed[] = {&ChainedFixed<6>,  &ChainedFixed<7>,  &ChainedFixed<8>,  &ChainedFixed<9>,
                                       &ChainedFixed<10>, &ChainedFixed<11>, &ChainedFixed<12>, &ChainedFixed<13>};
  const int r = k.Bytes[0];
  const bool chained = Mode == cmOFB || (Encrypting && (Mode == cmCBC || Mode == cmCFB));
  if (chained && r >= 6 && r <= SAFER_MAX_NOF_ROUNDS) {
    // OFB reading apart from where it writes measured 4-6 % slower than a copy first and the
    // loop in place: the loop then wants a register more than the rounds leave.
    if (Mode == cmOFB && In != W) {
      detail::CopyBytes(W, In, n);
      In = W;
    }
    return kFixed[r - 6](k.Bytes, Mode, In, W, n, R);
  }
  detail::BlockModes<SaferKernel>::Run(k, Mode, Encrypting, In, W, n, R);
}

constexpr TBlockOps<SaferExtendedKey> kSaferOps = {&detail::BlockModes<SaferKernel>::Encrypt1,
                                                   &detail::BlockModes<SaferKernel>::Decrypt1, &SaferRun};

}  // namespace

}  // namespace qz

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(SaferExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_SaferCryptography, TQZ_SymmCryptography) {
  using T = TQZ_SaferCryptography;
  b.Integer("NumRounds", &T::GetNumRounds, &T::SetNumRounds, 6).Doc =
      "Number of rounds, 6 to 13 (smaller values become 6, larger 13). Default 6.";
  b.Boolean("UseSaferSK", &T::GetUseSaferSK, &T::SetUseSaferSK, true).Doc =
      "True: SAFER SK-128 (strengthened key schedule); false: SAFER K-128. Default true. "
      "Takes effect at the next encryption or decryption.";
}

TQZ_SaferCryptography::TQZ_SaferCryptography(TComponent* AOwner) : TBlockCipher(AOwner, kSaferOps) {
  GetAbout().SetProductName("Safer cryptography");
}

void TQZ_SaferCryptography::SetNumRounds(int32_t Value) {
  const int32_t r = std::clamp<int32_t>(Value, 6, SAFER_MAX_NOF_ROUNDS);
  if (r == numRounds_) return;
  numRounds_ = r;
  KeyPropertyChanged();
}

void TQZ_SaferCryptography::SetUseSaferSK(bool Value) {
  useSaferSK_ = Value;
  ExpandKeyAtNextOperation();
}

void TQZ_SaferCryptography::DoExpandKey() {
  // The schedule writes the subkeys of the rounds in use; the rest is cleared, so that fewer
  // rounds or another key leave no subkeys of an earlier schedule in the expanded key.
  SaferExtendedKey& X = MutableTypedKey();
  X = SaferExtendedKey{};
  SaferKeySetup(UserKey(), X.Bytes, numRounds_, useSaferSK_);
}

}  // namespace qz
