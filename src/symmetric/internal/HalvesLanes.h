// Blocks of two big-endian 32-bit halves (Blowfish, CAST-128) spread over vector lanes, for the
// many-blocks paths: the left halves of 8 (AVX2) or 16 (AVX-512) blocks in one register, the
// right halves in another, host-order words, and the S-box look-ups those ciphers do per lane
// as gathers. The lane order inside a register is whatever the loads make cheapest; the stores
// undo it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/internal/CpuFeatures.h"

// GCC only: the vector paths are compiled for their instruction sets by GCC's target pragmas
// and by templates instantiated inside target functions, which clang does not take; a clang
// build (the fuzzers') runs the portable paths.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define QZ_HALVES_LANES 1
#endif

#ifdef QZ_HALVES_LANES

#define QZ_LANES_AVX2 __attribute__((target("avx2")))
#define QZ_LANES_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
// An entry point of lane code for LanesAVX2 or LanesAVX512, as the comment below says.
#define QZ_LANES_ENTRY_AVX2 __attribute__((target("avx2"), flatten))
#define QZ_LANES_ENTRY_AVX512 __attribute__((target("avx2,avx512f,avx512bw"), flatten))

namespace qz::detail {

// The lane operations, one struct per register width, for round code written once over V. Their
// members are plain inline functions, not forced inline: the round code is a template of no
// processor target, so it reaches these only inside an entry point marked with the target and
// `flatten` (QZ_LANES_ENTRY), which inlines the whole call tree into code built for that target.
// Nothing built without the target calls them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Eight blocks (64 bytes) in two 256-bit registers.
struct LanesAVX2 {
  using T = __m256i;
  static constexpr uint32_t kBlocks = 8;

  QZ_LANES_AVX2 static T ByteSwap32(T v) {
    const T swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4, 11,
                                    10, 9, 8, 15, 14, 13, 12);
    return _mm256_shuffle_epi8(v, swap);
  }
  QZ_LANES_AVX2 static void Load(const uint8_t* p, T& l, T& r) {
    const __m256 x = _mm256_castsi256_ps(ByteSwap32(_mm256_loadu_si256(reinterpret_cast<const T*>(p))));
    const __m256 y = _mm256_castsi256_ps(ByteSwap32(_mm256_loadu_si256(reinterpret_cast<const T*>(p + 32))));
    l = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
    r = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  // `l` and `r` are the output halves in output order; the lanes go back where Load found them.
  QZ_LANES_AVX2 static void Store(uint8_t* p, T l, T r) {
    _mm256_storeu_si256(reinterpret_cast<T*>(p), ByteSwap32(_mm256_unpacklo_epi32(l, r)));
    _mm256_storeu_si256(reinterpret_cast<T*>(p + 32), ByteSwap32(_mm256_unpackhi_epi32(l, r)));
  }
  QZ_LANES_AVX2 static T Set1(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  QZ_LANES_AVX2 static T Xor(T a, T b) { return _mm256_xor_si256(a, b); }
  QZ_LANES_AVX2 static T Add(T a, T b) { return _mm256_add_epi32(a, b); }
  QZ_LANES_AVX2 static T Sub(T a, T b) { return _mm256_sub_epi32(a, b); }
  // By the same count in every lane, 0..31.
  QZ_LANES_AVX2 static T Rotl(T x, uint32_t n) {
    return _mm256_or_si256(_mm256_sll_epi32(x, _mm_cvtsi32_si128(static_cast<int>(n))),
                           _mm256_srl_epi32(x, _mm_cvtsi32_si128(static_cast<int>(32 - n))));
  }
  // Byte k of every word (k = 0 the lowest), as a table index.
  template <int k>
  QZ_LANES_AVX2 static T Byte(T x) {
    if constexpr (k == 3)
      return _mm256_srli_epi32(x, 24);
    else if constexpr (k == 0)
      return _mm256_and_si256(x, _mm256_set1_epi32(0xFF));
    else
      return _mm256_and_si256(_mm256_srli_epi32(x, 8 * k), _mm256_set1_epi32(0xFF));
  }
  QZ_LANES_AVX2 static T Gather(const uint32_t* table, T index) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4);
  }
};

// Sixteen blocks (128 bytes) in two 512-bit registers.
struct LanesAVX512 {
  using T = __m512i;
  static constexpr uint32_t kBlocks = 16;
  // Masked forms with every lane selected where an operation has them: the same operation, and
  // the plain forms' undefined pass-through operand trips GCC 12's uninitialised warnings.
  static constexpr __mmask16 kAll = 0xFFFF;

  QZ_LANES_AVX512 static T ByteSwap32(T v) {
    const T swap =
        _mm512_maskz_broadcast_i32x4(kAll, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    return _mm512_shuffle_epi8(v, swap);
  }
  QZ_LANES_AVX512 static void Load(const uint8_t* p, T& l, T& r) {
    const T x = ByteSwap32(_mm512_loadu_si512(p)), y = ByteSwap32(_mm512_loadu_si512(p + 64));
    l = _mm512_permutex2var_epi32(x, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), y);
    r = _mm512_permutex2var_epi32(x, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), y);
  }
  QZ_LANES_AVX512 static void Store(uint8_t* p, T l, T r) {
    const T lo = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const T hi = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    _mm512_storeu_si512(p, ByteSwap32(_mm512_permutex2var_epi32(l, lo, r)));
    _mm512_storeu_si512(p + 64, ByteSwap32(_mm512_permutex2var_epi32(l, hi, r)));
  }
  QZ_LANES_AVX512 static T Set1(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
  QZ_LANES_AVX512 static T Xor(T a, T b) { return _mm512_xor_si512(a, b); }
  QZ_LANES_AVX512 static T Add(T a, T b) { return _mm512_add_epi32(a, b); }
  QZ_LANES_AVX512 static T Sub(T a, T b) { return _mm512_sub_epi32(a, b); }
  QZ_LANES_AVX512 static T Rotl(T x, uint32_t n) {
    return _mm512_maskz_rolv_epi32(kAll, x, _mm512_set1_epi32(static_cast<int>(n)));
  }
  template <int k>
  QZ_LANES_AVX512 static T Byte(T x) {
    if constexpr (k == 3)
      return _mm512_maskz_srli_epi32(kAll, x, 24);
    else if constexpr (k == 0)
      return _mm512_and_si512(x, _mm512_set1_epi32(0xFF));
    else
      return _mm512_and_si512(_mm512_maskz_srli_epi32(kAll, x, 8 * k), _mm512_set1_epi32(0xFF));
  }
  QZ_LANES_AVX512 static T Gather(const uint32_t* table, T index) {
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), kAll, index, table, 4);
  }
};

#pragma GCC diagnostic pop

// The features of the AVX-512 lane code (built for AVX2 as well).
constexpr uint32_t kLanesAVX512 = cpu::kAVX2 | cpu::kAVX512F | cpu::kAVX512BW;

// Every whole register's worth of blocks, four registers side by side while they last (so that
// one group's chain of look-ups hides behind the others'; four measured up to 1.1 x two), then
// two, then one, through crypt(p, groups) with groups a std::integral_constant of 4, 2 or 1;
// returns how many blocks it did.
template <typename V, typename F>
inline uint32_t LaneRuns(uint8_t* p, uint32_t Blocks, F&& crypt) {
  constexpr uint32_t n = V::kBlocks;
  const uint32_t done = Blocks - Blocks % n;
  for (; Blocks >= 4 * n; Blocks -= 4 * n, p += 32 * n) crypt(p, std::integral_constant<int, 4>{});
  for (; Blocks >= 2 * n; Blocks -= 2 * n, p += 16 * n) crypt(p, std::integral_constant<int, 2>{});
  if (Blocks >= n) crypt(p, std::integral_constant<int, 1>{});
  return done;
}

// Whether a run of `Blocks` takes a lane path on this processor.
inline bool LanesCover(uint32_t Blocks) { return Blocks >= LanesAVX2::kBlocks && cpu::Has(cpu::kAVX2); }

// The widest lane path the processor has over the run: `wide` (AVX-512) or `narrow` (AVX2), each
// returning how many blocks it did; 0 where neither runs.
// A cipher without `wide` runs AVX2 on AVX-512 processors too.
template <typename Key>
inline uint32_t RunLanes(const Key& k, uint8_t* p, uint32_t Blocks, uint32_t (*wide)(const Key&, uint8_t*, uint32_t),
                         uint32_t (*narrow)(const Key&, uint8_t*, uint32_t)) {
  if (wide && Blocks >= LanesAVX512::kBlocks && cpu::Has(kLanesAVX512)) return wide(k, p, Blocks);
  if (LanesCover(Blocks)) return narrow(k, p, Blocks);
  return 0;
}

// "AVX-512", "AVX2" or "portable": the path the many-blocks functions take now, for a cipher
// with an AVX-512 path or (`wide` false) without.
inline const char* LanesPathName(bool wide = true) {
  if (wide && cpu::Has(kLanesAVX512)) return "AVX-512";
  if (cpu::Has(cpu::kAVX2)) return "AVX2";
  return "portable";
}

}  // namespace qz::detail

#endif
