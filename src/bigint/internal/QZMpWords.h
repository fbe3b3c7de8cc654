// Word-array routines under the TGiantInt functions: magnitudes as arrays of 32-bit digits
// (the record's layout) and of 64-bit limbs (the inner loops), least significant first.
// Internal to the bigint subsystem; nothing here allocates, raises or knows about signs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz::mp {

using u32 = uint32_t;
using u64 = uint64_t;
using u128 = unsigned __int128;

// ---- 32-bit digit arrays ---------------------------------------------------------------------

// d[0..n) := s[0..n) for any 4-byte words (digits, or limbs as digit pairs), and d[0..n) := 0:
// 32 bytes a step. Spelled out because the compiler makes a plain memcpy or memset of these
// short arrays a string instruction, whose start-up (some 30 cycles) costs more than the copy.
inline void CopyWords(void* d, const void* s, int n) {
  char* dp = static_cast<char*>(d);
  const char* sp = static_cast<const char*>(s);
  const size_t bytes = 4 * static_cast<size_t>(n);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) __builtin_memcpy(dp + i, sp + i, 32);
  for (; i < bytes; i += 4) {
    u32 t;
    __builtin_memcpy(&t, sp + i, 4);
    __builtin_memcpy(dp + i, &t, 4);
  }
}
inline void ZeroWords(void* d, int n) {
  char* dp = static_cast<char*>(d);
  const size_t bytes = 4 * static_cast<size_t>(n);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) __builtin_memset(dp + i, 0, 32);
  for (; i < bytes; i += 4) __builtin_memset(dp + i, 0, 4);
}

// Length of d[0..n) without its zero top digits.
inline int Trim(const u32* d, int n) {
  while (n > 0 && d[n - 1] == 0) --n;
  return n;
}

// Compares trimmed magnitudes a[0..an) and b[0..bn): -1, 0 or 1.
inline int Compare(const u32* a, int an, const u32* b, int bn) {
  if (an != bn) return an < bn ? -1 : 1;
  for (int i = an - 1; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// r[0..an) := a + b for an >= bn; returns the carry out (0 or 1). r may be a or b.
inline u32 Add(u32* r, const u32* a, int an, const u32* b, int bn) {
  u64 c = 0;  // c <= 1 after every step: (2^32-1) + (2^32-1) + 1 < 2^33
  int i = 0;
  for (; i < bn; ++i) {
    c += static_cast<u64>(a[i]) + b[i];
    r[i] = static_cast<u32>(c);
    c >>= 32;
  }
  for (; i < an; ++i) {
    c += a[i];
    r[i] = static_cast<u32>(c);
    c >>= 32;
  }
  return static_cast<u32>(c);
}

// r[0..an) := a - b for an >= bn; returns the borrow out (0 or 1). r may be a or b.
inline u32 Sub(u32* r, const u32* a, int an, const u32* b, int bn) {
  u64 borrow = 0;  // 0 or 1
  int i = 0;
  for (; i < bn; ++i) {
    const u64 t = static_cast<u64>(a[i]) - b[i] - borrow;
    r[i] = static_cast<u32>(t);
    borrow = t >> 63;  // the subtraction wrapped below zero exactly when the top bit is set
  }
  for (; i < an; ++i) {
    const u64 t = static_cast<u64>(a[i]) - borrow;
    r[i] = static_cast<u32>(t);
    borrow = t >> 63;
  }
  return static_cast<u32>(borrow);
}

// q[0..n) := a / d, returns a mod d (d != 0). q may be a.
inline u32 DivRem1(u32* q, const u32* a, int n, u32 d) {
  u64 r = 0;  // r < d, so r * 2^32 + digit < d * 2^32 and the quotient digit fits in 32 bits
  for (int i = n - 1; i >= 0; --i) {
    const u64 v = (r << 32) | a[i];
    q[i] = static_cast<u32>(v / d);
    r = v % d;
  }
  return static_cast<u32>(r);
}

// Remainder of a[0..n) by the digit d (d != 0).
inline u32 Mod1(const u32* a, int n, u32 d) {
  u64 r = 0;
  for (int i = n - 1; i >= 0; --i) r = ((r << 32) | a[i]) % d;
  return static_cast<u32>(r);
}

// Long division (Knuth, TAOCP vol. 2, 4.3.1, algorithm D) of u[0..m) by v[0..n), with
// v[n-1] != 0 and m >= n. Writes the quotient to q[0..m-n] (when q is not null) and the
// remainder to r[0..n) (when r is not null). `work` holds m + 1 + n digits of scratch.
// q and r must not overlap u, v or work.
void DivRem(u32* q, u32* r, const u32* u, int m, const u32* v, int n, u32* work);

// ---- 64-bit limb arrays ----------------------------------------------------------------------

// l[0..(dn+1)/2) := the digits d[0..dn); returns the limb count.
// (Spelled as shifts rather than copies: the compiler turns a copy loop of these short arrays
// into a string move whose start-up costs more than the copy.)
inline int ToLimbs(u64* l, const u32* d, int dn) {
  const int ln = (dn + 1) / 2;
  for (int i = 0; i < dn / 2; ++i) l[i] = static_cast<u64>(d[2 * i]) | static_cast<u64>(d[2 * i + 1]) << 32;
  if (dn & 1) l[ln - 1] = d[dn - 1];
  return ln;
}

// d[0..dn) := the low dn digits of the limbs.
inline void FromLimbs(u32* d, const u64* l, int dn) {
  for (int i = 0; i < dn / 2; ++i) {
    d[2 * i] = static_cast<u32>(l[i]);
    d[2 * i + 1] = static_cast<u32>(l[i] >> 32);
  }
  if (dn & 1) d[dn - 1] = static_cast<u32>(l[dn / 2]);
}

// r[0..n) += a[0..n) * b; returns the carry limb.
inline u64 AddMul1Portable(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;  // a[i]*b + r[i] + c <= (2^64-1)^2 + 2*(2^64-1) = 2^128 - 1: no overflow
  for (size_t i = 0; i < n; ++i) {
    const u128 p = static_cast<u128>(a[i]) * b + r[i] + c;
    r[i] = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
  }
  return c;
}

// r[0..n) := a[0..n) * b; returns the carry limb (no zero-fill of r needed first).
inline u64 Mul1Portable(u64* r, const u64* a, size_t n, u64 b) {
  u64 c = 0;  // a[i]*b + c <= (2^64-1)^2 + (2^64-1) < 2^128
  for (size_t i = 0; i < n; ++i) {
    const u128 p = static_cast<u128>(a[i]) * b + c;
    r[i] = static_cast<u64>(p);
    c = static_cast<u64>(p >> 64);
  }
  return c;
}

// The same with the x86-64 BMI2/ADX instructions (two carry chains, four limbs a step); only
// callable where KernelAvailable(Kernel::Adx) says so. Inline, so that a row costs no call.
#if defined(__x86_64__)
// mulx leaves the flags alone, so adcx (CF) adds the previous high limb while adox (OF) adds
// r[i]: two independent carry chains. Loop control uses lea and jrcxz, which keep both flags.
// Every register operand is early-clobber: the inputs are read after outputs are written.
inline u64 AddMul1Adx(u64* r, const u64* a, size_t n, u64 b) {
  u64 carry = 0, lo, hi;
  size_t count = n / 4;
  const size_t rest = n % 4;
  const u64 zero = 0;
  asm volatile(
      // clang-format off
      "xor %k[lo], %k[lo]\n\t"  // CF = OF = 0
      "jrcxz 2f\n"
      "1:\n\t"
      "mulx (%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox (%[r]), %[lo]\n\t"
      "mov %[lo], (%[r])\n\t"
      "mulx 8(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "adox 8(%[r]), %[lo]\n\t"
      "mov %[lo], 8(%[r])\n\t"
      "mulx 16(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox 16(%[r]), %[lo]\n\t"
      "mov %[lo], 16(%[r])\n\t"
      "mulx 24(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "adox 24(%[r]), %[lo]\n\t"
      "mov %[lo], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov %[rest], %%rcx\n\t"
      "jrcxz 4f\n"
      "3:\n\t"
      "mulx (%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox (%[r]), %[lo]\n\t"
      "mov %[lo], (%[r])\n\t"
      "mov %[hi], %[carry]\n\t"
      "lea 8(%[a]), %[a]\n\t"
      "lea 8(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 4f\n\t"
      "jmp 3b\n"
      "4:\n\t"
      // clang-format on
      // The top limb: the last high half plus both pending carries (the sum fits, as the
      // whole of r + a*b fits n + 1 limbs).
      "adcx %[zero], %[carry]\n\t"
      "adox %[zero], %[carry]\n\t"
      : [r] "+&r"(r), [a] "+&r"(a), "+&c"(count), [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : "d"(b), [rest] "r"(rest), [zero] "r"(zero)
      : "cc", "memory");
  return carry;
}

// Rows of a length fixed at compile time, N a multiple of 4, on BMI2/ADX, unrolled whole (the
// assembler repeats the four-limb step at growing offsets): no loop control at all, for the
// common sizes. Add gives t[0..N) += a * b and returns the carry limb; AddShift stores limb j of
// the sum at t[j-1] instead (t[-1] must be writable; the sum's limb 0 is dropped). The same two
// carry chains as AddMul1Adx.
#define QZ_ROW_ADX_FIXED(SH)                                 \
  asm volatile(                                              \
      "xor %k[lo], %k[lo]\n\t" /* CF = OF = 0 */             \
      ".set qzo, 0\n\t"                                      \
      ".rept %c[blocks]\n\t"                                 \
      "mulx qzo(%[a]), %[lo], %[hi]\n\t"                     \
      "adcx %[carry], %[lo]\n\t"                             \
      "adox qzo(%[t]), %[lo]\n\t"                            \
      "mov %[lo], qzo" SH                                    \
      "(%[t])\n\t"                                           \
      "mulx qzo+8(%[a]), %[lo], %[carry]\n\t"                \
      "adcx %[hi], %[lo]\n\t"                                \
      "adox qzo+8(%[t]), %[lo]\n\t"                          \
      "mov %[lo], qzo+8" SH                                  \
      "(%[t])\n\t"                                           \
      "mulx qzo+16(%[a]), %[lo], %[hi]\n\t"                  \
      "adcx %[carry], %[lo]\n\t"                             \
      "adox qzo+16(%[t]), %[lo]\n\t"                         \
      "mov %[lo], qzo+16" SH                                 \
      "(%[t])\n\t"                                           \
      "mulx qzo+24(%[a]), %[lo], %[carry]\n\t"               \
      "adcx %[hi], %[lo]\n\t"                                \
      "adox qzo+24(%[t]), %[lo]\n\t"                         \
      "mov %[lo], qzo+24" SH                                 \
      "(%[t])\n\t"                                           \
      ".set qzo, qzo+32\n\t"                                 \
      ".endr\n\t"                                            \
      "mov $0, %k[lo]\n\t"                                   \
      "adcx %[lo], %[carry]\n\t"                             \
      "adox %[lo], %[carry]\n\t"                             \
      : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi) \
      : [t] "r"(t), [a] "r"(a), "d"(b), [blocks] "i"(N / 4)  \
      : "cc", "memory")

template <int N>
struct FixedRowsAdx {
  static_assert(N % 4 == 0 && N > 0, "whole four-limb steps");
  static u64 Add(u64* t, const u64* a, size_t, u64 b) {
    u64 carry = 0, lo, hi;
    QZ_ROW_ADX_FIXED("");
    return carry;
  }
  static u64 AddShift(u64* t, const u64* a, size_t, u64 b) {
    u64 carry = 0, lo, hi;
    QZ_ROW_ADX_FIXED("-8");
    return carry;
  }
};
#undef QZ_ROW_ADX_FIXED

// t[0..L) += a * b for any L >= 1 fixed at compile time, unrolled whole: the four-limb steps,
// then the one-limb steps of the rest. The rows of a square's triangle, whose lengths run
// down by one.
template <int L>
inline u64 FixedAddMulAdx(u64* t, const u64* a, u64 b) {
  static_assert(L > 0, "a row has limbs");
  u64 carry = 0, lo, hi;
  asm volatile(
      // clang-format off
      "xor %k[lo], %k[lo]\n\t"  // CF = OF = 0
      ".set qzo, 0\n\t"
      ".rept %c[blocks]\n\t"
      "mulx qzo(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox qzo(%[t]), %[lo]\n\t"
      "mov %[lo], qzo(%[t])\n\t"
      "mulx qzo+8(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "adox qzo+8(%[t]), %[lo]\n\t"
      "mov %[lo], qzo+8(%[t])\n\t"
      "mulx qzo+16(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox qzo+16(%[t]), %[lo]\n\t"
      "mov %[lo], qzo+16(%[t])\n\t"
      "mulx qzo+24(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "adox qzo+24(%[t]), %[lo]\n\t"
      "mov %[lo], qzo+24(%[t])\n\t"
      ".set qzo, qzo+32\n\t"
      ".endr\n\t"
      ".rept %c[rest]\n\t"
      "mulx qzo(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "adox qzo(%[t]), %[lo]\n\t"
      "mov %[lo], qzo(%[t])\n\t"
      "mov %[hi], %[carry]\n\t"
      ".set qzo, qzo+8\n\t"
      ".endr\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[carry]\n\t"
      "adox %[lo], %[carry]\n\t"
      // clang-format on
      : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [t] "r"(t), [a] "r"(a), "d"(b), [blocks] "i"(L / 4), [rest] "i"(L % 4)
      : "cc", "memory");
  return carry;
}

// r[0..N) := a * b, returning the carry limb: the first row of a product, one carry chain,
// nothing read from r (so no zero-fill first).
template <int N>
inline u64 FixedMul1Adx(u64* r, const u64* a, u64 b) {
  static_assert(N % 4 == 0 && N > 0, "whole four-limb steps");
  u64 carry = 0, lo, hi;
  asm volatile(
      // clang-format off
      "xor %k[lo], %k[lo]\n\t"  // CF = 0
      ".set qzo, 0\n\t"
      ".rept %c[blocks]\n\t"
      "mulx qzo(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "mov %[lo], qzo(%[r])\n\t"
      "mulx qzo+8(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "mov %[lo], qzo+8(%[r])\n\t"
      "mulx qzo+16(%[a]), %[lo], %[hi]\n\t"
      "adcx %[carry], %[lo]\n\t"
      "mov %[lo], qzo+16(%[r])\n\t"
      "mulx qzo+24(%[a]), %[lo], %[carry]\n\t"
      "adcx %[hi], %[lo]\n\t"
      "mov %[lo], qzo+24(%[r])\n\t"
      ".set qzo, qzo+32\n\t"
      ".endr\n\t"
      "mov $0, %k[lo]\n\t"
      "adcx %[lo], %[carry]\n\t"
      // clang-format on
      : [carry] "+&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi)
      : [r] "r"(r), [a] "r"(a), "d"(b), [blocks] "i"(N / 4)
      : "cc", "memory");
  return carry;
}
#else
inline u64 AddMul1Adx(u64* r, const u64* a, size_t n, u64 b) { return AddMul1Portable(r, a, n, b); }
#endif

// The kernels the product and Montgomery routines run on. Each routine picks one once per call
// (no indirect call per row); the others are templates over these policies.
enum class Kernel { Portable, Adx };
// Whether the processor has what k runs on.
bool KernelAvailable(Kernel k);
// The kernel for the next call: BMI2/ADX where the processor has them and the feature mask
// (core/internal/CpuFeatures.h, which tests use to force a path) does not hide them.
Kernel ActiveKernel();
const char* KernelName(Kernel k);

struct PortableOps {
  static u64 AddMul1(u64* r, const u64* a, size_t n, u64 b) { return AddMul1Portable(r, a, n, b); }
  static u64 Mul1(u64* r, const u64* a, size_t n, u64 b) { return Mul1Portable(r, a, n, b); }
};
struct AdxOps {
  static u64 AddMul1(u64* r, const u64* a, size_t n, u64 b) { return AddMul1Adx(r, a, n, b); }
  static u64 Mul1(u64* r, const u64* a, size_t n, u64 b) { return Mul1Portable(r, a, n, b); }
};

// r[0..an+bn) := a * b (an, bn >= 1). r must not overlap a or b.
template <class Ops>
void MulWith(u64* r, const u64* a, int an, const u64* b, int bn);
// r[0..2n) := a * a (n >= 1). r must not overlap a.
template <class Ops>
void SqrWith(u64* r, const u64* a, int n);
extern template void MulWith<PortableOps>(u64*, const u64*, int, const u64*, int);
extern template void MulWith<AdxOps>(u64*, const u64*, int, const u64*, int);
extern template void SqrWith<PortableOps>(u64*, const u64*, int);
extern template void SqrWith<AdxOps>(u64*, const u64*, int);

#if defined(__x86_64__)
// r[0..2N) := a * a on BMI2/ADX with every row of the triangle unrolled whole (N = 8, 16, 32).
template <int N>
void SqrFixedAdx(u64* r, const u64* a);
extern template void SqrFixedAdx<8>(u64*, const u64*);
extern template void SqrFixedAdx<16>(u64*, const u64*);
extern template void SqrFixedAdx<32>(u64*, const u64*);
#endif

// r[0..an+bn) := a * b on the active kernel, by Karatsuba from a measured size on (an, bn >= 1;
// r must not overlap a or b). Variable-time in the operands' lengths only: no branch or memory
// index depends on the limbs' values. Needs no more than about 40 KiB of stack.
void Mul(u64* r, const u64* a, int an, const u64* b, int bn);
// r[0..2n) := a * a, the same way (n >= 1).
void Sqr(u64* r, const u64* a, int n);
// Whether Mul of an- by bn-limb operands, on the active kernel, reads them only in assembly, so
// that a record's digits (4-byte aligned, the limbs' layout on this little-endian host) may be
// passed as they stand instead of copied to limbs.
bool MulReadsInAssembly(int an, int bn);

// r[0..n) := a - b over n limbs; returns the borrow.
inline u64 SubN(u64* r, const u64* a, const u64* b, int n) {
  u64 borrow = 0;
  for (int i = 0; i < n; ++i) {
    const u64 ai = a[i], bi = b[i];
    const u64 d = ai - bi;
    const u64 b1 = ai < bi;
    r[i] = d - borrow;
    borrow = b1 | (d < borrow);
  }
  return borrow;
}

}  // namespace qz::mp
