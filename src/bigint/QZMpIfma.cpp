#include "bigint/internal/QZMpIfma.h"

#include <cstring>

#include "core/internal/CpuFeatures.h"
#include "framework/SecureMem.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QZ_MP_IFMA 1
// GCC's AVX-512 intrinsics pass a self-initialised "undefined" vector as the unused merge
// source, which its own uninitialised-use analysis then reports inside the compiler's header.
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__  // clang has no such warning, and warns of the unknown name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif

namespace qz::mp {

#ifdef QZ_MP_IFMA

namespace {

constexpr uint32_t kIfma = cpu::kAVX512F | cpu::kAVX512IFMA;
constexpr u64 kMask52 = (u64{1} << 52) - 1;
constexpr int kLanes = 8;
constexpr int kMinLimbs = 8, kMaxLimbs = 32;
// R = 2^(52 D) must exceed 4m for the almost-Montgomery bounds below: 64n + 2 bits.
constexpr int DigitsFor(int n) { return (64 * n + 2 + 51) / 52; }
// Registers for D digits and one lane more: the high half of the top digit's products lands
// one digit up before the step's shift brings it down.
constexpr int RegsFor(int n) { return (DigitsFor(n) + 1 + kLanes - 1) / kLanes; }

// Digits of 52 bits from n limbs, `lanes` of them (the bits past the limbs are zero).
void ToDigits(u64* d, int lanes, const u64* l, int n) {
  for (int i = 0; i < lanes; ++i) {
    const int bit = 52 * i, w = bit / 64, s = bit % 64;
    u64 v = w < n ? l[w] >> s : 0;
    if (s > 12 && w + 1 < n) v |= l[w + 1] << (64 - s);
    d[i] = v & kMask52;
  }
}

// n limbs from D digits below 2^52 whose value fits the limbs.
void FromDigits(u64* l, int n, const u64* d, int D) {
  std::memset(l, 0, sizeof(u64) * static_cast<size_t>(n));
  for (int i = 0; i < D; ++i) {
    const int bit = 52 * i, w = bit / 64, s = bit % 64;
    if (w < n) l[w] |= d[i] << s;
    if (s > 12 && w + 1 < n) l[w + 1] |= d[i] >> (64 - s);
  }
}

// 2^(104 D) mod m, the factor that takes a value into the radix-2^52 Montgomery form. The
// modulus is public, so the long division's timing reveals nothing.
void R2Digits(u64* out, int lanes, const MontModulus& mod, int D) {
  const int n = mod.n, bits = 104 * D, un = bits / 32 + 1;
  u32 big[104 * DigitsFor(kMaxLimbs) / 32 + 1] = {};
  big[bits / 32] = u32{1} << (bits % 32);
  u32 md[2 * kMaxLimbs], rem[2 * kMaxLimbs], work[sizeof big / sizeof big[0] + 1 + 2 * kMaxLimbs];
  FromLimbs(md, mod.m, 2 * n);
  const int mn = Trim(md, 2 * n);
  DivRem(nullptr, rem, big, un, md, mn, work);
  std::memset(rem + mn, 0, sizeof(u32) * static_cast<size_t>(2 * n - mn));
  u64 r2[kMaxLimbs];
  ToLimbs(r2, rem, 2 * n);
  ToDigits(out, lanes, r2, n);
}

#define QZ_IFMA_TARGET __attribute__((target("avx512f,avx512ifma")))
// The registers of a number are an array only in the source: every loop over them or over the
// streams is unrolled, so that each stays in a register.
#define QZ_UNROLL _Pragma("GCC unroll 16")

// One exponentiation's state: the modulus as digits (and shifted up one digit, for the high
// halves of its products), the powers of the base, the accumulator.
template <int K>
struct alignas(64) TStream {
  static constexpr int kL = K * kLanes;
  u64 m[kL], ms[kL];
  u64 table[1 << kMaxFixedWindow][kL];
  u64 acc[kL], entry[kL], r2[kL], one[kL];
  u64 m0, k0;  // the modulus' low digit, -1/m mod 2^52
};

// Carries of digits up to 2^60 moved up until every digit is below 2^52. The first pass leaves
// digits of at most 2^52 + 2^8, so what is left is a carry of one that ripples through digits
// equal to 2^52 - 1: added for all lanes at once from the generate and propagate masks, with
// no branch on the value.
template <int K>
QZ_IFMA_TARGET inline __attribute__((always_inline)) void Normalize(__m512i (&x)[K]) {
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kMask52));
  __m512i c[K];
  QZ_UNROLL
  for (int k = 0; k < K; ++k) {
    c[k] = _mm512_srli_epi64(x[k], 52);
    x[k] = _mm512_and_si512(x[k], mask);
  }
  QZ_UNROLL
  for (int k = K - 1; k > 0; --k) x[k] = _mm512_add_epi64(x[k], _mm512_alignr_epi64(c[k], c[k - 1], 7));
  x[0] = _mm512_add_epi64(x[0], _mm512_alignr_epi64(c[0], _mm512_setzero_si512(), 7));
  u64 generate = 0, propagate = 0;
  QZ_UNROLL
  for (int k = 0; k < K; ++k) {
    generate |= static_cast<u64>(_mm512_cmpgt_epu64_mask(x[k], mask)) << (kLanes * k);
    propagate |= static_cast<u64>(_mm512_cmpeq_epu64_mask(x[k], mask)) << (kLanes * k);
  }
  const u64 carried = ((generate << 1) + propagate) ^ propagate;
  const __m512i one = _mm512_set1_epi64(1);
  QZ_UNROLL
  for (int k = 0; k < K; ++k) {
    const __mmask8 in = static_cast<__mmask8>(carried >> (kLanes * k));
    x[k] = _mm512_and_si512(_mm512_mask_add_epi64(x[k], in, x[k], one), mask);
  }
}

// out := a * b / 2^(52 D) mod m, almost: below 2m for a and b below 2m (R > 4m), for S
// streams at once, their multiply-adds interleaved. Digits in and out are below 2^52; out may
// be a or b. Each step adds b_i times a and y times m, y chosen so that the low digit becomes
// zero, and drops that digit: the low halves of the products land in place, the high halves
// one digit up (hence the shifted copies), and the low digit's carry is followed in a scalar,
// which also gives the next y without reading the vector back before the shift.
template <int K, int S>
QZ_IFMA_TARGET __attribute__((noinline)) void Amm(TStream<K>* const* st, u64* const* out, const u64* const* a,
                                                  const u64* const* b, int D) {
  const __m512i zero = _mm512_setzero_si512();
  __m512i A[S][K], As[S][K], M[S][K], Ms[S][K], X[S][K];
  u64 a0[S], x0[S];
  QZ_UNROLL
  for (int s = 0; s < S; ++s) {
    QZ_UNROLL
    for (int k = 0; k < K; ++k) {
      A[s][k] = _mm512_loadu_si512(a[s] + kLanes * k);
      M[s][k] = _mm512_load_si512(st[s]->m + kLanes * k);
      Ms[s][k] = _mm512_load_si512(st[s]->ms + kLanes * k);
      X[s][k] = zero;
    }
    As[s][0] = _mm512_alignr_epi64(A[s][0], zero, 7);
    QZ_UNROLL
    for (int k = 1; k < K; ++k) As[s][k] = _mm512_alignr_epi64(A[s][k], A[s][k - 1], 7);
    a0[s] = a[s][0];
    x0[s] = 0;
  }
  for (int i = 0; i < D; ++i) {
    QZ_UNROLL
    for (int s = 0; s < S; ++s) {
      const u64 bi = b[s][i];
      const __m512i bv = _mm512_set1_epi64(static_cast<long long>(bi));
      const u64 t = x0[s] + ((a0[s] * bi) & kMask52);
      const u64 y = (t * st[s]->k0) & kMask52;
      const __m512i yv = _mm512_set1_epi64(static_cast<long long>(y));
      QZ_UNROLL
      for (int k = 0; k < K; ++k) {
        X[s][k] = _mm512_madd52lo_epu64(X[s][k], A[s][k], bv);
        X[s][k] = _mm512_madd52hi_epu64(X[s][k], As[s][k], bv);
      }
      QZ_UNROLL
      for (int k = 0; k < K; ++k) {
        X[s][k] = _mm512_madd52lo_epu64(X[s][k], M[s][k], yv);
        X[s][k] = _mm512_madd52hi_epu64(X[s][k], Ms[s][k], yv);
      }
      // The low digit, with the carries the vector lane does not hold, is now a multiple of
      // 2^52: its carry goes into the digit that takes its place.
      // The next low digit is read before the shift, so that the next y need not wait for it.
      const u64 carry = (t + ((st[s]->m0 * y) & kMask52)) >> 52;
      x0[s] = static_cast<u64>(_mm_extract_epi64(_mm512_castsi512_si128(X[s][0]), 1)) + carry;
      QZ_UNROLL
      for (int k = 0; k + 1 < K; ++k) X[s][k] = _mm512_alignr_epi64(X[s][k + 1], X[s][k], 1);
      X[s][K - 1] = _mm512_alignr_epi64(zero, X[s][K - 1], 1);
    }
  }
  QZ_UNROLL
  for (int s = 0; s < S; ++s) {
    X[s][0] = _mm512_mask_set1_epi64(X[s][0], 1, static_cast<long long>(x0[s]));
    Normalize<K>(X[s]);
    QZ_UNROLL
    for (int k = 0; k < K; ++k) _mm512_storeu_si512(out[s] + kLanes * k, X[s][k]);
  }
}

// out := table[index], every entry read and one kept by a mask.
template <int K>
QZ_IFMA_TARGET void Select(u64* out, const TStream<K>& st, int entries, u32 index) {
  __m512i x[K];
  for (int k = 0; k < K; ++k) x[k] = _mm512_setzero_si512();
  for (int e = 0; e < entries; ++e) {
    const u64 d = static_cast<u64>(static_cast<u32>(e) ^ index);
    const __m512i keep = _mm512_set1_epi64(static_cast<long long>(((d | (0 - d)) >> 63) - 1));
    for (int k = 0; k < K; ++k)
      x[k] = _mm512_or_si512(x[k], _mm512_and_si512(keep, _mm512_load_si512(st.table[e] + kLanes * k)));
  }
  for (int k = 0; k < K; ++k) _mm512_storeu_si512(out + kLanes * k, x[k]);
}

// The digits of x (below 2m) reduced below m, as limbs: r[0..n).
void Reduced(u64* r, const u64* x, const MontModulus& mod, int D) {
  u64 l[kMaxLimbs + 1];
  FromDigits(l, mod.n + 1, x, D);
  FinalSub(r, l, l[mod.n], mod.m, mod.n);
  SecureWipe(l, sizeof l);
}

template <int K, int S>
void Power(const PowModSecJob* jobs) {
  constexpr int L = K * kLanes;
  const int n = jobs[0].mod.n, D = DigitsFor(n), ebits = jobs[0].ebits;
  const int w = FixedWindowBits(ebits), entries = 1 << w;
  TStream<K> st[S];
  TStream<K>* sp[S];
  u64 *acc[S], *entry[S], *table1[S], *r2[S];
  for (int s = 0; s < S; ++s) {
    TStream<K>& x = st[s];
    const PowModSecJob& job = jobs[s];
    sp[s] = &x;
    acc[s] = x.acc, entry[s] = x.entry, table1[s] = x.table[1], r2[s] = x.r2;
    ToDigits(x.m, L, job.mod.m, n);
    x.ms[0] = 0;
    for (int j = 1; j < L; ++j) x.ms[j] = x.m[j - 1];
    x.m0 = x.m[0];
    x.k0 = job.mod.minv & kMask52;  // -1/m mod 2^64 is also -1/m mod 2^52
    R2Digits(x.r2, L, job.mod, D);
    std::memset(x.one, 0, sizeof x.one);
    x.one[0] = 1;
    ToDigits(x.entry, L, job.g, n);
  }
  // table[1] = +-g R mod m, reduced below m before the sign is applied.
  {
    const u64* e[S];
    for (int s = 0; s < S; ++s) e[s] = st[s].entry;
    Amm<K, S>(sp, table1, e, r2, D);
  }
  for (int s = 0; s < S; ++s) {
    const MontModulus& mod = jobs[s].mod;
    u64 t[kMaxLimbs], neg[kMaxLimbs];
    Reduced(t, st[s].table[1], mod, D);
    if (jobs[s].negateBase) {
      // m - x lies in (0, m], and the masked subtraction maps m to 0.
      u64 borrow = 0;
      for (int j = 0; j < n; ++j) {
        const u128 d = static_cast<u128>(mod.m[j]) - t[j] - borrow;
        neg[j] = static_cast<u64>(d);
        borrow = static_cast<u64>(d >> 64) & 1;
      }
      FinalSub(t, neg, 0, mod.m, n);
    }
    ToDigits(st[s].table[1], L, t, n);
    SecureWipe(t, sizeof t);
    SecureWipe(neg, sizeof neg);
  }
  {
    u64* t0[S];
    const u64 *o[S], *r[S];
    for (int s = 0; s < S; ++s) t0[s] = st[s].table[0], o[s] = st[s].one, r[s] = st[s].r2;
    Amm<K, S>(sp, t0, o, r, D);  // R mod m: one
  }
  for (int k = 2; k < entries; ++k) {
    u64* tk[S];
    const u64 *prev[S], *g[S];
    for (int s = 0; s < S; ++s) tk[s] = st[s].table[k], prev[s] = st[s].table[k - 1], g[s] = st[s].table[1];
    Amm<K, S>(sp, tk, prev, g, D);
  }
  const u64 *cacc[S], *centry[S];
  for (int s = 0; s < S; ++s) cacc[s] = acc[s], centry[s] = entry[s];
  const int windows = ebits <= 0 ? 0 : (ebits + w - 1) / w;
  if (windows == 0) {
    for (int s = 0; s < S; ++s) std::memcpy(st[s].acc, st[s].table[0], sizeof st[s].acc);
  } else {
    for (int s = 0; s < S; ++s)
      Select<K>(st[s].acc, st[s], entries, Window(jobs[s].e, jobs[s].ed, (windows - 1) * w, w));
    for (int k = windows - 2; k >= 0; --k) {
      for (int q = 0; q < w; ++q) Amm<K, S>(sp, acc, cacc, cacc, D);
      for (int s = 0; s < S; ++s) Select<K>(st[s].entry, st[s], entries, Window(jobs[s].e, jobs[s].ed, k * w, w));
      Amm<K, S>(sp, acc, cacc, centry, D);
    }
  }
  {
    const u64* o[S];
    for (int s = 0; s < S; ++s) o[s] = st[s].one;
    Amm<K, S>(sp, acc, cacc, o, D);
  }
  for (int s = 0; s < S; ++s) Reduced(jobs[s].r, st[s].acc, jobs[s].mod, D);
  SecureWipe(st, sizeof st);
}

template <int S>
void Dispatch(const PowModSecJob* jobs) {
  static_assert(RegsFor(kMinLimbs) == 2 && RegsFor(kMaxLimbs) == 6);
  switch (RegsFor(jobs[0].mod.n)) {
    case 2:
      return Power<2, S>(jobs);
    case 3:
      return Power<3, S>(jobs);
    case 4:
      return Power<4, S>(jobs);
    case 5:
      return Power<5, S>(jobs);
    default:
      return Power<6, S>(jobs);
  }
}

}  // namespace

bool IfmaFits(int n) { return n >= kMinLimbs && n <= kMaxLimbs && cpu::Has(kIfma); }

void IfmaPowModSec(const PowModSecJob* jobs, int count) {
  if (count == 2) return Dispatch<2>(jobs);
  Dispatch<1>(jobs);
}

#else

bool IfmaFits(int) { return false; }
void IfmaPowModSec(const PowModSecJob*, int) {}

#endif

}  // namespace qz::mp
