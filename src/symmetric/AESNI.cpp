// AES with the processor's AES instructions: AES-NI on 128-bit registers, and VAES on 512-bit
// ones (four blocks a register) for the modes whose blocks are independent. The round count
// is a template argument, so the rounds unroll and the round keys stay in registers; the
// parallel modes keep eight (AES-NI) or sixteen (VAES) blocks in flight, enough to cover the
// latency of a round with the units' throughput.
#include "symmetric/internal/AESPaths.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <cstring>

#include "core/internal/CpuFeatures.h"

// The loops over blocks and rounds have constant bounds; unrolled, the blocks stay in
// registers (GCC at -O2 otherwise keeps the arrays in memory).
#define QZ_UNROLL _Pragma("GCC unroll 16")

#define QZ_NI_INLINE __attribute__((target("aes,sse4.1,ssse3"), always_inline)) inline
#define QZ_NI_FN __attribute__((target("aes,sse4.1,ssse3")))
#define QZ_VAES_INLINE __attribute__((target("vaes,avx512f,avx512bw,aes,sse4.1,ssse3"), always_inline)) inline
#define QZ_VAES_FN __attribute__((target("vaes,avx512f,avx512bw,aes,sse4.1,ssse3")))

namespace qz::aes {
namespace {

QZ_NI_INLINE __m128i LdU(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
QZ_NI_INLINE void StU(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <int NR>
struct Keys {
  __m128i k[NR + 1];
  QZ_NI_INLINE Keys(const uint8_t (*rk)[16]) {
    QZ_UNROLL for (int r = 0; r <= NR; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(rk[r]));
  }
};

template <int NR, int N>
QZ_NI_INLINE void Enc(const Keys<NR>& K, __m128i* b) {
  QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], K.k[0]);
  QZ_UNROLL for (int r = 1; r < NR; ++r) QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_aesenc_si128(b[i], K.k[r]);
  QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_aesenclast_si128(b[i], K.k[NR]);
}

template <int NR, int N>
QZ_NI_INLINE void Dec(const Keys<NR>& K, __m128i* b) {
  QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], K.k[0]);
  QZ_UNROLL for (int r = 1; r < NR; ++r) QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_aesdec_si128(b[i], K.k[r]);
  QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_aesdeclast_si128(b[i], K.k[NR]);
}

// The rounds with the last one's key xor also adding extra[i] to block i (aesenclast and
// aesdeclast end with the xor of their key): the mode's xor after the cipher, as part of it.
template <int NR, int N, bool Decrypting>
QZ_NI_INLINE void RoundsThenAdd(const Keys<NR>& K, __m128i* b, const __m128i* extra) {
  QZ_UNROLL for (int i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], K.k[0]);
  QZ_UNROLL for (int r = 1; r < NR; ++r) QZ_UNROLL for (int i = 0; i < N; ++i) b[i] =
      Decrypting ? _mm_aesdec_si128(b[i], K.k[r]) : _mm_aesenc_si128(b[i], K.k[r]);
  QZ_UNROLL for (int i = 0; i < N; ++i) {
    const __m128i last = _mm_xor_si128(K.k[NR], extra[i]);
    b[i] = Decrypting ? _mm_aesdeclast_si128(b[i], last) : _mm_aesenclast_si128(b[i], last);
  }
}

constexpr int kWide = 8;

// ---- AES-NI ----

// The parallel modes as a body over exactly W blocks: eight at a time, then the last 4, 2 and 1
// side by side, so that a short message overlaps its blocks as a long one does.
#define QZ_IN_GROUPS(Body, ...)                            \
  for (; n >= kWide; n -= kWide) Body<kWide>(__VA_ARGS__); \
  if (n & 4) Body<4>(__VA_ARGS__);                         \
  if (n & 2) Body<2>(__VA_ARGS__);                         \
  if (n & 1) Body<1>(__VA_ARGS__)

template <int NR, bool Decrypting>
struct ECBBody {
  template <int W>
  QZ_NI_INLINE static void Run(const Keys<NR>& K, const uint8_t*& in, uint8_t*& out) {
    __m128i b[W];
    QZ_UNROLL for (int i = 0; i < W; ++i) b[i] = LdU(in + 16 * i);
    if (Decrypting)
      Dec<NR, W>(K, b);
    else
      Enc<NR, W>(K, b);
    QZ_UNROLL for (int i = 0; i < W; ++i) StU(out + 16 * i, b[i]);
    in += 16 * W;
    out += 16 * W;
  }
};

template <int NR, bool Decrypting>
QZ_NI_FN void ECB(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n) {
  const Keys<NR> K(Decrypting ? k.Dec : k.Enc);
  using B = ECBBody<NR, Decrypting>;
  QZ_IN_GROUPS(B::template Run, K, in, out);
}

// Latency-bound: one chain of rounds, nothing else on it. The last round's key xor also adds
// the next plaintext and the first round key (aesenclast ends with the xor of its key), so that
// no instruction but the rounds stands between two blocks; the ciphertext is that value with
// the same two taken off again, beside the chain.
template <int NR>
QZ_NI_FN void CBCEnc(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  if (n == 0) return;
  const Keys<NR> K(k.Enc);
  __m128i x = _mm_xor_si128(_mm_xor_si128(LdU(R), K.k[0]), LdU(in));
  for (; n > 1; --n, in += 16, out += 16) {
    QZ_UNROLL for (int j = 1; j < NR; ++j) x = _mm_aesenc_si128(x, K.k[j]);
    const __m128i next = _mm_xor_si128(LdU(in + 16), K.k[0]);
    x = _mm_aesenclast_si128(x, _mm_xor_si128(K.k[NR], next));
    StU(out, _mm_xor_si128(x, next));
  }
  QZ_UNROLL for (int j = 1; j < NR; ++j) x = _mm_aesenc_si128(x, K.k[j]);
  x = _mm_aesenclast_si128(x, K.k[NR]);
  StU(out, x);
  StU(R, x);
}

template <int NR>
struct CBCDecBody {
  template <int W>
  QZ_NI_INLINE static void Run(const Keys<NR>& K, const uint8_t*& in, uint8_t*& out, __m128i& prev) {
    __m128i p[W], b[W];
    p[0] = prev;
    QZ_UNROLL for (int i = 0; i < W; ++i) b[i] = LdU(in + 16 * i);
    QZ_UNROLL for (int i = 1; i < W; ++i) p[i] = b[i - 1];
    prev = b[W - 1];
    RoundsThenAdd<NR, W, true>(K, b, p);
    QZ_UNROLL for (int i = 0; i < W; ++i) StU(out + 16 * i, b[i]);
    in += 16 * W;
    out += 16 * W;
  }
};

template <int NR>
QZ_NI_FN void CBCDec(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  const Keys<NR> K(k.Dec);
  __m128i prev = LdU(R);
  QZ_IN_GROUPS(CBCDecBody<NR>::template Run, K, in, out, prev);
  StU(R, prev);
}

template <int NR>
QZ_NI_FN void CFBEnc(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  const Keys<NR> K(k.Enc);
  __m128i r = LdU(R);
  for (; n; --n, in += 16, out += 16) {
    Enc<NR, 1>(K, &r);
    r = _mm_xor_si128(r, LdU(in));
    StU(out, r);
  }
  StU(R, r);
}

template <int NR>
struct CFBDecBody {
  template <int W>
  QZ_NI_INLINE static void Run(const Keys<NR>& K, const uint8_t*& in, uint8_t*& out, __m128i& prev) {
    __m128i c[W], b[W];
    QZ_UNROLL for (int i = 0; i < W; ++i) c[i] = LdU(in + 16 * i);
    b[0] = prev;
    QZ_UNROLL for (int i = 1; i < W; ++i) b[i] = c[i - 1];
    prev = c[W - 1];
    RoundsThenAdd<NR, W, false>(K, b, c);
    QZ_UNROLL for (int i = 0; i < W; ++i) StU(out + 16 * i, b[i]);
    in += 16 * W;
    out += 16 * W;
  }
};

template <int NR>
QZ_NI_FN void CFBDec(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  const Keys<NR> K(k.Enc);
  __m128i prev = LdU(R);
  QZ_IN_GROUPS(CFBDecBody<NR>::template Run, K, in, out, prev);
  StU(R, prev);
}

template <int NR>
QZ_NI_FN void OFBRun(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  const Keys<NR> K(k.Enc);
  __m128i r = LdU(R);
  for (; n; --n, in += 16, out += 16) {
    Enc<NR, 1>(K, &r);
    StU(out, _mm_xor_si128(r, LdU(in)));
  }
  StU(R, r);
}

// The counter as two host-order halves; a block is both halves byte-swapped, high half first.
QZ_NI_INLINE __m128i CounterBlock(uint64_t hi, uint64_t lo) {
  return _mm_set_epi64x(static_cast<long long>(__builtin_bswap64(lo)), static_cast<long long>(__builtin_bswap64(hi)));
}

template <int NR>
struct CTRBody {
  template <int W>
  QZ_NI_INLINE static void Run(const Keys<NR>& K, const uint8_t*& in, uint8_t*& out, uint64_t& hi, uint64_t& lo) {
    __m128i b[W], d[W];
    QZ_UNROLL for (int i = 0; i < W; ++i) {
      b[i] = CounterBlock(hi, lo);
      hi += ++lo == 0;
    }
    QZ_UNROLL for (int i = 0; i < W; ++i) d[i] = LdU(in + 16 * i);
    RoundsThenAdd<NR, W, false>(K, b, d);
    QZ_UNROLL for (int i = 0; i < W; ++i) StU(out + 16 * i, b[i]);
    in += 16 * W;
    out += 16 * W;
  }
};

template <int NR>
QZ_NI_FN void CTRRun(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  const Keys<NR> K(k.Enc);
  uint64_t hi, lo;
  std::memcpy(&hi, R, 8);
  std::memcpy(&lo, R + 8, 8);
  hi = __builtin_bswap64(hi);
  lo = __builtin_bswap64(lo);
  QZ_IN_GROUPS(CTRBody<NR>::template Run, K, in, out, hi, lo);
  StU(R, CounterBlock(hi, lo));
}

// ---- VAES: four blocks a register, four registers in flight ----

constexpr int kLanes = 4, kZmm = 4, kGroup = kLanes * kZmm;  // blocks per iteration

template <int NR>
struct WideKeys {
  __m512i k[NR + 1];
  QZ_VAES_INLINE WideKeys(const uint8_t (*rk)[16]) {
    QZ_UNROLL for (int r = 0; r <= NR; ++r) k[r] =
        _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_load_si128(reinterpret_cast<const __m128i*>(rk[r])));
  }
};

template <int NR, int Z = kZmm>
QZ_VAES_INLINE void WEnc(const WideKeys<NR>& K, __m512i* b) {
  QZ_UNROLL for (int i = 0; i < Z; ++i) b[i] = _mm512_xor_si512(b[i], K.k[0]);
  QZ_UNROLL for (int r = 1; r < NR; ++r) QZ_UNROLL for (int i = 0; i < Z; ++i) b[i] =
      _mm512_aesenc_epi128(b[i], K.k[r]);
  QZ_UNROLL for (int i = 0; i < Z; ++i) b[i] = _mm512_aesenclast_epi128(b[i], K.k[NR]);
}

template <int NR, int Z = kZmm>
QZ_VAES_INLINE void WDec(const WideKeys<NR>& K, __m512i* b) {
  QZ_UNROLL for (int i = 0; i < Z; ++i) b[i] = _mm512_xor_si512(b[i], K.k[0]);
  QZ_UNROLL for (int r = 1; r < NR; ++r) QZ_UNROLL for (int i = 0; i < Z; ++i) b[i] =
      _mm512_aesdec_epi128(b[i], K.k[r]);
  QZ_UNROLL for (int i = 0; i < Z; ++i) b[i] = _mm512_aesdeclast_epi128(b[i], K.k[NR]);
}

// The masked forms of broadcast, extract and align: the unmasked ones start from an undefined
// register, which GCC 12 reports as used uninitialised.
QZ_VAES_INLINE __m512i WLd(const uint8_t* p) { return _mm512_loadu_si512(p); }
QZ_VAES_INLINE void WSt(uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }

// After the groups, what is left (fewer than sixteen blocks, all of a short message) goes four
// blocks to a register, loaded and stored under a mask, so that the last one to three touch no
// byte past them: a 64-byte message is then one register through the
// rounds instead of four on the 128-bit units, a quarter of the instructions, so that calls in a
// row overlap. The mask keeps j blocks: two 64-bit elements each.
QZ_VAES_INLINE __mmask8 BlocksMask(size_t j) { return static_cast<__mmask8>((1u << (2 * j)) - 1); }
QZ_VAES_INLINE __m512i WLdPart(const uint8_t* p, size_t j) { return _mm512_maskz_loadu_epi64(BlocksMask(j), p); }
QZ_VAES_INLINE void WStPart(uint8_t* p, size_t j, __m512i v) { _mm512_mask_storeu_epi64(p, BlocksMask(j), v); }

// The blocks of the step: four, or the last one to three.
QZ_VAES_INLINE size_t Step(size_t n) { return n < kLanes ? n : kLanes; }

template <int NR, bool Decrypting>
QZ_VAES_FN void WideECB(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n) {
  if (!n) return;
  const WideKeys<NR> K(Decrypting ? k.Dec : k.Enc);
  for (; n >= kGroup; n -= kGroup, in += 16 * kGroup, out += 16 * kGroup) {
    __m512i b[kZmm];
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) b[i] = WLd(in + 64 * i);
    if (Decrypting)
      WDec<NR>(K, b);
    else
      WEnc<NR>(K, b);
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) WSt(out + 64 * i, b[i]);
  }
  for (size_t j; n; n -= j, in += 16 * j, out += 16 * j) {
    j = Step(n);
    __m512i b = WLdPart(in, j);
    if (Decrypting)
      WDec<NR, 1>(K, &b);
    else
      WEnc<NR, 1>(K, &b);
    WStPart(out, j, b);
  }
}

// The blocks before each block of c[i]: the last of the register before, then c[i]'s first three.
QZ_VAES_INLINE void Previous(const __m512i* c, __m512i before, __m512i* prev) {
  prev[0] = _mm512_maskz_alignr_epi64(0xFF, c[0], before, 6);
  QZ_UNROLL for (int i = 1; i < kZmm; ++i) prev[i] = _mm512_maskz_alignr_epi64(0xFF, c[i], c[i - 1], 6);
}

// CBC and CFB decryption, `in` and `out` the same bytes or apart: the register ends on the last
// ciphertext block, read before anything is written.
template <int NR>
QZ_VAES_FN void WideCBCDec(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  if (!n) return;
  const WideKeys<NR> K(k.Dec);
  const __m128i last = LdU(in + 16 * (n - 1));
  __m512i before = _mm512_maskz_broadcast_i32x4(0xFFFF, LdU(R));
  for (; n >= kGroup; n -= kGroup, in += 16 * kGroup, out += 16 * kGroup) {
    __m512i c[kZmm], b[kZmm], prev[kZmm];
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) b[i] = c[i] = WLd(in + 64 * i);
    Previous(c, before, prev);
    WDec<NR>(K, b);
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) WSt(out + 64 * i, _mm512_xor_si512(b[i], prev[i]));
    before = c[kZmm - 1];
  }
  for (size_t j; n; n -= j, in += 16 * j, out += 16 * j) {
    j = Step(n);
    const __m512i c = WLdPart(in, j), prev = _mm512_maskz_alignr_epi64(0xFF, c, before, 6);
    __m512i b = c;
    WDec<NR, 1>(K, &b);
    WStPart(out, j, _mm512_xor_si512(b, prev));
    before = c;
  }
  StU(R, last);
}

template <int NR>
QZ_VAES_FN void WideCFBDec(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  if (!n) return;
  const WideKeys<NR> K(k.Enc);
  const __m128i last = LdU(in + 16 * (n - 1));
  __m512i before = _mm512_maskz_broadcast_i32x4(0xFFFF, LdU(R));
  for (; n >= kGroup; n -= kGroup, in += 16 * kGroup, out += 16 * kGroup) {
    __m512i c[kZmm], b[kZmm];
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) c[i] = WLd(in + 64 * i);
    Previous(c, before, b);
    WEnc<NR>(K, b);
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) WSt(out + 64 * i, _mm512_xor_si512(b[i], c[i]));
    before = c[kZmm - 1];
  }
  for (size_t j; n; n -= j, in += 16 * j, out += 16 * j) {
    j = Step(n);
    const __m512i c = WLdPart(in, j);
    __m512i b = _mm512_maskz_alignr_epi64(0xFF, c, before, 6);
    WEnc<NR, 1>(K, &b);
    WStPart(out, j, _mm512_xor_si512(b, c));
    before = c;
  }
  StU(R, last);
}

// Counters in registers as little-endian 128-bit numbers (low half first in each lane), so that
// adding is a 64-bit add with the carry taken into the high half; a byte swap of each lane
// makes the big-endian counter block.
QZ_VAES_INLINE __m512i AddCounter(__m512i v, __m512i add) {
  const __m512i s = _mm512_add_epi64(v, add);
  const __mmask8 carry = _mm512_mask_cmplt_epu64_mask(0x55, s, add);
  return _mm512_mask_add_epi64(s, static_cast<__mmask8>(carry << 1), s, _mm512_set_epi64(1, 0, 1, 0, 1, 0, 1, 0));
}

template <int NR>
QZ_VAES_FN void WideCTR(const AESExtendedKey& k, const uint8_t* in, uint8_t* out, size_t n, uint8_t* R) {
  if (!n) return;
  const WideKeys<NR> K(k.Enc);
  const __m512i swap =
      _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m512i group = _mm512_set_epi64(0, kGroup, 0, kGroup, 0, kGroup, 0, kGroup);
  const __m512i lanes = _mm512_set_epi64(0, kLanes, 0, kLanes, 0, kLanes, 0, kLanes);
  // Lane j holds the counter plus j; the registers of a group are each their own sum from it,
  // so that one add with its carry per group, not per register, is the chain.
  __m512i ctr = _mm512_shuffle_epi8(_mm512_maskz_broadcast_i32x4(0xFFFF, LdU(R)), swap);
  ctr = AddCounter(ctr, _mm512_set_epi64(0, 3, 0, 2, 0, 1, 0, 0));
  const size_t blocks = n;
  for (; n >= kGroup; n -= kGroup, in += 16 * kGroup, out += 16 * kGroup) {
    __m512i b[kZmm];
    b[0] = _mm512_shuffle_epi8(ctr, swap);
    QZ_UNROLL for (int i = 1; i < kZmm; ++i) {
      const long long add = kLanes * i;
      b[i] = _mm512_shuffle_epi8(AddCounter(ctr, _mm512_set_epi64(0, add, 0, add, 0, add, 0, add)), swap);
    }
    ctr = AddCounter(ctr, group);
    WEnc<NR>(K, b);
    QZ_UNROLL for (int i = 0; i < kZmm; ++i) WSt(out + 64 * i, _mm512_xor_si512(b[i], WLd(in + 64 * i)));
  }
  for (size_t j; n; n -= j, in += 16 * j, out += 16 * j) {
    j = Step(n);
    __m512i b = _mm512_shuffle_epi8(ctr, swap);
    ctr = AddCounter(ctr, lanes);
    WEnc<NR, 1>(K, &b);
    WStPart(out, j, _mm512_xor_si512(b, WLdPart(in, j)));
  }
  CounterAdd(R, blocks);
}

// ---- the tables: one entry per mode, dispatching on the round count ----

#define QZ_BY_ROUNDS(Name, Params, Args) \
  void Name Params {                     \
    switch (k.Rounds) {                  \
      case 10:                           \
        return Name##T<10> Args;         \
      case 12:                           \
        return Name##T<12> Args;         \
      default:                           \
        return Name##T<14> Args;         \
    }                                    \
  }

template <int NR>
void ECBEncT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n) {
  ECB<NR, false>(k, i, o, n);
}
template <int NR>
void ECBDecT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n) {
  ECB<NR, true>(k, i, o, n);
}
template <int NR>
void CBCEncT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  CBCEnc<NR>(k, i, o, n, R);
}
template <int NR>
void CBCDecT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  CBCDec<NR>(k, i, o, n, R);
}
template <int NR>
void CFBEncT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  CFBEnc<NR>(k, i, o, n, R);
}
template <int NR>
void CFBDecT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  CFBDec<NR>(k, i, o, n, R);
}
template <int NR>
void OFBT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  OFBRun<NR>(k, i, o, n, R);
}
template <int NR>
void CTRT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  CTRRun<NR>(k, i, o, n, R);
}
template <int NR>
void WECBEncT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n) {
  WideECB<NR, false>(k, i, o, n);
}
template <int NR>
void WECBDecT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n) {
  WideECB<NR, true>(k, i, o, n);
}
template <int NR>
void WCBCDecT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  WideCBCDec<NR>(k, i, o, n, R);
}
template <int NR>
void WCFBDecT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  WideCFBDec<NR>(k, i, o, n, R);
}
template <int NR>
void WCTRT(const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R) {
  WideCTR<NR>(k, i, o, n, R);
}

#define QZ_BLOCKS_SIG (const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n), (k, i, o, n)
#define QZ_CHAIN_SIG (const AESExtendedKey& k, const uint8_t* i, uint8_t* o, size_t n, uint8_t* R), (k, i, o, n, R)
#define QZ_BY_ROUNDS_(Name, Sig) QZ_BY_ROUNDS(Name, Sig)
QZ_BY_ROUNDS_(ECBEnc, QZ_BLOCKS_SIG)
QZ_BY_ROUNDS_(ECBDec, QZ_BLOCKS_SIG)
QZ_BY_ROUNDS_(CBCEnc, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(CBCDec, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(CFBEnc, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(CFBDec, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(OFB, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(CTR, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(WECBEnc, QZ_BLOCKS_SIG)
QZ_BY_ROUNDS_(WECBDec, QZ_BLOCKS_SIG)
QZ_BY_ROUNDS_(WCBCDec, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(WCFBDec, QZ_CHAIN_SIG)
QZ_BY_ROUNDS_(WCTR, QZ_CHAIN_SIG)

// Chained modes gain nothing from wide registers: VAES shares AES-NI's.
constexpr PathOps kNI = {"AES-NI", ECBEnc, ECBDec, CBCEnc, CBCDec, CFBEnc, CFBDec, OFB, CTR};
constexpr PathOps kVAES = {"VAES", WECBEnc, WECBDec, CBCEnc, WCBCDec, CFBEnc, WCFBDec, OFB, WCTR};

}  // namespace

const PathOps* AESNIOps() { return &kNI; }
const PathOps* VAESOps() { return &kVAES; }
uint32_t AESNINeeds() { return cpu::kAESNI | cpu::kSSSE3 | cpu::kSSE41; }
uint32_t VAESNeeds() { return AESNINeeds() | cpu::kVAES | cpu::kAVX512F | cpu::kAVX512BW; }

}  // namespace qz::aes

#endif
