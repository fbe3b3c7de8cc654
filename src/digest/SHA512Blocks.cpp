#include "digest/internal/SHA512Blocks.h"

#include <array>
#include <bit>
#include <utility>

#include "core/internal/CpuFeatures.h"
#include "digest/QZDigestSHA2.h"
#include "digest/internal/QZMerkleDamgard.h"
#include "digest/internal/SHA2Round.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qz {

namespace {

using std::rotr;

// ---- Constants (FIPS 180-4, 4.2.3) -------------------------------------------------------------

alignas(64) constexpr uint64_t K512[80] = {
    // clang-format off
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    // clang-format on
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

// The functions of FIPS 180-4, 4.1.3. The big sigmas are written as nested rotations (one copy
// of the word instead of three), which is fewer instructions on processors whose rotate
// overwrites its operand.
template <class W>
struct Sigmas;
template <>
struct Sigmas<uint64_t> {
  static uint64_t S0(uint64_t x) { return rotr(rotr(rotr(x, 5) ^ x, 6) ^ x, 28); }
  static uint64_t S1(uint64_t x) { return rotr(rotr(rotr(x, 23) ^ x, 4) ^ x, 14); }
  static uint64_t s0(uint64_t x) { return rotr(rotr(x, 7) ^ x, 1) ^ (x >> 7); }
  static uint64_t s1(uint64_t x) { return rotr(rotr(x, 42) ^ x, 19) ^ (x >> 6); }
};

// With BMI2's rorx (a copying rotate) the flat form is as short and keeps the critical path at
// one rotate and two XORs.
struct Sigmas512Flat {
  static uint64_t S0(uint64_t x) { return rotr(x, 28) ^ rotr(x, 34) ^ rotr(x, 39); }
  static uint64_t S1(uint64_t x) { return rotr(x, 14) ^ rotr(x, 18) ^ rotr(x, 41); }
};

// ---- Portable compression (FIPS 180-4, 6.4.2) ------------------------------------------------

// Sixteen steps at a time, extending the schedule when Extend: sixteen steps bring the working
// words and the ring back to the same places, so a block is a loop over this body rather than
// eighty steps written out, whose code (each K an immediate) does not fit the decoded-instruction
// cache and runs at the decoders' pace.
template <bool Extend, int J>
inline __attribute__((always_inline)) void Step512(uint64_t (&v)[8], uint64_t (&w)[16], const uint64_t* k) {
  using S = Sigmas<uint64_t>;
  if constexpr (Extend) w[J] += S::s1(w[(J + 14) & 15]) + w[(J + 9) & 15] + S::s0(w[(J + 1) & 15]);
  sha2::Round<uint64_t, J, S>(v, k[J] + w[J]);
}

template <bool Extend, size_t... J>
inline __attribute__((always_inline)) void Steps16(uint64_t (&v)[8], uint64_t (&w)[16], const uint64_t* k,
                                                   std::index_sequence<J...>) {
  (Step512<Extend, J>(v, w, k), ...);
}

void Compress512Portable(uint64_t* state, const uint8_t* p, size_t count) {
  // Constant indices only, so that the words are scalars from the start.
  uint64_t v[8] = {state[0], state[1], state[2], state[3], state[4], state[5], state[6], state[7]};
  for (; count != 0; --count, p += 128) {
    uint64_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = md::Load64<md::ByteOrder::Big>(p + 8 * i);
    const uint64_t saved[8] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    Steps16<false>(v, w, K512, std::make_index_sequence<16>());
#pragma GCC unroll 1
    for (int r = 16; r < 80; r += 16) Steps16<true>(v, w, K512 + r, std::make_index_sequence<16>());
    v[0] += saved[0], v[1] += saved[1], v[2] += saved[2], v[3] += saved[3];
    v[4] += saved[4], v[5] += saved[5], v[6] += saved[6], v[7] += saved[7];
  }
  state[0] = v[0], state[1] = v[1], state[2] = v[2], state[3] = v[3];
  state[4] = v[4], state[5] = v[5], state[6] = v[6], state[7] = v[7];
}

// ---- SHA-512 with an AVX2 message schedule ---------------------------------------------------

#if defined(__x86_64__)

#define QZ_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2")))

// K duplicated pairwise, one 256-bit row per group of two words of both blocks.
alignas(32) constexpr auto K512x2 = [] {
  std::array<uint64_t, 160> r{};
  for (size_t g = 0; g < 40; ++g) {
    r[4 * g] = r[4 * g + 2] = K512[2 * g];
    r[4 * g + 1] = r[4 * g + 3] = K512[2 * g + 1];
  }
  return r;
}();

// One round (FIPS 180-4, 6.4.2 step 3) in the form of the best published x86-64 code: rorx for
// the sigmas, Ch as (e & f) + (~e & g) (the two never share a bit), Maj as ((a ^ b) & (b ^ c)) ^ b
// with this round's a ^ b kept as the next round's b ^ c, and Sigma0(a) left in s0 to be added
// at the start of the next round, off the path from one round's e to the next. Into each round
// half a group of the schedule (two words of both blocks) is woven, a few instructions at a
// time, so that the vector work fills the gaps of the scalar dependency chain; the compiler,
// given the same code as intrinsics, gathers the vector work in long runs and spills.
#define QZ_R512(V0, V1, V2, V3)   \
  "addq %[wk], %[h]\n\t"          \
  "leaq (%[a],%[s0]), %[a]\n\t"   \
  "movq %[f], %[ab]\n\t"          \
  "andq %[e], %[ab]\n\t"          \
  "rorxq $14, %[e], %[t0]\n\t"    \
  "addq %[ab], %[h]\n\t" V0       \
  "andnq %[g], %[e], %[ab]\n\t"   \
  "addq %[ab], %[h]\n\t"          \
  "rorxq $18, %[e], %[ab]\n\t"    \
  "xorq %[ab], %[t0]\n\t"         \
  "rorxq $41, %[e], %[ab]\n\t"    \
  "xorq %[ab], %[t0]\n\t" V1      \
  "addq %[t0], %[h]\n\t"          \
  "rorxq $28, %[a], %[s0]\n\t"    \
  "addq %[h], %[d]\n\t"           \
  "movq %[a], %[ab]\n\t"          \
  "xorq %[b], %[ab]\n\t"          \
  "rorxq $34, %[a], %[t0]\n\t" V2 \
  "andq %[ab], %[bc]\n\t"         \
  "xorq %[t0], %[s0]\n\t"         \
  "xorq %[b], %[bc]\n\t"          \
  "rorxq $39, %[a], %[t0]\n\t"    \
  "addq %[bc], %[h]\n\t"          \
  "xorq %[t0], %[s0]\n\t" V3

// The schedule of two blocks at once: each 128-bit lane holds two consecutive words of one block
// (the low lane the first block, the high lane the second), so group n = words 2n and 2n+1 of
// both blocks, and group n of 8..39 is X[n-8] + s0(W[2n-15..]) + W[2n-7..] + s1(X[n-1]), the
// unaligned pairs taken by alignr inside the lanes (FIPS 180-4, 6.4.2 step 1). Only eight groups
// are live at a time, in a ring of registers.
//
// Group n of the schedule, with xa..xe = X[n-8], X[n-7], X[n-4], X[n-3], X[n-1]: xa becomes X[n]
// and X[n] + K goes to wo. The first half adds W[2n-7..] and s0, the second s1 and K. s0 as
// (x >> 1) ^ (x >> 8) ^ (x >> 7) ^ (x << 63) ^ (x << 56), s1 as (x >> 19) ^ (x >> 61) ^ (x >> 6) ^
// (x << 45) ^ (x << 3), each shift but the first of its pair taken from the other.
#define QZ_H512_0                        \
  "vpalignr $8, %[xa], %[xb], %[y0]\n\t" \
  "vpalignr $8, %[xc], %[xd], %[y1]\n\t" \
  "vpaddq %[y1], %[xa], %[xa]\n\t"
#define QZ_H512_1               \
  "vpsrlq $7, %[y0], %[y2]\n\t" \
  "vpsrlq $1, %[y0], %[y1]\n\t" \
  "vpsllq $56, %[y0], %[y0]\n\t"
#define QZ_H512_2                 \
  "vpxor %[y1], %[y2], %[y2]\n\t" \
  "vpsrlq $7, %[y1], %[y1]\n\t"   \
  "vpxor %[y0], %[y2], %[y2]\n\t" \
  "vpsllq $7, %[y0], %[y0]\n\t"
#define QZ_H512_3                 \
  "vpxor %[y1], %[y2], %[y2]\n\t" \
  "vpxor %[y0], %[y2], %[y2]\n\t" \
  "vpaddq %[y2], %[xa], %[xa]\n\t"
#define QZ_H512_4               \
  "vpsrlq $6, %[xe], %[y2]\n\t" \
  "vpsllq $3, %[xe], %[y0]\n\t" \
  "vpsrlq $19, %[xe], %[y1]\n\t"
#define QZ_H512_5                 \
  "vpxor %[y0], %[y2], %[y2]\n\t" \
  "vpsllq $42, %[y0], %[y0]\n\t"  \
  "vpxor %[y1], %[y2], %[y2]\n\t"
#define QZ_H512_6                 \
  "vpsrlq $42, %[y1], %[y1]\n\t"  \
  "vpxor %[y0], %[y2], %[y2]\n\t" \
  "vpxor %[y1], %[y2], %[y2]\n\t"
#define QZ_H512_7                  \
  "vpaddq %[y2], %[xa], %[xa]\n\t" \
  "vpaddq %[kk], %[xa], %[y0]\n\t" \
  "vmovdqa %[y0], %[wo]\n\t"

// Round J with W + K at wk and, when Half is 1 or 2, that half of the schedule of group N. The
// working words rotate by renaming, as in the portable code.
template <int J, int Half = 0, int N = 0>
QZ_AVX2_TARGET inline __attribute__((always_inline)) void RoundX(uint64_t (&v)[8], uint64_t& s0, uint64_t& bc,
                                                                 const uint64_t& wk, __m256i (&x)[8], __m256i* wo,
                                                                 const __m256i* kk) {
  constexpr int o = (8 - J % 8) % 8;
  uint64_t& a = v[o];
  const uint64_t b = v[(o + 1) % 8];
  uint64_t& d = v[(o + 3) % 8];
  const uint64_t e = v[(o + 4) % 8], f = v[(o + 5) % 8], g = v[(o + 6) % 8];
  uint64_t& h = v[(o + 7) % 8];
  uint64_t t0, ab;
  __m256i y0, y1, y2;
#define QZ_ROUND512_OUT \
  [a] "+r"(a), [d] "+r"(d), [h] "+r"(h), [s0] "+r"(s0), [bc] "+r"(bc), [t0] "=&r"(t0), [ab] "=&r"(ab)
#define QZ_ROUND512_IN [b] "r"(b), [e] "r"(e), [f] "r"(f), [g] "r"(g), [wk] "m"(wk)
  if constexpr (Half == 0) {
    __asm__(QZ_R512("", "", "", "") : QZ_ROUND512_OUT:QZ_ROUND512_IN : "cc");
  } else if constexpr (Half == 1) {
    __asm__(QZ_R512(QZ_H512_0, QZ_H512_1, QZ_H512_2, QZ_H512_3)
            : QZ_ROUND512_OUT, [xa] "+x"(x[N & 7]), [y0] "=&x"(y0), [y1] "=&x"(y1), [y2] "=&x"(y2)
            : QZ_ROUND512_IN, [xb] "x"(x[(N + 1) & 7]), [xc] "x"(x[(N + 4) & 7]), [xd] "x"(x[(N + 5) & 7])
            : "cc");
  } else {
    __asm__(QZ_R512(QZ_H512_4, QZ_H512_5, QZ_H512_6, QZ_H512_7)
            : QZ_ROUND512_OUT, [xa] "+x"(x[N & 7]), [y0] "=&x"(y0), [y1] "=&x"(y1), [y2] "=&x"(y2), [wo] "=m"(*wo)
            : QZ_ROUND512_IN, [xe] "x"(x[(N + 7) & 7]), [kk] "m"(*kk)
            : "cc");
  }
#undef QZ_ROUND512_OUT
#undef QZ_ROUND512_IN
  bc = ab;
}

// Sixteen rounds (eight groups) of one block, Lane 0 the first and 1 the second, reading W + K
// from w; when Scheduled, with the schedule of the next eight groups of both blocks. Sixteen
// rounds bring the working words and the ring of groups back to the same places, so a block is a
// loop over this body rather than eighty rounds written out: unrolled, the code no longer fits
// the decoded-instruction cache and runs at the decoders' pace. k holds the K of the groups
// being scheduled.
template <int Lane, bool Scheduled, size_t... J>
QZ_AVX2_TARGET inline __attribute__((always_inline)) void Rounds16(uint64_t (&v)[8], uint64_t& s0, uint64_t& bc,
                                                                   __m256i (&x)[8], uint64_t (*w)[4], const __m256i* k,
                                                                   std::index_sequence<J...>) {
  (RoundX < J, Scheduled ? 1 + J % 2 : 0,
   8 + J / 2 > (v, s0, bc, w[J / 2][2 * Lane + J % 2], x, reinterpret_cast<__m256i*>(w[8 + J / 2]), k + J / 2), ...);
}

// One block's 80 rounds on state. The working words, s0, b ^ c, two temporaries and the row
// pointer take thirteen registers; in a function of its own nothing else competes for them, where
// inlined into the block loop the compiler spilled working words in every round.
template <int Lane, bool Scheduled>
QZ_AVX2_TARGET __attribute__((noinline)) void Block512(uint64_t* state, __m256i* ring, uint64_t (*wk)[4]) {
  // Copied with constant indices only, so that the words become scalars from the start.
  uint64_t v[8] = {state[0], state[1], state[2], state[3], state[4], state[5], state[6], state[7]};
  __m256i x[8];
  if constexpr (Scheduled) {
    x[0] = ring[0], x[1] = ring[1], x[2] = ring[2], x[3] = ring[3];
    x[4] = ring[4], x[5] = ring[5], x[6] = ring[6], x[7] = ring[7];
  }
  // No Sigma0 deferred into round 0, and b ^ c at hand; 80 rounds bring a back to v[0], where the
  // deferred Sigma0 of the last round lands.
  uint64_t s0 = 0, bc = v[1] ^ v[2];
  int g = 0;
  if constexpr (Scheduled) {
#pragma GCC unroll 1
    for (; g < 32; g += 8)
      Rounds16<Lane, true>(v, s0, bc, x, wk + g, reinterpret_cast<const __m256i*>(K512x2.data()) + 8 + g,
                           std::make_index_sequence<16>());
  }
#pragma GCC unroll 1
  // The plain rounds leave k alone; it is only offset, so it must still point into the table.
  for (; g < 40; g += 8)
    Rounds16<Lane, false>(v, s0, bc, x, wk + g, reinterpret_cast<const __m256i*>(K512x2.data()),
                          std::make_index_sequence<16>());
  state[0] += v[0] + s0, state[1] += v[1], state[2] += v[2], state[3] += v[3];
  state[4] += v[4], state[5] += v[5], state[6] += v[6], state[7] += v[7];
}

QZ_AVX2_TARGET void Compress512Avx2(uint64_t* state, const uint8_t* p, size_t count) {
  const __m256i bswap = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                         15, 14, 13, 12, 11, 10, 9, 8);
  alignas(32) uint64_t wk[40][4];  // W + K of the 40 groups
  __m256i x[8];
  while (count != 0) {
    // An odd last block is scheduled in both lanes and run once.
    const uint8_t* second = count >= 2 ? p + 128 : p;
    for (int g = 0; g < 8; ++g) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * g));
      x[g] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), bswap);
      const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(K512x2.data() + 4 * g));
      _mm256_store_si256(reinterpret_cast<__m256i*>(wk[g]), _mm256_add_epi64(x[g], k));
    }
    Block512<0, true>(state, x, wk);
    if (count == 1) break;
    Block512<1, false>(state, x, wk);
    count -= 2;
    p += 256;
  }
}

#endif  // __x86_64__

constexpr uint32_t kAvx2Bmi2 = cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2;

}  // namespace

void md::CompressSHA512(uint64_t* state, const uint8_t* blocks, size_t count) {
#if defined(__x86_64__)
  if (cpu::Has(kAvx2Bmi2)) return Compress512Avx2(state, blocks, count);
#endif
  Compress512Portable(state, blocks, count);
}

bool SHA512Avx2Available() {
#if defined(__x86_64__)
  return (cpu::Detected() & kAvx2Bmi2) == kAvx2Bmi2;
#else
  return false;
#endif
}

void SHA512UseAvx2(bool use) { cpu::SetMask(use ? cpu::Mask() & ~kAvx2Bmi2 : cpu::Mask() | cpu::kAVX2); }

bool SHA512UsingAvx2() { return SHA512Avx2Available() && cpu::Has(kAvx2Bmi2); }

}  // namespace qz
