#include "bigint/internal/QZMpMont.h"
#include "bigint/internal/QZMpIfma.h"

#include "bigint/internal/QZMpSliding.h"
#include "framework/SecureMem.h"

#include <cstring>
#include <utility>

namespace qz::mp {

// r := x + hi * R, reduced once by m, for x + hi * R < 2m (hi is 0 or 1). The difference is
// always computed and the choice made by a mask, so no branch depends on the value. r must not
// overlap x.
void FinalSub(u64* r, const u64* x, u64 hi, const u64* m, int n) {
  u64 borrow = 0;
  for (int j = 0; j < n; ++j) {
    const u128 d = static_cast<u128>(x[j]) - m[j] - borrow;
    r[j] = static_cast<u64>(d);
    borrow = static_cast<u64>(d >> 64) & 1;
  }
  // x itself is kept exactly when it is below m: no carry limb and a borrow out.
  const u64 keep = 0 - (borrow & (hi ^ 1));
  for (int j = 0; j < n; ++j) r[j] = (r[j] & ~keep) | (x[j] & keep);
}

namespace {

// The rows of the Montgomery routines, for n a positive multiple of 4 (the exponentiations pad
// the modulus to that): Add gives t[0..n) += a * b and returns the carry limb; AddShift does
// the same but stores limb j of the sum at t[j-1] (the reduction's division by 2^64 on the fly;
// t[-1] must be writable and the sum's limb 0 is dropped).
struct PortableRows {
  using Ops = PortableOps;
  static u64 Add(u64* t, const u64* a, size_t n, u64 b) { return AddMul1Portable(t, a, n, b); }
  static u64 AddShift(u64* t, const u64* a, size_t n, u64 b) {
    u64 c = 0;
    for (size_t j = 0; j < n; ++j) {
      const u128 p = static_cast<u128>(a[j]) * b + t[j] + c;
      t[j - 1] = static_cast<u64>(p);
      c = static_cast<u64>(p >> 64);
    }
    return c;
  }
};

#if defined(__x86_64__)
// mulx leaves the flags alone, so adcx (CF) adds the previous high half while adox (OF) adds
// t[j]: two independent carry chains. Loop control uses lea and jrcxz, which keep both flags.
// Inlined into the row loops, so a row costs no call.
#define QZ_ROW_ADX(ST0, ST1, ST2, ST3)                                                                 \
  asm volatile(                                                                                        \
      "xor %k[lo], %k[lo]\n" /* CF = OF = 0 */                                                         \
      "1:\n\t"                                                                                         \
      "mulx (%[a]), %[lo], %[hi]\n\t"                                                                  \
      "adcx %[carry], %[lo]\n\t"                                                                       \
      "adox (%[t]), %[lo]\n\t" ST0                                                                     \
      "mulx 8(%[a]), %[lo], %[carry]\n\t"                                                              \
      "adcx %[hi], %[lo]\n\t"                                                                          \
      "adox 8(%[t]), %[lo]\n\t" ST1                                                                    \
      "mulx 16(%[a]), %[lo], %[hi]\n\t"                                                                \
      "adcx %[carry], %[lo]\n\t"                                                                       \
      "adox 16(%[t]), %[lo]\n\t" ST2                                                                   \
      "mulx 24(%[a]), %[lo], %[carry]\n\t"                                                             \
      "adcx %[hi], %[lo]\n\t"                                                                          \
      "adox 24(%[t]), %[lo]\n\t" ST3                                                                   \
      "lea 32(%[a]), %[a]\n\t"                                                                         \
      "lea 32(%[t]), %[t]\n\t"                                                                         \
      "lea -1(%%rcx), %%rcx\n\t"                                                                       \
      "jrcxz 2f\n\t"                                                                                   \
      "jmp 1b\n"                                                                                       \
      "2:\n\t" /* the top limb: the last high half and both pending carries (it fits) */               \
      "mov $0, %k[lo]\n\t"                                                                             \
      "adcx %[lo], %[carry]\n\t"                                                                       \
      "adox %[lo], %[carry]\n\t"                                                                       \
      : [t] "+&r"(t), [a] "+&r"(a), "+&c"(count), [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi) \
      : "d"(b)                                                                                         \
      : "cc", "memory")

struct AdxRows {
  using Ops = AdxOps;
  static u64 Add(u64* t, const u64* a, size_t n, u64 b) {
    u64 carry = 0, lo, hi;
    size_t count = n / 4;
    QZ_ROW_ADX("mov %[lo], (%[t])\n\t", "mov %[lo], 8(%[t])\n\t", "mov %[lo], 16(%[t])\n\t", "mov %[lo], 24(%[t])\n\t");
    return carry;
  }
  static u64 AddShift(u64* t, const u64* a, size_t n, u64 b) {
    u64 carry = 0, lo, hi;
    size_t count = n / 4;
    QZ_ROW_ADX("mov %[lo], -8(%[t])\n\t", "mov %[lo], (%[t])\n\t", "mov %[lo], 8(%[t])\n\t", "mov %[lo], 16(%[t])\n\t");
    return carry;
  }
};
#undef QZ_ROW_ADX

// x - m over N limbs into r, returning all ones when it borrowed: one sbb chain, unrolled.
template <int N>
inline u64 SubFixedAdx(u64* r, const u64* x, const u64* m) {
  u64 v, borrow;
  asm volatile(
      // clang-format off
      "mov (%[x]), %[v]\n\t"
      "sub (%[m]), %[v]\n\t"
      "mov %[v], (%[r])\n\t"
      ".set qzo, 8\n\t"
      ".rept %c[rest]\n\t"
      "mov qzo(%[x]), %[v]\n\t"
      "sbb qzo(%[m]), %[v]\n\t"
      "mov %[v], qzo(%[r])\n\t"
      ".set qzo, qzo+8\n\t"
      ".endr\n\t"
      "sbb %[b], %[b]\n\t"
      // clang-format on
      : [v] "=&r"(v), [b] "=&r"(borrow)
      : [r] "r"(r), [x] "r"(x), [m] "r"(m), [rest] "i"(N - 1)
      : "cc", "memory");
  return borrow;
}

// r[0..2N) := 2 r + the squares a[i]^2 at limb 2i, for r the off-diagonal sum of a's square
// (r[0] = r[2N-1] = 0). adcx of a limb with itself doubles it and passes its top bit on in CF;
// the squares go in on OF. The doubled sum and the whole square fit 2N limbs, so neither chain
// carries out.
template <int N>
inline void DoubleAddSquaresAdx(u64* r, const u64* a) {
  u64 lo, hi, x0, x1;
  asm volatile(
      "xor %k[lo], %k[lo]\n\t" /* CF = OF = 0 */
      // clang-format off
      ".set qza, 0\n\t"
      ".rept %c[n]\n\t"
      "mov qza(%[a]), %%rdx\n\t"
      "mulx %%rdx, %[lo], %[hi]\n\t"
      "mov 2*qza(%[r]), %[x0]\n\t"
      "mov 2*qza+8(%[r]), %[x1]\n\t"
      "adcx %[x0], %[x0]\n\t"
      "adcx %[x1], %[x1]\n\t"
      "adox %[lo], %[x0]\n\t"
      "adox %[hi], %[x1]\n\t"
      "mov %[x0], 2*qza(%[r])\n\t"
      "mov %[x1], 2*qza+8(%[r])\n\t"
      ".set qza, qza+8\n\t"
      ".endr\n\t"
      // clang-format on
      : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1)
      : [r] "r"(r), [a] "r"(a), [n] "i"(N)
      : "rdx", "cc", "memory");
}

// r[0..L) := a[0..L) * b, returning the carry limb, for any L >= 1 fixed at compile time:
// the square's first row, written without reading r (so no zero-fill first, whose string
// store costs more to start than the row).
template <int L>
inline u64 FixedMul1AnyAdx(u64* r, const u64* a, u64 b) {
  u64 carry = 0, lo, hi;
  asm volatile(
      "xor %k[lo], %k[lo]\n\t" /* CF = 0 */
      // clang-format off
      ".set qzo, 0\n\t"
      ".rept %c[pairs]\n\t"
      "mulx qzo(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "mov %[lo], qzo(%[r])\n\t"
      "mulx qzo+8(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "mov %[lo], qzo+8(%[r])\n\t"
      ".set qzo, qzo+16\n\t"
      ".endr\n\t"
      ".if %c[odd]\n\t"
      "mulx qzo(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "mov %[lo], qzo(%[r])\n\t"
      "mov %[hi], %[carry]\n\t"
      ".endif\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[carry]\n\t"
      // clang-format on
      : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [r] "r"(r), [a] "r"(a), "d"(b), [pairs] "i"(L / 2), [odd] "i"(L % 2)
      : "cc", "memory");
  return carry;
}

template <int N, size_t... I>
inline void TriangleRowsAdx(u64* r, const u64* a, std::index_sequence<I...>) {
  // Row i (from 1): a[i] * a[i+1..N) into r[2i+1..), its carry at r[N+i].
  ((r[N + 1 + I] = FixedAddMulAdx<N - 2 - static_cast<int>(I)>(r + 2 * (1 + I) + 1, a + 2 + I, a[1 + I])), ...);
}

// One row of the reduction for N limbs: t[0..N) += m * u, returning the carry limb that
// belongs at t[N]. The caller keeps those carries apart and adds them to the top half at the
// end: no row then writes a limb that the next row's last step reads, so the rows' only link
// is the diagonal one, limb j+1 of one row before limb j of the next. u becomes the next row's
// multiplier, t[1] * minv, taken from the register that stores t[1] rather than reloaded
// after the store.
template <int N>
inline u64 RedcRowAdx(u64* t, const u64* m, u64& u, u64 minv) {
  u64 carry, lo, h, next;
  asm volatile(
      "xor %k[carry], %k[carry]\n\t" /* CF = OF = 0 */
      "mulx (%[m]), %[lo], %[h]\n\t"
      "adox (%[t]), %[lo]\n\t" /* its low half becomes 0 and is dropped */
      // clang-format off
      "mulx 8(%[m]), %[lo], %[carry]\n\t"
      "adcx %[h], %[lo]\n\t"
      "adox 8(%[t]), %[lo]\n\t"
      "mov %[lo], 8(%[t])\n\t"
      "mov %[lo], %[next]\n\t"
      "mulx 16(%[m]), %[lo], %[h]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox 16(%[t]), %[lo]\n\t"
      "mov %[lo], 16(%[t])\n\t"
      "mulx 24(%[m]), %[lo], %[carry]\n\t"
      "adcx %[h], %[lo]\n\t"
      "adox 24(%[t]), %[lo]\n\t"
      "mov %[lo], 24(%[t])\n\t"
      ".set qzo, 32\n\t"
      ".rept %c[blocks]\n\t"
      "mulx qzo(%[m]), %[lo], %[h]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox qzo(%[t]), %[lo]\n\t"
      "mov %[lo], qzo(%[t])\n\t"
      "mulx qzo+8(%[m]), %[lo], %[carry]\n\t"
      "adcx %[h], %[lo]\n\t"
      "adox qzo+8(%[t]), %[lo]\n\t"
      "mov %[lo], qzo+8(%[t])\n\t"
      "mulx qzo+16(%[m]), %[lo], %[h]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox qzo+16(%[t]), %[lo]\n\t"
      "mov %[lo], qzo+16(%[t])\n\t"
      "mulx qzo+24(%[m]), %[lo], %[carry]\n\t"
      "adcx %[h], %[lo]\n\t"
      "adox qzo+24(%[t]), %[lo]\n\t"
      "mov %[lo], qzo+24(%[t])\n\t"
      ".set qzo, qzo+32\n\t"
      ".endr\n\t"
      // clang-format on
      /* the row's top limb: the last high half and both pending carries (it fits) */
      // clang-format off
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[carry]\n\t"
      "adox %[lo], %[carry]\n\t"
      "imul %[minv], %[next]\n\t"
      // clang-format on
      : [carry] "=&r"(carry), [lo] "=&r"(lo), [h] "=&r"(h), [next] "=&r"(next)
      : [t] "r"(t), [m] "r"(m), "d"(u), [minv] "r"(minv), [blocks] "i"(N / 4 - 1)
      : "cc", "memory");
  u = next;
  return carry;
}

// x[0..N) += c[0..N), returning the carry out.
template <int N>
inline u64 AddFixedAdx(u64* x, const u64* c) {
  u64 v, carry;
  asm volatile(
      // clang-format off
      "mov (%[c]), %[v]\n\t"
      "add %[v], (%[x])\n\t"
      ".set qzo, 8\n\t"
      ".rept %c[rest]\n\t"
      "mov qzo(%[c]), %[v]\n\t"
      "adc %[v], qzo(%[x])\n\t"
      ".set qzo, qzo+8\n\t"
      ".endr\n\t"
      "mov $0, %k[carry]\n\t"
      "adc $0, %k[carry]\n\t"
      // clang-format on
      : [v] "=&r"(v), [carry] "=&r"(carry)
      : [x] "r"(x), [c] "r"(c), [rest] "i"(N - 1)
      : "cc", "memory");
  return carry;
}

// r[0..2N) := a * a by the triangle of off-diagonal products once, then doubled with the
// diagonal added (N >= 4).
template <int N>
inline void SquareTriangleAdx(u64* r, const u64* a) {
  r[0] = 0;
  r[N] = FixedMul1AnyAdx<N - 1>(r + 1, a + 1, a[0]);
  TriangleRowsAdx<N>(r, a, std::make_index_sequence<N - 2>());
  r[2 * N - 1] = 0;
  DoubleAddSquaresAdx<N>(r, a);
}

// s[0..2H) := r[0..2H) + r[2H..4H) - s[0..2H), returning the limb above it (0 or 1): the
// middle term 2 a0 a1 = a0^2 + a1^2 - (a0 - a1)^2 of a Karatsuba square. The subtraction adds
// the complement and one (CF starts set), on the second flag chain beside the addition's.
template <int H>
inline u64 KaratsubaMiddleAdx(u64* s, const u64* r) {
  u64 x, y;
  asm volatile(
      "xor %k[x], %k[x]\n\t" /* CF = OF = 0 */
      // clang-format off
      "stc\n\t"
      ".set qzo, 0\n\t"
      ".rept %c[n]\n\t"
      "mov qzo(%[r]), %[x]\n\t"
      "adcx qzo+%c[half](%[r]), %[x]\n\t"
      "mov qzo(%[s]), %[y]\n\t"
      "not %[y]\n\t"
      "adox %[y], %[x]\n\t"
      "mov %[x], qzo(%[s])\n\t"
      ".set qzo, qzo+8\n\t"
      ".endr\n\t"
      "mov $0, %k[x]\n\t"
      "mov $0, %k[y]\n\t"
      "adcx %[y], %[x]\n\t"
      // clang-format on
      "adox %[y], %[x]\n\t" /* the sum's carries, one of them the complement's 2^(128H) */
      : [x] "=&r"(x), [y] "=&r"(y)
      : [s] "r"(s), [r] "r"(r), [n] "i"(2 * H), [half] "i"(16 * H)
      : "cc", "memory");
  return x - 1;
}

// r[H..4H) += s[0..2H) + top * 2^(128H); the square fits 4H limbs, so nothing carries out.
template <int H>
inline void KaratsubaAddMiddleAdx(u64* r, const u64* s, u64 top) {
  u64 v;
  asm volatile(
      // clang-format off
      "mov (%[s]), %[v]\n\t"
      "add %[v], (%[r])\n\t"
      ".set qzo, 8\n\t"
      ".rept %c[n]-1\n\t"
      "mov qzo(%[s]), %[v]\n\t"
      "adc %[v], qzo(%[r])\n\t"
      ".set qzo, qzo+8\n\t"
      ".endr\n\t"
      "adc %[top], qzo(%[r])\n\t"
      ".set qzo, qzo+8\n\t"
      ".rept %c[h]-1\n\t"
      "adcq $0, qzo(%[r])\n\t"
      ".set qzo, qzo+8\n\t"
      ".endr\n\t"
      // clang-format on
      : [v] "=&r"(v)
      : [r] "r"(r + H), [s] "r"(s), [top] "r"(top), [n] "i"(2 * H), [h] "i"(H)
      : "cc", "memory");
}

// r[0..2N) := a * a, N = 2H, as three squares of H limbs (Karatsuba): a0^2 and a1^2 in place,
// and (a0 - a1)^2 for the middle term, so 3/4 of the multiplications of one square of N
// limbs. |a0 - a1| is chosen by a mask between both differences: the constant-time
// exponentiation runs through here too.
template <int N>
inline void SquareKaratsubaAdx(u64* r, const u64* a) {
  constexpr int H = N / 2;
  u64 d0[H], d1[H], s[N];
  SquareTriangleAdx<H>(r, a);
  SquareTriangleAdx<H>(r + N, a + H);
  const u64 neg = SubFixedAdx<H>(d0, a, a + H);  // all ones when a0 < a1
  SubFixedAdx<H>(d1, a + H, a);
  for (int j = 0; j < H; ++j) d0[j] = (d0[j] & ~neg) | (d1[j] & neg);
  SquareTriangleAdx<H>(s, d0);
  const u64 top = KaratsubaMiddleAdx<H>(s, r);
  KaratsubaAddMiddleAdx<H>(r, s, top);
}

template <int N>
struct AdxRowsFixed : FixedRowsAdx<N> {
  using Ops = AdxOps;
  // From 32 limbs on, three half-size squares (Karatsuba) save a quarter of the
  // multiplications, which bound the time here, for some additions. The unrolled triangle
  // grows with N^2, so its halves also keep the code small beside the rows.
  static constexpr bool kFixedSquare = true;
  static void Square(u64* r, const u64* a) {
    if constexpr (N >= 32)
      SquareKaratsubaAdx<N>(r, a);
    else
      SquareTriangleAdx<N>(r, a);
  }
  // r := t / R mod m for t[0..2N) < m * R; destroys t.
  static void Redc(u64* r, u64* t, const MontModulus& mod) {
    // The rows' carries c[i] belong at t[N+i]; t + m * (u0 + u1 2^64 + ...) < 2 m R, so
    // adding them leaves one carry bit at most.
    u64 u = t[0] * mod.minv, c[N];
    for (int i = 0; i < N; ++i) c[i] = RedcRowAdx<N>(t + i, mod.m, u, mod.minv);
    const u64 hi = AddFixedAdx<N>(t + N, c);
    FinalSub(r, t + N, hi, mod.m);
  }
  // r := a * b / R mod m as the whole product, then the reduction: at these sizes two passes
  // of unrolled rows beat CIOS's interleaving, whose row pairs each wait for the other's first
  // limb. t holds 2N limbs.
  static void MontMul(u64* r, const u64* a, const u64* b, const MontModulus& mod, u64* t) {
    t[N] = FixedMul1Adx<N>(t, a, b[0]);
    for (int j = 1; j < N; ++j) t[N + j] = FixedRowsAdx<N>::Add(t + j, a, N, b[j]);
    Redc(r, t, mod);
  }
  // r := x + hi * R, reduced once by m, for x + hi * R < 2m, as the portable FinalSub does.
  static void FinalSub(u64* r, const u64* x, u64 hi, const u64* m) {
    const u64 keep = SubFixedAdx<N>(r, x, m) & (hi - 1);
    for (int j = 0; j < N; ++j) r[j] = (r[j] & ~keep) | (x[j] & keep);
  }
};

// Runs f.template operator()<Rows>() with the rows for n limbs on kernel k.
template <class F>
void WithRows(Kernel k, int n, F&& f) {
  if (k != Kernel::Adx) return f.template operator()<PortableRows>();
  switch (n) {
    case 8:
      return f.template operator()<AdxRowsFixed<8>>();
    case 16:
      return f.template operator()<AdxRowsFixed<16>>();
    case 24:
      return f.template operator()<AdxRowsFixed<24>>();  // 1536 bits: CRT halves of 3072-bit keys
    case 32:
      return f.template operator()<AdxRowsFixed<32>>();
    case 48:
      return f.template operator()<AdxRowsFixed<48>>();
    case 64:
      return f.template operator()<AdxRowsFixed<64>>();
    default:
      return f.template operator()<AdxRows>();
  }
}
#else
struct AdxRows : PortableRows {};
template <class F>
void WithRows(Kernel, int, F&& f) {
  f.template operator()<PortableRows>();
}
#endif

template <class Rows>
struct Mont {
  // CIOS: each row multiplies one limb of b in and reduces by one limb, so the running value
  // stays in t[0..n+1]. Before each row it is below a + m < 2R, so t[n] is 0 or 1; after the
  // last it is below 2m (for a * b < m * R). The scratch holds 2n limbs (t[-1] is the
  // shifted-out limb; the fixed rows' product and reduction take all of them).
  static void Mul(u64* r, const u64* a, const u64* b, const MontModulus& mod, u64* scratch) {
    if constexpr (requires { Rows::MontMul(r, a, b, mod, scratch); }) return Rows::MontMul(r, a, b, mod, scratch);
    const int n = mod.n;
    const size_t sn = static_cast<size_t>(n);
    u64* t = scratch + 1;
    std::memset(t, 0, sizeof(u64) * (sn + 2));
    for (int i = 0; i < n; ++i) {
      u128 s = static_cast<u128>(t[n]) + Rows::Add(t, a, sn, b[i]);
      t[n] = static_cast<u64>(s);
      t[n + 1] = static_cast<u64>(s >> 64);
      const u64 u = t[0] * mod.minv;  // makes t[0] + u*m[0] == 0 mod 2^64
      s = static_cast<u128>(t[n]) + Rows::AddShift(t, mod.m, sn, u);
      t[n - 1] = static_cast<u64>(s);
      t[n] = t[n + 1] + static_cast<u64>(s >> 64);
      t[n + 1] = 0;
    }
    if constexpr (requires { Rows::FinalSub(r, t, t[n], mod.m); })
      Rows::FinalSub(r, t, t[n], mod.m);
    else
      FinalSub(r, t, t[n], mod.m, n);
  }

  // r := t / R mod m for t[0..2n) < m * R; destroys t.
  static void Redc(u64* r, u64* t, const MontModulus& mod) {
    if constexpr (requires { Rows::Redc(r, t, mod); }) return Rows::Redc(r, t, mod);
    const int n = mod.n;
    u64 hi = 0;  // the carry beyond t[i+n-1], 0 or 1: t stays below 2 * m * R
    for (int i = 0; i < n; ++i) {
      const u64 u = t[i] * mod.minv;
      const u128 s = static_cast<u128>(t[i + n]) + Rows::Add(t + i, mod.m, static_cast<size_t>(n), u) + hi;
      t[i + n] = static_cast<u64>(s);
      hi = static_cast<u64>(s >> 64);
    }
    FinalSub(r, t + n, hi, mod.m, n);
  }

  // r := a out of Montgomery form: REDC of a itself (t holds 2n limbs).
  static void Out(u64* r, const u64* a, const MontModulus& mod, u64* t) {
    const size_t n = static_cast<size_t>(mod.n);
    std::memcpy(t, a, sizeof(u64) * n);
    std::memset(t + n, 0, sizeof(u64) * n);
    Redc(r, t, mod);
  }

  static void Sqr(u64* r, const u64* a, const MontModulus& mod, u64* t) {
    if constexpr (requires { Rows::kFixedSquare; }) {
      if constexpr (Rows::kFixedSquare) {
        Rows::Square(t, a);
        return Redc(r, t, mod);
      }
    }
    SqrWith<typename Rows::Ops>(t, a, mod.n);
    Redc(r, t, mod);
  }
};

// out := table[index] (entries of n limbs), reading every entry and keeping one by a mask,
// so that neither an address nor a branch depends on index.
void SelectEntry(u64* out, const u64* table, int entries, int n, u32 index) {
  std::memset(out, 0, sizeof(u64) * static_cast<size_t>(n));
  for (int k = 0; k < entries; ++k) {
    const u64 d = static_cast<u64>(static_cast<u32>(k) ^ index);
    const u64 mask = ((d | (0 - d)) >> 63) - 1;  // all ones exactly when k == index
    const u64* row = table + static_cast<size_t>(k) * n;
    for (int j = 0; j < n; ++j) out[j] |= row[j] & mask;
  }
}

template <class Ops>
void Sliding(u64* acc, const u64* g, const u32* e, int ebits, const MontModulus& mod, u64* scratch) {
  using M = Mont<Ops>;
  struct Engine {
    const MontModulus& mod;
    u64* t;
    void Sqr(u64* r, const u64* a) { M::Sqr(r, a, mod, t); }
    void Mul(u64* r, const u64* a, const u64* b) { M::Mul(r, a, b, mod, t); }
  };
  const size_t n = static_cast<size_t>(mod.n);
  u64* table = scratch;
  u64* g2 = table + SlidingTableEntries(ebits) * n;
  Engine eng{mod, g2 + n};
  SlidingPower(eng, mod.n, acc, g, e, ebits, table, g2);
}

// r2 := R^2 mod m, the caller's when it has it.
void TakeR2(u64* r2, const MontModulus& mod) {
  if (mod.r2)
    std::memcpy(r2, mod.r2, sizeof(u64) * static_cast<size_t>(mod.n));
  else
    MontR2(r2, mod);
}

template <class Ops>
void Power(u64* r, const u64* g, const u32* e, int ed, int ebits, const MontModulus& mod, u64* scratch) {
  (void)ed;
  using M = Mont<Ops>;
  const int n = mod.n;
  u64* r2 = scratch;
  u64* gm = r2 + n;
  u64* acc = gm + n;
  u64* t = acc + n;
  u64* rest = t + 2 * n;
  TakeR2(r2, mod);
  M::Mul(gm, g, r2, mod, t);  // into Montgomery form
  Sliding<Ops>(acc, gm, e, ebits, mod, rest);
  M::Out(r, acc, mod, t);
}

// r := 2^e mod m: the base's multiplications become doublings (a shift and one masked
// subtraction), so only the squarings cost a Montgomery product. The Miller-Rabin pre-test of
// key generation raises 2 to the candidate's odd part.
template <class Ops>
void PowerOfTwo(u64* r, const u32* e, int ebits, const MontModulus& mod, u64* scratch) {
  using M = Mont<Ops>;
  const int n = mod.n;
  u64* r2 = scratch;
  u64* acc = r2 + n;
  u64* x = acc + n;
  u64* t = x + n;
  TakeR2(r2, mod);
  std::memset(x, 0, sizeof(u64) * n);
  x[0] = 2;
  M::Mul(acc, x, r2, mod, t);  // 2 in Montgomery form: the exponent's top bit
  for (int i = ebits - 2; i >= 0; --i) {
    M::Sqr(acc, acc, mod, t);
    if ((e[i / 32] >> (i % 32)) & 1) {
      const u64 hi = acc[n - 1] >> 63;
      for (int j = n - 1; j > 0; --j) x[j] = (acc[j] << 1) | (acc[j - 1] >> 63);
      x[0] = acc[0] << 1;
      FinalSub(acc, x, hi, mod.m, n);  // 2 acc < 2m
    }
  }
  M::Out(r, acc, mod, t);
}

template <class Ops>
void PowerSec(u64* r, const u64* g, bool negateBase, const u32* e, int ed, int ebits, const MontModulus& mod,
              u64* scratch) {
  using M = Mont<Ops>;
  const int n = mod.n;
  const int w = FixedWindowBits(ebits);
  const int entries = 1 << w;
  u64* table = scratch;  // table[k] = g^k in Montgomery form
  u64* acc = table + static_cast<size_t>(entries) * n;
  u64* entry = acc + n;
  u64* t = entry + n;
  u64* r2 = t + 2 * n;
  MontR2(r2, mod);
  // table[0] = R mod m (one), table[1] = g R mod m, then each the one before times g.
  std::memset(entry, 0, sizeof(u64) * n);
  entry[0] = 1;
  M::Mul(table, r2, entry, mod, t);
  M::Mul(table + n, g, r2, mod, t);
  if (negateBase) {
    // -g R mod m: m - x lies in (0, m], and the masked subtraction maps m to 0.
    u64 borrow = 0;
    for (int j = 0; j < n; ++j) {
      const u128 d = static_cast<u128>(mod.m[j]) - table[n + j] - borrow;
      entry[j] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
    FinalSub(table + n, entry, 0, mod.m, n);
  }
  for (int k = 2; k < entries; ++k)
    M::Mul(table + static_cast<size_t>(k) * n, table + static_cast<size_t>(k - 1) * n, table + n, mod, t);
  // Windows aligned at bit 0, the top one possibly partial; every window costs w squarings and
  // one multiplication, also when its bits are zero (table[0] is one).
  const int windows = ebits <= 0 ? 0 : (ebits + w - 1) / w;
  if (windows == 0) {
    std::memcpy(acc, table, sizeof(u64) * n);
  } else {
    SelectEntry(acc, table, entries, n, Window(e, ed, (windows - 1) * w, w));
    for (int k = windows - 2; k >= 0; --k) {
      for (int s = 0; s < w; ++s) M::Sqr(acc, acc, mod, t);
      SelectEntry(entry, table, entries, n, Window(e, ed, k * w, w));
      M::Mul(acc, acc, entry, mod, t);
    }
  }
  M::Out(r, acc, mod, t);
}

}  // namespace

void MontR2(u64* r2, const MontModulus& mod) {
  const int n = mod.n;
  // 2^(128n) as 4n + 1 digits over m's digits; DivRem works on 32-bit digit arrays.
  u32 big[4 * 512 + 1], md[2 * 512], rem[2 * 512], work[(4 * 512 + 2) + 2 * 512];
  std::memset(big, 0, sizeof(u32) * 4 * n);
  big[4 * n] = 1;
  FromLimbs(md, mod.m, 2 * n);
  const int mn = Trim(md, 2 * n);
  DivRem(nullptr, rem, big, 4 * n + 1, md, mn, work);
  std::memset(rem + mn, 0, sizeof(u32) * (2 * n - mn));
  ToLimbs(r2, rem, 2 * n);
}

int MontLimbs(int n) { return (n + 3) & ~3; }

void MontR2Padded(u64* r2, const MontModulus& mod) {
  const int np = MontLimbs(mod.n);
  u64 mp[512];
  std::memcpy(mp, mod.m, sizeof(u64) * mod.n);
  std::memset(mp + mod.n, 0, sizeof(u64) * (np - mod.n));
  MontR2(r2, MontModulus{mp, np, mod.minv});
}

namespace {
// The rows run over multiples of 4 limbs, so the exponentiations pad the modulus with zero limbs
// (R grows with it; nothing else changes). The padded modulus, base and result live at the
// start of the scratch.
int Padded(int n) { return MontLimbs(n); }

template <class F>
void WithPadding(u64* r, const u64* g, const MontModulus& mod, u64* scratch, F&& run) {
  const int n = mod.n, np = Padded(n);
  u64* mp = scratch;
  u64* gp = mp + np;
  u64* rp = gp + np;
  std::memcpy(mp, mod.m, sizeof(u64) * n);
  std::memset(mp + n, 0, sizeof(u64) * (np - n));
  if (g) std::memcpy(gp, g, sizeof(u64) * n);
  std::memset(gp + (g ? n : 0), 0, sizeof(u64) * (g ? np - n : np));
  const MontModulus padded{mp, np, mod.minv, mod.r2};
  run(rp, gp, padded, rp + np);
  std::memcpy(r, rp, sizeof(u64) * n);  // the result is below m: its limbs from n on are zero
}
}  // namespace

size_t PowModScratch(int n, int ebits) {
  const size_t np = static_cast<size_t>(Padded(n));
  const size_t entries = SlidingTableEntries(ebits);
  return 3 * np + (entries + 1 + 2) * np + 5 * np + 1;
}

// The constant-time windows: 5 bits from 256 exponent bits up (32 entries of 2048 bits fit in
// the first-level cache), fewer for short exponents, where the table would cost more than it
// saves.
int FixedWindowBits(int ebits) {
  if (ebits > 256) return 5;
  if (ebits > 64) return 4;
  return 3;
}

size_t PowModSecScratch(int n) {
  const size_t np = static_cast<size_t>(Padded(n));
  return 3 * np + ((size_t{1} << kMaxFixedWindow) + 5) * np + 1;
}

void PowMod(Kernel k, u64* r, const u64* g, const u32* e, int ed, int ebits, const MontModulus& mod, u64* scratch) {
  WithPadding(r, g, mod, scratch, [&](u64* rp, const u64* gp, const MontModulus& pm, u64* rest) {
    WithRows(k, pm.n, [&]<class Rows>() { Power<Rows>(rp, gp, e, ed, ebits, pm, rest); });
  });
}

void PowModOfTwo(Kernel k, u64* r, const u32* e, int ebits, const MontModulus& mod, u64* scratch) {
  WithPadding(r, nullptr, mod, scratch, [&](u64* rp, const u64*, const MontModulus& pm, u64* rest) {
    WithRows(k, pm.n, [&]<class Rows>() { PowerOfTwo<Rows>(rp, e, ebits, pm, rest); });
  });
}

void PowModSec(Kernel k, u64* r, const u64* g, bool negateBase, const u32* e, int ed, int ebits, const MontModulus& mod,
               u64* scratch) {
  if (k == Kernel::Adx && IfmaFits(mod.n)) {
    const PowModSecJob job{r, g, negateBase, e, ed, ebits, mod};
    return IfmaPowModSec(&job, 1);
  }
  WithPadding(r, g, mod, scratch, [&](u64* rp, const u64* gp, const MontModulus& pm, u64* rest) {
    WithRows(k, pm.n, [&]<class Rows>() { PowerSec<Rows>(rp, gp, negateBase, e, ed, ebits, pm, rest); });
  });
  SecureWipe(scratch, sizeof(u64) * PowModSecScratch(mod.n));
}

void PowModSec2(Kernel k, const PowModSecJob& a, const PowModSecJob& b, u64* scratch) {
  if (k == Kernel::Adx && a.mod.n == b.mod.n && a.ebits == b.ebits && IfmaFits(a.mod.n)) {
    const PowModSecJob jobs[2] = {a, b};
    return IfmaPowModSec(jobs, 2);
  }
  PowModSec(k, a.r, a.g, a.negateBase, a.e, a.ed, a.ebits, a.mod, scratch);
  PowModSec(k, b.r, b.g, b.negateBase, b.e, b.ed, b.ebits, b.mod, scratch);
}

}  // namespace qz::mp
