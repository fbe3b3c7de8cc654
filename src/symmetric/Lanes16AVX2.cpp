// IDEA and RC2 with AVX2: 16 blocks in the 16-bit lanes of four 256-bit registers.
#include "symmetric/internal/Lanes16.h"

#ifdef QZ_LANES16

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "core/internal/CpuFeatures.h"

namespace qz::lanes16 {

const Paths* Best() {
  if (cpu::Has(cpu::kAVX512F | cpu::kAVX512BW)) return &kAVX512;
  if (cpu::Has(cpu::kAVX2)) return &kAVX2;
  return nullptr;
}

}  // namespace qz::lanes16

// Everything below, the shared rounds included, is compiled for AVX2 alone.
#pragma GCC push_options
#pragma GCC target("avx2")

#include "symmetric/internal/Lanes16Kernels.h"

namespace qz::lanes16 {
namespace {

struct V {
  using T = __m256i;
  static constexpr int kLanes = 16;

  static QZ_L16_INLINE T Set1(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static QZ_L16_INLINE T Add(T a, T b) { return _mm256_add_epi16(a, b); }
  static QZ_L16_INLINE T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
  static QZ_L16_INLINE T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  static QZ_L16_INLINE T Sel(T m, T a, T b) { return Xor(b, _mm256_and_si256(m, Xor(a, b))); }
  static QZ_L16_INLINE T Rol(T x, int s) {
    return _mm256_or_si256(_mm256_slli_epi16(x, s), _mm256_srli_epi16(x, 16 - s));
  }

  // ab mod 65537 is lo − hi, plus 65537 when that borrows; lo = hi only when a factor is zero
  // (65537 is prime), so "hi is the larger" tells the borrow. A zero factor stands for 2^16 ≡ −1,
  // which makes the product 1 − a − b.
  static QZ_L16_INLINE T IdeaMul(T a, T b, T oneMinusB) {
    const T lo = _mm256_mullo_epi16(a, b), hi = _mm256_mulhi_epu16(a, b);
    const T borrow = _mm256_cmpeq_epi16(_mm256_max_epu16(lo, hi), hi);
    const T r = _mm256_sub_epi16(_mm256_sub_epi16(lo, hi), borrow);
    const T zero = _mm256_cmpeq_epi16(_mm256_min_epu16(a, b), _mm256_setzero_si256());
    return _mm256_blendv_epi8(r, _mm256_sub_epi16(oneMinusB, a), zero);
  }

  // The 64 key words as eight byte tables of eight words each, low bytes then high bytes, for
  // the byte shuffle; a look-up shuffles all eight and picks by the index's bits 3 to 5. Every
  // table is read whatever the index, so the look-up's time and accesses do not depend on it.
  struct Table {
    T c[8];
  };
  static QZ_L16_INLINE Table MakeTable(const uint16_t* K) {
    Table t;
    for (int c = 0; c < 8; ++c) {
      alignas(16) uint8_t b[16];
      for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<uint8_t>(K[8 * c + i]);
        b[8 + i] = static_cast<uint8_t>(K[8 * c + i] >> 8);
      }
      t.c[c] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(b)));
    }
    return t;
  }
  static QZ_L16_INLINE T Lookup(const Table& t, T idx) {
    const T i6 = _mm256_and_si256(idx, _mm256_set1_epi16(63));
    const T d = _mm256_or_si256(i6, _mm256_slli_epi16(i6, 8));  // the index in both bytes
    const T ctl = _mm256_add_epi8(_mm256_and_si256(d, _mm256_set1_epi16(0x0707)), _mm256_set1_epi16(0x0800));
    T r[8];
    for (int c = 0; c < 8; ++c) r[c] = _mm256_shuffle_epi8(t.c[c], ctl);
    // bits 3, 4 and 5 of the index to the top bit of both bytes, which the blend reads
    const T m3 = _mm256_slli_epi16(d, 4), m4 = _mm256_slli_epi16(d, 3), m5 = _mm256_slli_epi16(d, 2);
    const T a0 = _mm256_blendv_epi8(r[0], r[1], m3), a1 = _mm256_blendv_epi8(r[2], r[3], m3);
    const T a2 = _mm256_blendv_epi8(r[4], r[5], m3), a3 = _mm256_blendv_epi8(r[6], r[7], m3);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(a0, a1, m4), _mm256_blendv_epi8(a2, a3, m4), m5);
  }

  // Sixteen blocks: within each 128-bit lane the byte shuffle gathers the two blocks' like words
  // into 32-bit pairs (swapping big-endian words), and a 4 x 4 transpose of those pairs across the
  // four registers leaves word i of every block in register i. The transpose is its own inverse.
  static QZ_L16_INLINE void Transpose(T& a, T& b, T& c, T& d) {
    const T t0 = _mm256_unpacklo_epi32(a, b), t1 = _mm256_unpackhi_epi32(a, b);
    const T t2 = _mm256_unpacklo_epi32(c, d), t3 = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(t0, t2);
    b = _mm256_unpackhi_epi64(t0, t2);
    c = _mm256_unpacklo_epi64(t1, t3);
    d = _mm256_unpackhi_epi64(t1, t3);
  }
  static QZ_L16_INLINE T Bytes(const __m128i lane) { return _mm256_broadcastsi128_si256(lane); }
  static QZ_L16_INLINE void Load(const uint8_t* p, T (&x)[4], bool bigEndian) {
    const T ctl = bigEndian ? Bytes(_mm_setr_epi8(1, 0, 9, 8, 3, 2, 11, 10, 5, 4, 13, 12, 7, 6, 15, 14))
                            : Bytes(_mm_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
    for (int i = 0; i < 4; ++i)
      x[i] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const T*>(p + 32 * i)), ctl);
    Transpose(x[0], x[1], x[2], x[3]);
  }
  static QZ_L16_INLINE void Store(uint8_t* p, const T (&y)[4], bool bigEndian) {
    const T ctl = bigEndian ? Bytes(_mm_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, 3, 2, 7, 6, 11, 10, 15, 14))
                            : Bytes(_mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15));
    T x[4] = {y[0], y[1], y[2], y[3]};
    Transpose(x[0], x[1], x[2], x[3]);
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(reinterpret_cast<T*>(p + 32 * i), _mm256_shuffle_epi8(x[i], ctl));
  }
};

}  // namespace

// RC2 encryption two groups at a time: four would take more than the 16 registers.
const Paths kAVX2 = PathsOf<V, 2>("AVX2");

}  // namespace qz::lanes16

#pragma GCC pop_options

#endif
