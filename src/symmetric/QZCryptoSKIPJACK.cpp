#include "symmetric/QZCryptoSKIPJACK.h"

#include <cstring>

#include "core/internal/CpuFeatures.h"
#include "symmetric/internal/BlockModes.h"

// GCC only: the vector paths are compiled for their instruction sets by GCC's target pragmas
// and by templates instantiated inside target functions, which clang does not take; a clang
// build (the fuzzers') runs the portable paths.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define QZ_SKIPJACK_AVX512 1
#endif

namespace qz {

namespace {

// The F table (the S-box of the published algorithm).
constexpr uint8_t F[256] = {
    // clang-format off
    0xA3, 0xD7, 0x09, 0x83, 0xF8, 0x48, 0xF6, 0xF4, 0xB3, 0x21, 0x15, 0x78, 0x99, 0xB1, 0xAF, 0xF9,
    0xE7, 0x2D, 0x4D, 0x8A, 0xCE, 0x4C, 0xCA, 0x2E, 0x52, 0x95, 0xD9, 0x1E, 0x4E, 0x38, 0x44, 0x28,
    0x0A, 0xDF, 0x02, 0xA0, 0x17, 0xF1, 0x60, 0x68, 0x12, 0xB7, 0x7A, 0xC3, 0xE9, 0xFA, 0x3D, 0x53,
    0x96, 0x84, 0x6B, 0xBA, 0xF2, 0x63, 0x9A, 0x19, 0x7C, 0xAE, 0xE5, 0xF5, 0xF7, 0x16, 0x6A, 0xA2,
    0x39, 0xB6, 0x7B, 0x0F, 0xC1, 0x93, 0x81, 0x1B, 0xEE, 0xB4, 0x1A, 0xEA, 0xD0, 0x91, 0x2F, 0xB8,
    0x55, 0xB9, 0xDA, 0x85, 0x3F, 0x41, 0xBF, 0xE0, 0x5A, 0x58, 0x80, 0x5F, 0x66, 0x0B, 0xD8, 0x90,
    0x35, 0xD5, 0xC0, 0xA7, 0x33, 0x06, 0x65, 0x69, 0x45, 0x00, 0x94, 0x56, 0x6D, 0x98, 0x9B, 0x76,
    0x97, 0xFC, 0xB2, 0xC2, 0xB0, 0xFE, 0xDB, 0x20, 0xE1, 0xEB, 0xD6, 0xE4, 0xDD, 0x47, 0x4A, 0x1D,
    0x42, 0xED, 0x9E, 0x6E, 0x49, 0x3C, 0xCD, 0x43, 0x27, 0xD2, 0x07, 0xD4, 0xDE, 0xC7, 0x67, 0x18,
    0x89, 0xCB, 0x30, 0x1F, 0x8D, 0xC6, 0x8F, 0xAA, 0xC8, 0x74, 0xDC, 0xC9, 0x5D, 0x5C, 0x31, 0xA4,
    0x70, 0x88, 0x61, 0x2C, 0x9F, 0x0D, 0x2B, 0x87, 0x50, 0x82, 0x54, 0x64, 0x26, 0x7D, 0x03, 0x40,
    0x34, 0x4B, 0x1C, 0x73, 0xD1, 0xC4, 0xFD, 0x3B, 0xCC, 0xFB, 0x7F, 0xAB, 0xE6, 0x3E, 0x5B, 0xA5,
    0xAD, 0x04, 0x23, 0x9C, 0x14, 0x51, 0x22, 0xF0, 0x29, 0x79, 0x71, 0x7E, 0xFF, 0x8C, 0x0E, 0xE2,
    0x0C, 0xEF, 0xBC, 0x72, 0x75, 0x6F, 0x37, 0xA1, 0xEC, 0xD3, 0x8E, 0x62, 0x8B, 0x86, 0x10, 0xE8,
    0x08, 0x77, 0x11, 0xBE, 0x92, 0x4F, 0x24, 0xC5, 0x32, 0x36, 0x9D, 0xCF, 0xF3, 0xA6, 0xBB, 0xAC,
    0x5E, 0x6C, 0xA9, 0x13, 0x57, 0x25, 0xB5, 0xE3, 0xBD, 0xA8, 0x3A, 0x01, 0x05, 0x59, 0x2A, 0x46,
    // clang-format on
};

// The G permutation of step k (0-based): four Feistel rounds over the word's two bytes with
// the key bytes 4k .. 4k+3 (mod 10). K is a template argument so that the table offsets fold.
template <int K>
[[gnu::always_inline]] inline uint32_t G(const SkipJackExtendedKey* x, uint32_t w) {
  uint32_t hi = w >> 8, lo = w & 0xFF;
  hi ^= x->T[(4 * K) % 10][lo];
  lo ^= x->T[(4 * K + 1) % 10][hi];
  hi ^= x->T[(4 * K + 2) % 10][lo];
  lo ^= x->T[(4 * K + 3) % 10][hi];
  return (hi << 8) | lo;
}

template <int K>
[[gnu::always_inline]] inline uint32_t GInv(const SkipJackExtendedKey* x, uint32_t w) {
  uint32_t hi = w >> 8, lo = w & 0xFF;
  lo ^= x->T[(4 * K + 3) % 10][hi];
  hi ^= x->T[(4 * K + 2) % 10][lo];
  lo ^= x->T[(4 * K + 1) % 10][hi];
  hi ^= x->T[(4 * K) % 10][lo];
  return (hi << 8) | lo;
}

// Steps 1-8 and 17-24 follow rule A, steps 9-16 and 25-32 rule B; the counter of step K
// (0-based) is K + 1. Both rules leave the words rotated by one place, so instead of moving
// them the next step gets the four variables in rotated roles; after 32 steps the roles are
// back where they started. N blocks run side by side: each step's G is a chain of four
// dependent look-ups, and independent blocks fill the pipeline meanwhile.
template <int K, int N>
[[gnu::always_inline]] inline void Encrypt(const SkipJackExtendedKey* x, uint32_t (&w1)[N], uint32_t (&w2)[N],
                                           uint32_t (&w3)[N], uint32_t (&w4)[N]) {
  if constexpr (K < 32) {
    _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
      const uint32_t g = G<K>(x, w1[l]);
      if constexpr ((K / 8) % 2 == 0) {
        w4[l] ^= g ^ (K + 1);  // rule A: (G(w1) ^ w4 ^ counter, G(w1), w2, w3)
      } else {
        w2[l] ^= w1[l] ^ (K + 1);  // rule B: (w4, G(w1), w1 ^ w2 ^ counter, w3)
      }
      w1[l] = g;
    }
    Encrypt<K + 1, N>(x, w4, w1, w2, w3);
  }
}

// The inverse rules, steps K = 31 down to 0.
template <int K, int N>
[[gnu::always_inline]] inline void Decrypt(const SkipJackExtendedKey* x, uint32_t (&w1)[N], uint32_t (&w2)[N],
                                           uint32_t (&w3)[N], uint32_t (&w4)[N]) {
  if constexpr (K >= 0) {
    _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
      if constexpr ((K / 8) % 2 == 0) {
        w1[l] ^= w2[l] ^ (K + 1);  // inverse A: (G^-1(w2), w3, w4, w1 ^ w2 ^ counter)
        w2[l] = GInv<K>(x, w2[l]);
      } else {
        w2[l] = GInv<K>(x, w2[l]);  // inverse B: (G^-1(w2), G^-1(w2) ^ w3 ^ counter, w4, w1)
        w3[l] ^= w2[l] ^ (K + 1);
      }
    }
    Decrypt<K - 1, N>(x, w2, w3, w4, w1);
  }
}

// A block as one big-endian 64-bit value, w1 in its top 16 bits; read and written as one
// 8-byte access, so that the frame's whole-block stores and loads forward.
inline uint64_t Load(const uint8_t* p) { return detail::Load64BE(p); }
inline void Store(uint8_t* p, uint64_t v) { detail::Store64BE(p, v); }

template <int N, bool Encrypting>
[[gnu::always_inline]] inline void Run(const SkipJackExtendedKey* x, uint64_t (&v)[N]) {
  uint32_t w1[N], w2[N], w3[N], w4[N];
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
    w1[l] = static_cast<uint32_t>(v[l] >> 48);
    w2[l] = static_cast<uint32_t>(v[l] >> 32) & 0xFFFF;
    w3[l] = static_cast<uint32_t>(v[l] >> 16) & 0xFFFF;
    w4[l] = static_cast<uint32_t>(v[l]) & 0xFFFF;
  }
  if constexpr (Encrypting)
    Encrypt<0, N>(x, w1, w2, w3, w4);
  else
    Decrypt<31, N>(x, w1, w2, w3, w4);
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) {
    v[l] = (uint64_t{w1[l]} << 48) | (uint64_t{w2[l]} << 32) | (uint64_t{w3[l]} << 16) | w4[l];
  }
}

template <int N, bool Encrypting>
void Lanes(const SkipJackExtendedKey* x, uint8_t* b) {
  uint64_t v[N];
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) v[l] = Load(b + 8 * l);
  Run<N, Encrypting>(x, v);
  _Pragma("GCC unroll 8") for (int l = 0; l < N; ++l) Store(b + 8 * l, v[l]);
}

constexpr int kLanes = 4;

struct SkipJackKernel {
  using Key = SkipJackExtendedKey;
  using State = uint64_t;
  [[gnu::always_inline]] static State Load(const uint8_t* p) { return ::qz::Load(p); }
  [[gnu::always_inline]] static void Store(uint8_t* p, State s) { ::qz::Store(p, s); }
  [[gnu::always_inline]] static State Xor(State a, State b) { return a ^ b; }
  [[gnu::always_inline]] static State Encrypt(const Key& k, State s) {
    uint64_t v[1] = {s};
    Run<1, true>(&k, v);
    return v[0];
  }
  [[gnu::always_inline]] static State Decrypt(const Key& k, State s) {
    uint64_t v[1] = {s};
    Run<1, false>(&k, v);
    return v[0];
  }
  static void EncryptBlocks(const Key& k, uint8_t* p, uint32_t n) { SkipJackEncryptBlocks(&k, p, n); }
  static void DecryptBlocks(const Key& k, uint8_t* p, uint32_t n) { SkipJackDecryptBlocks(&k, p, n); }
};

}  // namespace

void SkipJackKeySetup(const void* Key, SkipJackExtendedKey* ExtKey) {
  const uint8_t* key = static_cast<const uint8_t*>(Key);
  for (int i = 0; i < 10; ++i)
    for (int v = 0; v < 256; ++v) ExtKey->T[i][v] = F[v ^ key[i]];
}

void SkipJackBlockEncrypt(const SkipJackExtendedKey* ExtKey, void* Block) {
  Lanes<1, true>(ExtKey, static_cast<uint8_t*>(Block));
}

void SkipJackBlockDecrypt(const SkipJackExtendedKey* ExtKey, void* Block) {
  Lanes<1, false>(ExtKey, static_cast<uint8_t*>(Block));
}

#ifdef QZ_SKIPJACK_AVX512
namespace {

// 64 blocks at once with AVX-512 (F, BW, VBMI), byte-sliced: eight 512-bit registers, register j
// holding byte j of every block, so a word is a pair of registers (high byte, low byte) and each
// F look-up of the G permutation is a look-up of 64 bytes at once in the 256-byte table of its
// key byte (the expanded key's): two 128-byte two-table byte permutations, one for each half of
// the table, and a blend by the index's top bit. Every table byte is read whatever the index,
// so the look-ups' time and accesses do not depend on the data. A step's G is a chain of four
// dependent look-ups; in a long run G groups go side by side to fill it.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi")
// GCC 12 takes the plain intrinsics' undefined start value for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

using V = __m512i;

template <int G>
using Slices = V[G][4][2];  // group, word w1..w4, high byte then low byte

// The byte of table t (256 bytes) at each byte of x.
[[gnu::always_inline]] inline V Look(const uint8_t* t, V x) {
  const V lo = _mm512_permutex2var_epi8(_mm512_loadu_si512(t), x, _mm512_loadu_si512(t + 64));
  const V hi = _mm512_permutex2var_epi8(_mm512_loadu_si512(t + 128), x, _mm512_loadu_si512(t + 192));
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
}
[[gnu::always_inline]] inline V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
[[gnu::always_inline]] inline V Xor3(V a, V b, V c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }

template <int K>
[[gnu::always_inline]] inline void G(const SkipJackExtendedKey* x, V& hi, V& lo) {
  hi = Xor(hi, Look(x->T[(4 * K) % 10], lo));
  lo = Xor(lo, Look(x->T[(4 * K + 1) % 10], hi));
  hi = Xor(hi, Look(x->T[(4 * K + 2) % 10], lo));
  lo = Xor(lo, Look(x->T[(4 * K + 3) % 10], hi));
}
template <int K>
[[gnu::always_inline]] inline void GInv(const SkipJackExtendedKey* x, V& hi, V& lo) {
  lo = Xor(lo, Look(x->T[(4 * K + 3) % 10], hi));
  hi = Xor(hi, Look(x->T[(4 * K + 2) % 10], lo));
  lo = Xor(lo, Look(x->T[(4 * K + 1) % 10], hi));
  hi = Xor(hi, Look(x->T[(4 * K) % 10], lo));
}

// The scalar steps (Encrypt and Decrypt above) with the words as register pairs; the counter
// (at most 32) touches only the low byte.
template <int K, int N>
[[gnu::always_inline]] inline void EncryptSliced(const SkipJackExtendedKey* x, V (&w1)[N][2], V (&w2)[N][2],
                                                 V (&w3)[N][2], V (&w4)[N][2]) {
  if constexpr (K < 32) {
    const V ctr = _mm512_set1_epi8(K + 1);
    _Pragma("GCC unroll 4") for (int g = 0; g < N; ++g) {
      V hi = w1[g][0], lo = w1[g][1];
      G<K>(x, hi, lo);
      if constexpr ((K / 8) % 2 == 0) {
        w4[g][0] = Xor(w4[g][0], hi);
        w4[g][1] = Xor3(w4[g][1], lo, ctr);
      } else {
        w2[g][0] = Xor(w2[g][0], w1[g][0]);
        w2[g][1] = Xor3(w2[g][1], w1[g][1], ctr);
      }
      w1[g][0] = hi;
      w1[g][1] = lo;
    }
    EncryptSliced<K + 1, N>(x, w4, w1, w2, w3);
  }
}

template <int K, int N>
[[gnu::always_inline]] inline void DecryptSliced(const SkipJackExtendedKey* x, V (&w1)[N][2], V (&w2)[N][2],
                                                 V (&w3)[N][2], V (&w4)[N][2]) {
  if constexpr (K >= 0) {
    const V ctr = _mm512_set1_epi8(K + 1);
    _Pragma("GCC unroll 4") for (int g = 0; g < N; ++g) {
      if constexpr ((K / 8) % 2 == 0) {
        w1[g][0] = Xor(w1[g][0], w2[g][0]);
        w1[g][1] = Xor3(w1[g][1], w2[g][1], ctr);
        GInv<K>(x, w2[g][0], w2[g][1]);
      } else {
        GInv<K>(x, w2[g][0], w2[g][1]);
        w3[g][0] = Xor(w3[g][0], w2[g][0]);
        w3[g][1] = Xor3(w3[g][1], w2[g][1], ctr);
      }
    }
    DecryptSliced<K - 1, N>(x, w2, w3, w4, w1);
  }
}

// An 8 x 8 transpose of 64-bit words across eight registers (out[j] word i = in[i] word j); its
// own inverse. Unpacking pairs, then two rounds of 128-bit lane shuffles, leave the rows in the
// order 0 4 2 6 1 5 3 7, which the last assignment puts right.
[[gnu::always_inline]] inline void Transpose(V (&r)[8]) {
  V u[8], v[8], w[8];
  for (int k = 0; k < 4; ++k) {
    u[k] = _mm512_unpacklo_epi64(r[2 * k], r[2 * k + 1]);
    u[4 + k] = _mm512_unpackhi_epi64(r[2 * k], r[2 * k + 1]);
  }
  for (int h = 0; h < 8; h += 4) {
    v[h + 0] = _mm512_shuffle_i64x2(u[h + 0], u[h + 1], _MM_SHUFFLE(2, 0, 2, 0));
    v[h + 1] = _mm512_shuffle_i64x2(u[h + 0], u[h + 1], _MM_SHUFFLE(3, 1, 3, 1));
    v[h + 2] = _mm512_shuffle_i64x2(u[h + 2], u[h + 3], _MM_SHUFFLE(2, 0, 2, 0));
    v[h + 3] = _mm512_shuffle_i64x2(u[h + 2], u[h + 3], _MM_SHUFFLE(3, 1, 3, 1));
    w[h + 0] = _mm512_shuffle_i64x2(v[h + 0], v[h + 2], _MM_SHUFFLE(2, 0, 2, 0));
    w[h + 1] = _mm512_shuffle_i64x2(v[h + 0], v[h + 2], _MM_SHUFFLE(3, 1, 3, 1));
    w[h + 2] = _mm512_shuffle_i64x2(v[h + 1], v[h + 3], _MM_SHUFFLE(2, 0, 2, 0));
    w[h + 3] = _mm512_shuffle_i64x2(v[h + 1], v[h + 3], _MM_SHUFFLE(3, 1, 3, 1));
  }
  constexpr int kRow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int j = 0; j < 8; ++j) r[j] = w[kRow[j]];
}

// Within each register of eight blocks, byte j of block b to byte 8j + b (and back: the same
// permutation), so that after the transpose register j holds byte j of all 64 blocks.
[[gnu::always_inline]] inline V ByteTranspose() {
  alignas(64) static constexpr uint8_t kIndex[64] = {
#define QZ_SJ_ROW(j) j, 8 + j, 16 + j, 24 + j, 32 + j, 40 + j, 48 + j, 56 + j
      QZ_SJ_ROW(0), QZ_SJ_ROW(1), QZ_SJ_ROW(2), QZ_SJ_ROW(3), QZ_SJ_ROW(4), QZ_SJ_ROW(5), QZ_SJ_ROW(6), QZ_SJ_ROW(7),
#undef QZ_SJ_ROW
  };
  return _mm512_load_si512(kIndex);
}

template <int N, bool Encrypting>
[[gnu::always_inline]] inline void Sliced(const SkipJackExtendedKey* x, uint8_t* p) {
  const V idx = ByteTranspose();
  V w[4][N][2];
  _Pragma("GCC unroll 4") for (int g = 0; g < N; ++g) {
    V r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm512_permutexvar_epi8(idx, _mm512_loadu_si512(p + 512 * g + 64 * i));
    Transpose(r);
    for (int i = 0; i < 4; ++i) {
      w[i][g][0] = r[2 * i];
      w[i][g][1] = r[2 * i + 1];
    }
  }
  if constexpr (Encrypting)
    EncryptSliced<0, N>(x, w[0], w[1], w[2], w[3]);
  else
    DecryptSliced<31, N>(x, w[0], w[1], w[2], w[3]);
  _Pragma("GCC unroll 4") for (int g = 0; g < N; ++g) {
    V r[8];
    for (int i = 0; i < 4; ++i) {
      r[2 * i] = w[i][g][0];
      r[2 * i + 1] = w[i][g][1];
    }
    Transpose(r);
    for (int i = 0; i < 8; ++i) _mm512_storeu_si512(p + 512 * g + 64 * i, _mm512_permutexvar_epi8(idx, r[i]));
  }
}

constexpr uint32_t kSliced = 64;       // blocks per group
constexpr uint32_t kSlicedGroups = 2;  // groups side by side in a long run
// A tail of this many blocks or more runs as a padded group: one group's chain of look-ups takes
// about as long as eight blocks in the scalar lanes (measured at 64 bytes).
constexpr uint32_t kSlicedMinPadded = 8;

// The first blocks of the run, as many as the sliced groups take; returns how many.
template <bool Encrypting>
uint32_t SlicedRun(const SkipJackExtendedKey* x, uint8_t* p, uint32_t Blocks) {
  uint32_t done = 0;
  for (; Blocks - done >= kSlicedGroups * kSliced; done += kSlicedGroups * kSliced)
    Sliced<kSlicedGroups, Encrypting>(x, p + 8 * done);
  for (; Blocks - done >= kSliced; done += kSliced) Sliced<1, Encrypting>(x, p + 8 * done);
  const uint32_t m = Blocks - done;
  if (m >= kSlicedMinPadded) {
    alignas(64) uint8_t buf[8 * kSliced] = {};
    std::memcpy(buf, p + 8 * done, 8 * m);
    Sliced<1, Encrypting>(x, buf);
    std::memcpy(p + 8 * done, buf, 8 * m);
    done += m;
  }
  return done;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

bool HasSliced() { return cpu::Has(cpu::kAVX512F | cpu::kAVX512BW | cpu::kAVX512VBMI); }

}  // namespace
#endif

const char* SkipJackPathName() {
#ifdef QZ_SKIPJACK_AVX512
  if (HasSliced()) return "AVX-512";
#endif
  return "portable";
}

namespace {

template <bool Encrypting>
void CryptBlocks(const SkipJackExtendedKey* ExtKey, uint8_t* p, uint32_t Blocks) {
#ifdef QZ_SKIPJACK_AVX512
  if (Blocks >= kSlicedMinPadded && HasSliced()) {
    const uint32_t done = SlicedRun<Encrypting>(ExtKey, p, Blocks);
    p += 8 * size_t{done};
    Blocks -= done;
  }
#endif
  for (; Blocks >= kLanes; Blocks -= kLanes, p += 8 * kLanes) Lanes<kLanes, Encrypting>(ExtKey, p);
  for (; Blocks != 0; --Blocks, p += 8) Lanes<1, Encrypting>(ExtKey, p);
}

}  // namespace

void SkipJackEncryptBlocks(const SkipJackExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  CryptBlocks<true>(ExtKey, static_cast<uint8_t*>(Data), Blocks);
}

void SkipJackDecryptBlocks(const SkipJackExtendedKey* ExtKey, void* Data, uint32_t Blocks) {
  CryptBlocks<false>(ExtKey, static_cast<uint8_t*>(Data), Blocks);
}

}  // namespace qz

namespace qz {

QZ_BLOCK_CIPHER_ENGINE(SkipJackExtendedKey);

QZ_IMPLEMENT_COMPONENT(TQZ_SkipJackCryptography, TQZ_SymmCryptography) {}

TQZ_SkipJackCryptography::TQZ_SkipJackCryptography(TComponent* AOwner)
    : TBlockCipher(AOwner, detail::BlockOpsOf<SkipJackKernel>()) {
  GetAbout().SetProductName("SkipJack cryptography");
}

void TQZ_SkipJackCryptography::DoExpandKey() { SkipJackKeySetup(UserKey(), &MutableTypedKey()); }

}  // namespace qz
