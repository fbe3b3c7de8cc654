// IDEA and RC2 with AVX-512 (F and BW): 32 blocks in the 16-bit lanes of four 512-bit registers.
#include "symmetric/internal/Lanes16.h"

#ifdef QZ_LANES16

#include <immintrin.h>

#include <cstdint>
#include <cstring>

// Everything below, the shared rounds included, is compiled for AVX-512 F and BW alone.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")

#include "symmetric/internal/Lanes16Kernels.h"

namespace qz::lanes16 {
namespace {

struct V {
  using T = __m512i;
  static constexpr int kLanes = 32;

  static QZ_L16_INLINE T Set1(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static QZ_L16_INLINE T Add(T a, T b) { return _mm512_add_epi16(a, b); }
  static QZ_L16_INLINE T Sub(T a, T b) { return _mm512_sub_epi16(a, b); }
  static QZ_L16_INLINE T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
  static QZ_L16_INLINE T Sel(T m, T a, T b) { return _mm512_ternarylogic_epi32(m, a, b, 0xCA); }
  static QZ_L16_INLINE T Rol(T x, int s) {
    return _mm512_or_si512(_mm512_slli_epi16(x, static_cast<unsigned>(s)),
                           _mm512_srli_epi16(x, static_cast<unsigned>(16 - s)));
  }

  // As the AVX2 path's (Lanes16AVX2.cpp), the borrow and the zero factors in mask registers.
  static QZ_L16_INLINE T IdeaMul(T a, T b, T oneMinusB) {
    const T lo = _mm512_mullo_epi16(a, b), hi = _mm512_mulhi_epu16(a, b);
    const __mmask32 borrow = _mm512_cmplt_epu16_mask(lo, hi);
    const T r = _mm512_mask_add_epi16(_mm512_sub_epi16(lo, hi), borrow, _mm512_sub_epi16(lo, hi), _mm512_set1_epi16(1));
    const T m = _mm512_min_epu16(a, b);
    return _mm512_mask_sub_epi16(r, _mm512_testn_epi16_mask(m, m), oneMinusB, a);
  }

  // The 64 key words in two registers: one two-table word permutation looks up 32 at once.
  struct Table {
    T lo, hi;
  };
  static QZ_L16_INLINE Table MakeTable(const uint16_t* K) {
    return {_mm512_loadu_si512(K), _mm512_loadu_si512(K + 32)};
  }
  static QZ_L16_INLINE T Lookup(const Table& t, T idx) { return _mm512_permutex2var_epi16(t.lo, idx, t.hi); }

  // As the AVX2 path's, in each of the four 128-bit lanes. The zero-masked forms with every lane
  // kept are the plain instructions; GCC 12 warns of the plain intrinsics' undefined start value.
  static QZ_L16_INLINE void Transpose(T& a, T& b, T& c, T& d) {
    const T t0 = _mm512_maskz_unpacklo_epi32(0xFFFF, a, b), t1 = _mm512_maskz_unpackhi_epi32(0xFFFF, a, b);
    const T t2 = _mm512_maskz_unpacklo_epi32(0xFFFF, c, d), t3 = _mm512_maskz_unpackhi_epi32(0xFFFF, c, d);
    a = _mm512_maskz_unpacklo_epi64(0xFF, t0, t2);
    b = _mm512_maskz_unpackhi_epi64(0xFF, t0, t2);
    c = _mm512_maskz_unpacklo_epi64(0xFF, t1, t3);
    d = _mm512_maskz_unpackhi_epi64(0xFF, t1, t3);
  }
  static QZ_L16_INLINE T Bytes(const __m128i lane) { return _mm512_maskz_broadcast_i32x4(0xFFFF, lane); }
  static QZ_L16_INLINE void Load(const uint8_t* p, T (&x)[4], bool bigEndian) {
    const T ctl = bigEndian ? Bytes(_mm_setr_epi8(1, 0, 9, 8, 3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14))
                            : Bytes(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
    for (int i = 0; i < 4; ++i) x[i] = _mm512_shuffle_epi8(_mm512_loadu_si512(p + 64 * i), ctl);
    Transpose(x[0], x[1], x[2], x[3]);
  }
  static QZ_L16_INLINE void Store(uint8_t* p, const T (&y)[4], bool bigEndian) {
    const T ctl = bigEndian ? Bytes(_mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14))
                            : Bytes(_mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
    T x[4] = {y[0], y[1], y[2], y[3]};
    Transpose(x[0], x[1], x[2], x[3]);
    for (int i = 0; i < 4; ++i) _mm512_storeu_si512(p + 64 * i, _mm512_shuffle_epi8(x[i], ctl));
  }
};

}  // namespace

// RC2 encryption four groups at a time, which the 32 registers hold, to fill the chain of its
// rotations.
const Paths kAVX512 = PathsOf<V, 4>("AVX-512");

}  // namespace qz::lanes16

#pragma GCC pop_options

#endif
