// Plain products of limb arrays: a schoolbook base case, and Karatsuba's three half-size
// products above a measured size. The base case on BMI2/ADX keeps four rows of the product in
// registers while it walks the longer operand once, so each limb of the result is loaded and
// stored once per four rows instead of once per row.
#include <cstdint>
#include <cstring>
#include <utility>

#include "bigint/internal/QZMpWords.h"

namespace qz::mp {

namespace {

// ---- Linear passes ---------------------------------------------------------------------------

// r[0..n) := x + (y ^ m) + c, returning the carry (0 or 1); r may be x or y. With m = 0 and
// c = 0 an addition, with m = ~0 and c = 1 a subtraction (the carry is then 1 - borrow).
inline u64 AddXorPortable(u64* r, const u64* x, const u64* y, int n, u64 m, u64 c) {
  for (int i = 0; i < n; ++i) {
    const u128 s = static_cast<u128>(x[i]) + (y[i] ^ m) + c;  // < 2^65: c stays 0 or 1
    r[i] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
  return c;
}

// r[0..n) := (y ^ m) + c, returning the carry; r may be y. A copy, or with m = ~0 and c = 1 a
// negation.
inline u64 XorIncPortable(u64* r, const u64* y, int n, u64 m, u64 c) {
  for (int i = 0; i < n; ++i) {
    const u64 v = (y[i] ^ m) + c;
    c = v < c;  // wrapped only from ~0 + 1
    r[i] = v;
  }
  return c;
}

#if defined(__x86_64__)
// r[0..n) := x + y + c (OP adc) or x - y - c (OP sbb), c 0 or 1, with one carry chain, four
// limbs a step (dec, lea, mov and jrcxz keep the carry); returns the carry or borrow out. r may
// be x or y.
#define QZ_ADD_SUB_N(OP)                                                                   \
  size_t count = static_cast<size_t>(n) / 4;                                               \
  const size_t rest = static_cast<size_t>(n) % 4;                                          \
  u64 t;                                                                                   \
  asm volatile(                                                                            \
      "neg %[c]\n\t" /* CF = c */                                                          \
      "jrcxz 2f\n"                                                                         \
      "1:\n\t"                                                                             \
      "mov (%[x]), %[t]\n\t" OP                                                            \
      " (%[y]), %[t]\n\t"                                                                  \
      "mov %[t], (%[r])\n\t"                                                               \
      "mov 8(%[x]), %[t]\n\t" OP                                                           \
      " 8(%[y]), %[t]\n\t"                                                                 \
      "mov %[t], 8(%[r])\n\t"                                                              \
      "mov 16(%[x]), %[t]\n\t" OP                                                          \
      " 16(%[y]), %[t]\n\t"                                                                \
      "mov %[t], 16(%[r])\n\t"                                                             \
      "mov 24(%[x]), %[t]\n\t" OP                                                          \
      " 24(%[y]), %[t]\n\t"                                                                \
      "mov %[t], 24(%[r])\n\t"                                                             \
      "lea 32(%[x]), %[x]\n\t"                                                             \
      "lea 32(%[y]), %[y]\n\t"                                                             \
      "lea 32(%[r]), %[r]\n\t"                                                             \
      "dec %%rcx\n\t"                                                                      \
      "jnz 1b\n"                                                                           \
      "2:\n\t"                                                                             \
      "mov %[rest], %%rcx\n\t"                                                             \
      "jrcxz 4f\n"                                                                         \
      "3:\n\t"                                                                             \
      "mov (%[x]), %[t]\n\t" OP                                                            \
      " (%[y]), %[t]\n\t"                                                                  \
      "mov %[t], (%[r])\n\t"                                                               \
      "lea 8(%[x]), %[x]\n\t"                                                              \
      "lea 8(%[y]), %[y]\n\t"                                                              \
      "lea 8(%[r]), %[r]\n\t"                                                              \
      "dec %%rcx\n\t"                                                                      \
      "jnz 3b\n"                                                                           \
      "4:\n\t"                                                                             \
      "mov $0, %k[c]\n\t"                                                                  \
      "adc %[c], %[c]\n\t"                                                                 \
      : [r] "+&r"(r), [x] "+&r"(x), [y] "+&r"(y), "+&c"(count), [c] "+&r"(c), [t] "=&r"(t) \
      : [rest] "rm"(rest)                                                                  \
      : "cc", "memory");                                                                   \
  return c

inline u64 AddNX86(u64* r, const u64* x, const u64* y, int n, u64 c) { QZ_ADD_SUB_N("adc"); }
inline u64 SubNX86(u64* r, const u64* x, const u64* y, int n, u64 c) { QZ_ADD_SUB_N("sbb"); }
#undef QZ_ADD_SUB_N

// r[0..n) := x + y + c + d for c, d 0 or 1 (n >= 1): x + y + c on the CF chain (adcx), d on the
// OF chain (adox) from limb 0; returns both carries out added. r may be x or y.
inline u64 Add2X86(u64* r, const u64* x, const u64* y, int n, u64 c, u64 d) {
  size_t count = static_cast<size_t>(n);
  u64 t;
  const u64 zero = 0;
  asm volatile(
      // clang-format off
      "neg %[c]\n\t"  // CF = c, OF = 0 (c is 0 or 1)
      "mov (%[x]), %[t]\n\t"
      "adcx (%[y]), %[t]\n\t"
      "adox %[d], %[t]\n\t"
      "mov %[t], (%[r])\n\t"
      "lea 8(%[x]), %[x]\n\t"
      "lea 8(%[y]), %[y]\n\t"
      "lea 8(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n"
      "1:\n\t"
      "mov (%[x]), %[t]\n\t"
      "adcx (%[y]), %[t]\n\t"
      "adox %[zero], %[t]\n\t"
      "mov %[t], (%[r])\n\t"
      "lea 8(%[x]), %[x]\n\t"
      "lea 8(%[y]), %[y]\n\t"
      "lea 8(%[r]), %[r]\n\t"
      "lea -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "mov $0, %k[c]\n\t"
      "adcx %[zero], %[c]\n\t"
      "adox %[zero], %[c]\n\t"
      // clang-format on
      : [r] "+&r"(r), [x] "+&r"(x), [y] "+&r"(y), "+&c"(count), [c] "+&r"(c), [t] "=&r"(t)
      : [d] "r"(d), [zero] "r"(zero)
      : "cc", "memory");
  return c;
}
#endif

// y[0..n) ^= m: apart from the carry chains, so that it vectorises and the chains stay whole.
inline void XorInPlace(u64* y, int n, u64 m) {
  for (int i = 0; i < n; ++i) y[i] ^= m;
}

// r[0..n) += d for a small signed d (|d| < 2^63; d < 0 to subtract), modulo 2^(64n): the limbs
// above the first take d's sign. Runs to the end whatever the carry.
inline void AddSigned(u64* r, int n, u64 d) {
  const u64 ext = static_cast<u64>(static_cast<int64_t>(d) >> 63);
  u64 c = 0;
  for (int i = 0; i < n; ++i) {
    const u128 s = static_cast<u128>(r[i]) + (i == 0 ? d : ext) + c;
    r[i] = static_cast<u64>(s);
    c = static_cast<u64>(s >> 64);
  }
}

// r[0..n) += c (any c), returning the carry out (0 or 1). Runs to the end whatever the carry.
inline u64 AddWord(u64* r, int n, u64 c) {
  for (int i = 0; i < n; ++i) {
    const u64 v = r[i] + c;
    c = v < c;
    r[i] = v;
  }
  return c;
}

// ---- Base cases ------------------------------------------------------------------------------

#if defined(__x86_64__)
// One step of the four-row window at limb OFF of a: the window w0..w3 (the running sums of the
// columns i .. i+3 of these four rows) takes a[i] * b[0..4) and, when RIN adds it, the limb
// r[i] of the rows before; w0 is then final and stored, and its register becomes the window's
// new top. Low halves of the products go on the OF chain (adox) into w_k, high halves on the
// CF chain (adcx) into w_k+1; both chains end in the new top, which cannot carry out because
// w + r[i] + a[i] * b < 2^320. The xor first clears both flags and cuts the dependence on the
// step before.
#define QZ_RIN_ADD(OFF, W0) "adcx " OFF "(%[r]), " W0 "\n\t"
#define QZ_RIN_NONE(OFF, W0) ""
#define QZ_W4_STEP(RIN, OFF, W0, W1, W2, W3)                                     \
  "mov " OFF                                                                     \
  "(%[a]), %%rdx\n\t"                                                            \
  "xor %k[lo], %k[lo]\n\t"                                                       \
  "mulx (%[b]), %[lo], %[hi]\n\t" RIN(OFF, W0) "adox %[lo], " W0                 \
                                               "\n\t"                            \
                                               "mov " W0 ", " OFF                \
                                               "(%[r])\n\t"                      \
                                               "adcx %[hi], " W1                 \
                                               "\n\t"                            \
                                               "mulx 8(%[b]), %[lo], %[hi]\n\t"  \
                                               "adox %[lo], " W1                 \
                                               "\n\t"                            \
                                               "adcx %[hi], " W2                 \
                                               "\n\t"                            \
                                               "mulx 16(%[b]), %[lo], %[hi]\n\t" \
                                               "adox %[lo], " W2                 \
                                               "\n\t"                            \
                                               "adcx %[hi], " W3                 \
                                               "\n\t"                            \
                                               "mulx 24(%[b]), %[lo], " W0       \
                                               "\n\t"                            \
                                               "adox %[lo], " W3                 \
                                               "\n\t"                            \
                                               "adcx %[zero], " W0               \
                                               "\n\t"                            \
                                               "adox %[zero], " W0 "\n\t"

#define QZ_W0 "%[w0]"
#define QZ_W1 "%[w1]"
#define QZ_W2 "%[w2]"
#define QZ_W3 "%[w3]"
#define QZ_STORE4(O0, O1, O2, O3, W0, W1, W2, W3)                                                          \
  "mov " W0 ", " O0 "(%[r])\n\t mov " W1 ", " O1 "(%[r])\n\t mov " W2 ", " O2 "(%[r])\n\t mov " W3 ", " O3 \
  "(%[r])"                                                                                                 \
  "\n\t"

// Four rows: r[0..n) (+)= a[0..n) * b[0..4) (n >= 1), adding r's old limbs when RIN is
// QZ_RIN_ADD; r[n..n+4) is written, not read.
#define QZ_ROWS4_BODY(RIN) \
  asm volatile(                                                                               \
      "test %%rcx, %%rcx\n\t" /* flags are free here: every step starts its own */          \
      "jz 2f\n"                                                                               \
      "1:\n\t" QZ_W4_STEP(RIN, "0", QZ_W0, QZ_W1, QZ_W2, QZ_W3)                               \
          QZ_W4_STEP(RIN, "8", QZ_W1, QZ_W2, QZ_W3, QZ_W0)                                    \
              QZ_W4_STEP(RIN, "16", QZ_W2, QZ_W3, QZ_W0, QZ_W1)                               \
                  QZ_W4_STEP(RIN, "24", QZ_W3, QZ_W0, QZ_W1, QZ_W2)                           \
      "lea 32(%[a]), %[a]\n\t"                                                                \
      "lea 32(%[r]), %[r]\n\t"                                                                \
      "dec %%rcx\n\t"                                                                         \
      "jnz 1b\n"                                                                              \
      "2:\n\t"                                                                                \
      "cmpq $1, %[rest]\n\t"                                                                  \
      "jb 10f\n\t" QZ_W4_STEP(RIN, "0", QZ_W0, QZ_W1, QZ_W2, QZ_W3)                           \
      "cmpq $2, %[rest]\n\t"                                                                  \
      "jb 11f\n\t" QZ_W4_STEP(RIN, "8", QZ_W1, QZ_W2, QZ_W3, QZ_W0)                           \
      "cmpq $3, %[rest]\n\t"                                                                  \
      "jb 12f\n\t" QZ_W4_STEP(RIN, "16", QZ_W2, QZ_W3, QZ_W0, QZ_W1)                          \
          QZ_STORE4("24", "32", "40", "48", QZ_W3, QZ_W0, QZ_W1, QZ_W2)                       \
      "jmp 19f\n"                                                                             \
      "10:\n\t" QZ_STORE4("0", "8", "16", "24", QZ_W0, QZ_W1, QZ_W2, QZ_W3)                   \
      "jmp 19f\n"                                                                             \
      "11:\n\t" QZ_STORE4("8", "16", "24", "32", QZ_W1, QZ_W2, QZ_W3, QZ_W0)                  \
      "jmp 19f\n"                                                                             \
      "12:\n\t" QZ_STORE4("16", "24", "32", "40", QZ_W2, QZ_W3, QZ_W0, QZ_W1)                 \
      "19:\n\t"                                                                               \
      : [r] "+&r"(r), [a] "+&r"(a), "+&c"(count), [w0] "+&r"(w0), [w1] "+&r"(w1),             \
        [w2] "+&r"(w2), [w3] "+&r"(w3), [lo] "=&r"(lo), [hi] "=&r"(hi)                        \
      : [b] "r"(b), [rest] "rm"(rest), [zero] "r"(zero)                                       \
      : "rdx", "cc", "memory")

template <bool Accumulate>
inline void Rows4Adx(u64* r, const u64* a, int n, const u64* b) {
  size_t count = static_cast<size_t>(n) / 4;
  const size_t rest = static_cast<size_t>(n) % 4;
  u64 w0 = 0, w1 = 0, w2 = 0, w3 = 0, lo, hi;
  const u64 zero = 0;
  if constexpr (Accumulate)
    QZ_ROWS4_BODY(QZ_RIN_ADD);
  else
    QZ_ROWS4_BODY(QZ_RIN_NONE);
}
#undef QZ_ROWS4_BODY
#undef QZ_STORE4
#undef QZ_W0
#undef QZ_W1
#undef QZ_W2
#undef QZ_W3
#undef QZ_W4_STEP
#undef QZ_RIN_NONE
#undef QZ_RIN_ADD

// Eight rows over a length N of a fixed at compile time (a multiple of 8), unrolled whole: the
// same step with an eight-limb window, which halves the steps' fixed costs per product. Every
// register the step names is taken (14, with rdx), so the new top's carries come in through hi,
// zeroed by a mov once its product is added.
#define QZ_W8_STEP(RIN, W0, W1, W2, W3, W4, W5, W6, W7)                     \
  "mov qzo(%[a]), %%rdx\n\t"                                                \
  "xor %k[lo], %k[lo]\n\t"                                                  \
  "mulx (%[b]), %[lo], %[hi]\n\t" RIN(W0) "adox %[lo], " W0                 \
                                          "\n\t"                            \
                                          "mov " W0                         \
                                          ", qzo(%[r])\n\t"                 \
                                          "adcx %[hi], " W1                 \
                                          "\n\t"                            \
                                          "mulx 8(%[b]), %[lo], %[hi]\n\t"  \
                                          "adox %[lo], " W1                 \
                                          "\n\t"                            \
                                          "adcx %[hi], " W2                 \
                                          "\n\t"                            \
                                          "mulx 16(%[b]), %[lo], %[hi]\n\t" \
                                          "adox %[lo], " W2                 \
                                          "\n\t"                            \
                                          "adcx %[hi], " W3                 \
                                          "\n\t"                            \
                                          "mulx 24(%[b]), %[lo], %[hi]\n\t" \
                                          "adox %[lo], " W3                 \
                                          "\n\t"                            \
                                          "adcx %[hi], " W4                 \
                                          "\n\t"                            \
                                          "mulx 32(%[b]), %[lo], %[hi]\n\t" \
                                          "adox %[lo], " W4                 \
                                          "\n\t"                            \
                                          "adcx %[hi], " W5                 \
                                          "\n\t"                            \
                                          "mulx 40(%[b]), %[lo], %[hi]\n\t" \
                                          "adox %[lo], " W5                 \
                                          "\n\t"                            \
                                          "adcx %[hi], " W6                 \
                                          "\n\t"                            \
                                          "mulx 48(%[b]), %[lo], %[hi]\n\t" \
                                          "adox %[lo], " W6                 \
                                          "\n\t"                            \
                                          "adcx %[hi], " W7                 \
                                          "\n\t"                            \
                                          "mulx 56(%[b]), %[lo], " W0       \
                                          "\n\t"                            \
                                          "adox %[lo], " W7                 \
                                          "\n\t"                            \
                                          "mov $0, %k[hi]\n\t"              \
                                          "adcx %[hi], " W0                 \
                                          "\n\t"                            \
                                          "adox %[hi], " W0                 \
                                          "\n\t"                            \
                                          ".set qzo, qzo+8\n\t"
#define QZ_W8_ADD(W0) "adcx qzo(%[r]), " W0 "\n\t"
#define QZ_W8_NONE(W0) ""
#define QZ_W8_BLOCK(RIN)                                                                  \
  QZ_W8_STEP(RIN, "%[w0]", "%[w1]", "%[w2]", "%[w3]", "%[w4]", "%[w5]", "%[w6]", "%[w7]") \
  QZ_W8_STEP(RIN, "%[w1]", "%[w2]", "%[w3]", "%[w4]", "%[w5]", "%[w6]", "%[w7]", "%[w0]") \
  QZ_W8_STEP(RIN, "%[w2]", "%[w3]", "%[w4]", "%[w5]", "%[w6]", "%[w7]", "%[w0]", "%[w1]") \
  QZ_W8_STEP(RIN, "%[w3]", "%[w4]", "%[w5]", "%[w6]", "%[w7]", "%[w0]", "%[w1]", "%[w2]") \
  QZ_W8_STEP(RIN, "%[w4]", "%[w5]", "%[w6]", "%[w7]", "%[w0]", "%[w1]", "%[w2]", "%[w3]") \
  QZ_W8_STEP(RIN, "%[w5]", "%[w6]", "%[w7]", "%[w0]", "%[w1]", "%[w2]", "%[w3]", "%[w4]") \
  QZ_W8_STEP(RIN, "%[w6]", "%[w7]", "%[w0]", "%[w1]", "%[w2]", "%[w3]", "%[w4]", "%[w5]") \
  QZ_W8_STEP(RIN, "%[w7]", "%[w0]", "%[w1]", "%[w2]", "%[w3]", "%[w4]", "%[w5]", "%[w6]")
#define QZ_ROWS8_BODY(RIN) \
  asm volatile(".set qzo, 0\n\t"                                                           \
               ".rept %c[blocks]\n\t" QZ_W8_BLOCK(RIN) ".endr\n\t"                         \
               "mov %[w0], qzo(%[r])\n\t"                                                  \
               "mov %[w1], qzo+8(%[r])\n\t"                                                \
               "mov %[w2], qzo+16(%[r])\n\t"                                               \
               "mov %[w3], qzo+24(%[r])\n\t"                                               \
               "mov %[w4], qzo+32(%[r])\n\t"                                               \
               "mov %[w5], qzo+40(%[r])\n\t"                                               \
               "mov %[w6], qzo+48(%[r])\n\t"                                               \
               "mov %[w7], qzo+56(%[r])\n\t"                                               \
               : [w0] "+&r"(w0), [w1] "+&r"(w1), [w2] "+&r"(w2), [w3] "+&r"(w3),            \
                 [w4] "+&r"(w4), [w5] "+&r"(w5), [w6] "+&r"(w6), [w7] "+&r"(w7),            \
                 [lo] "=&r"(lo), [hi] "=&r"(hi)                                             \
               : [r] "r"(r), [a] "r"(a), [b] "r"(b), [blocks] "i"(N / 8)                    \
               : "rdx", "cc", "memory")

// r[0..N) (+)= a[0..N) * b[0..8), r[N..N+8) written, not read.
template <int N, bool Accumulate>
inline void Rows8FixedAdx(u64* r, const u64* a, const u64* b) {
  static_assert(N % 8 == 0 && N > 0, "whole eight-step blocks");
  u64 w0 = 0, w1 = 0, w2 = 0, w3 = 0, w4 = 0, w5 = 0, w6 = 0, w7 = 0, lo, hi;
  if constexpr (Accumulate)
    QZ_ROWS8_BODY(QZ_W8_ADD);
  else
    QZ_ROWS8_BODY(QZ_W8_NONE);
}
#undef QZ_ROWS8_BODY
#undef QZ_W8_BLOCK
#undef QZ_W8_NONE
#undef QZ_W8_ADD
#undef QZ_W8_STEP

// r[0..N+bn) := a * b for a of N limbs: b eight limbs at a time, then four, then a row each.
template <int N>
void BaseMulFixedAdx(u64* r, const u64* a, const u64* b, int bn) {
  int j = 0;
  if (bn >= 8) {
    Rows8FixedAdx<N, false>(r, a, b);
    for (j = 8; j + 8 <= bn; j += 8) Rows8FixedAdx<N, true>(r + j, a, b + j);
  } else if (bn >= 4) {
    Rows4Adx<false>(r, a, N, b);
    j = 4;
  } else {
    r[N] = Mul1Portable(r, a, N, b[0]);
    j = 1;
  }
  for (; j + 4 <= bn; j += 4) Rows4Adx<true>(r + j, a, N, b + j);
  for (; j < bn; ++j) r[N + j] = AddMul1Adx(r + j, a, N, b[j]);
}

// r[0..an+bn) := a * b, an >= bn >= 1: b four limbs at a time, the rest of b a row each.
void BaseMulAdx(u64* r, const u64* a, int an, const u64* b, int bn) {
  switch (an) {
    case 8:
      return BaseMulFixedAdx<8>(r, a, b, bn);
    case 16:
      return BaseMulFixedAdx<16>(r, a, b, bn);
    case 24:
      return BaseMulFixedAdx<24>(r, a, b, bn);
  }
  int j;
  if (bn >= 4) {
    Rows4Adx<false>(r, a, an, b);
    for (j = 4; j + 4 <= bn; j += 4) Rows4Adx<true>(r + j, a, an, b + j);
  } else {
    r[an] = Mul1Portable(r, a, static_cast<size_t>(an), b[0]);
    j = 1;
  }
  for (; j < bn; ++j) r[an + j] = AddMul1Adx(r + j, a, static_cast<size_t>(an), b[j]);
}

void BaseSqrAdx(u64* r, const u64* a, int n) {
  switch (n) {
    case 8:
      return SqrFixedAdx<8>(r, a);
    case 16:
      return SqrFixedAdx<16>(r, a);
    case 32:
      return SqrFixedAdx<32>(r, a);
  }
  SqrWith<AdxOps>(r, a, n);
}
#endif

// ---- Karatsuba -------------------------------------------------------------------------------

// The kernels' base cases and linear passes.
struct PortableKernel {
  static void BaseMul(u64* r, const u64* a, int an, const u64* b, int bn) { MulWith<PortableOps>(r, a, an, b, bn); }
  static void BaseSqr(u64* r, const u64* a, int n) { SqrWith<PortableOps>(r, a, n); }
  static u64 Add(u64* r, const u64* x, const u64* y, int n, u64 c = 0) { return AddXorPortable(r, x, y, n, 0, c); }
  static u64 Sub(u64* r, const u64* x, const u64* y, int n) { return 1 - AddXorPortable(r, x, y, n, ~u64{0}, 1); }
  // x + y + c + d (c, d 0 or 1): the carry word takes 2 and stays at most 2.
  static u64 Add2(u64* r, const u64* x, const u64* y, int n, u64 c, u64 d) {
    return AddXorPortable(r, x, y, n, 0, c + d);
  }
};
#if defined(__x86_64__)
struct AdxKernel {
  static void BaseMul(u64* r, const u64* a, int an, const u64* b, int bn) { BaseMulAdx(r, a, an, b, bn); }
  static void BaseSqr(u64* r, const u64* a, int n) { BaseSqrAdx(r, a, n); }
  static u64 Add(u64* r, const u64* x, const u64* y, int n, u64 c = 0) { return AddNX86(r, x, y, n, c); }
  static u64 Sub(u64* r, const u64* x, const u64* y, int n) { return SubNX86(r, x, y, n, 0); }
  static u64 Add2(u64* r, const u64* x, const u64* y, int n, u64 c, u64 d) { return Add2X86(r, x, y, n, c, d); }
};
#else
using AdxKernel = PortableKernel;
#endif

// d[0..l) := |x[0..l) - y[0..h)| (h <= l); returns ~0 when x < y, else 0. Without a branch on
// the values: the difference is negated under a mask.
template <class K>
u64 AbsDiff(u64* d, const u64* x, int l, const u64* y, int h) {
  if (h == l) {  // x - y tells the order; then the larger less the smaller, chosen by a mask
    const u64 neg = 0 - K::Sub(d, x, y, l);
    const uintptr_t swap = (reinterpret_cast<uintptr_t>(x) ^ reinterpret_cast<uintptr_t>(y)) & neg;
    K::Sub(d, reinterpret_cast<const u64*>(reinterpret_cast<uintptr_t>(x) ^ swap),
           reinterpret_cast<const u64*>(reinterpret_cast<uintptr_t>(y) ^ swap), l);
    return neg;
  }
  u64 borrow = K::Sub(d, x, y, h);
  for (int i = h; i < l; ++i) {  // the borrow through x's top limbs
    const u64 v = x[i] - borrow;
    borrow = borrow & (x[i] == 0);  // borrowing from a non-zero limb ends the borrow
    d[i] = v;
  }
  const u64 neg = 0 - borrow;  // x < y
  XorIncPortable(d, d, l, neg, neg & 1);
  return neg;
}

// Scratch limbs the Karatsuba product of n limbs needs (its own and its halves'); evaluated only
// at compile time, where clang would call the function unneeded.
[[maybe_unused]] constexpr int KaratsubaScratch(int n) {
  return n < 4 ? 0 : 4 * ((n + 1) / 2) + 2 + KaratsubaScratch((n + 1) / 2);
}
constexpr int kMaxLimbs = 512;  // 32768 bits

// Sizes from which a half-size split pays, measured on BMI2/ADX (Zen 3): a product of 32 limbs
// takes 0.93 of the base case's time by Karatsuba, of 28 limbs the same. The base case of a
// square does half the products, so its split pays only from 64 limbs. The portable rows are
// slower, so their crossovers are no higher.
constexpr int kKaratsubaMul = 32;
constexpr int kKaratsubaSqr = 64;

// r[0..2n) := a * b, or a * a when Square (b is then a). Karatsuba: with X = 2^(64l) and
// a = a0 + a1 X, b = b0 + b1 X, a b = z0 + (z0 + z2 - (a0 - a1)(b0 - b1)) X + z2 X^2 for
// z0 = a0 b0 and z2 = a1 b1. The middle product is taken of |a0 - a1| and |b0 - b1| and added
// or subtracted by their signs' mask, so nothing branches on the values.
template <class K, bool Square>
void Karatsuba(u64* r, const u64* a, const u64* b, int n, u64* scratch) {
  if (n < (Square ? kKaratsubaSqr : kKaratsubaMul)) {
    if constexpr (Square)
      K::BaseSqr(r, a, n);
    else
      K::BaseMul(r, a, n, b, n);
    return;
  }
  const int l = (n + 1) / 2, h = n - l;  // h <= l
  u64* da = scratch;                     // l limbs, then with db the sum z0 + z2 (2l limbs + 2 spare)
  u64* db = scratch + l;                 // l limbs
  u64* z1 = scratch + 2 * l;             // 2l limbs
  u64* next = scratch + 4 * l + 2;
  const u64 sa = AbsDiff<K>(da, a, l, a + l, h);
  u64 subtract;  // ~0 when (a0 - a1)(b0 - b1) >= 0, whose product is then subtracted
  if constexpr (Square) {
    Karatsuba<K, true>(z1, da, da, l, next);
    subtract = ~u64{0};
    (void)sa;
  } else {
    const u64 sb = AbsDiff<K>(db, b, l, b + l, h);
    Karatsuba<K, false>(z1, da, db, l, next);
    subtract = ~(sa ^ sb);
  }
  Karatsuba<K, Square>(r, a, b, l, next);                  // z0 at r[0..2l)
  Karatsuba<K, Square>(r + 2 * l, a + l, b + l, h, next);  // z2 at r[2l..2n)
  if (h == l) {
    // r holds z0L z0H z2L z2H, l limbs each, and takes (z0 + z2 -/+ z1) X. With H = z0H + z2L
    // (carry cH), the limbs [l, 2l) become H + z0L, the limbs [2l, 3l) H + z2H + cH plus the
    // carry from below, and [3l, 4l) takes cH and that sum's carry; then -/+ z1 over [l, 3l),
    // whose carry (less the 2^(128l) of the two's complement) goes to [3l, 4l) as well.
    u64 *r1 = r + l, *r2 = r + 2 * l, *r3 = r + 3 * l;
    const u64 cH = K::Add(r2, r1, r2, l);
    const u64 c1 = K::Add(r1, r2, r, l);
    const u64 c2 = K::Add2(r2, r2, r3, l, c1, cH);
    XorInPlace(z1, 2 * l, subtract);
    const u64 c3 = K::Add(r1, r1, z1, 2 * l, subtract & 1);
    AddSigned(r3, l, cH + c2 + c3 - (subtract & 1));
    return;
  }
  // mid = z0 + z2 -/+ z1 (below 2^(128l+1): its top word ends 0 or 1, though the partial sums
  // wrap it); then r[l..2n) += mid.
  u64* mid = scratch;
  u64 top = K::Add(mid, r, r + 2 * l, 2 * h);
  if (h < l) top = XorIncPortable(mid + 2 * h, r + 2 * h, 2 * (l - h), 0, top);
  // mid + (z1 ^ subtract) + (subtract & 1) is mid -/+ z1 modulo 2^(128l); the top word takes
  // the carry, less the 2^(128l) that the two's complement added.
  XorInPlace(z1, 2 * l, subtract);
  top += K::Add(mid, mid, z1, 2 * l, subtract & 1);
  top -= subtract & 1;
  const u64 c = K::Add(r + l, r + l, mid, 2 * l);
  AddWord(r + 3 * l, 2 * n - 3 * l, top + c);
}

template <class K>
void MulBalanced(u64* r, const u64* a, const u64* b, int n) {
  if (n < kKaratsubaMul) return K::BaseMul(r, a, n, b, n);
  u64 scratch[KaratsubaScratch(kMaxLimbs)];
  Karatsuba<K, false>(r, a, b, n, scratch);
}

// r[0..an+bn) := a * b, an >= bn: pieces of a of bn limbs, each a balanced product.
template <class K>
void MulLong(u64* r, const u64* a, int an, const u64* b, int bn) {
  if (bn < kKaratsubaMul) return K::BaseMul(r, a, an, b, bn);
  if (an == bn) return MulBalanced<K>(r, a, b, bn);
  MulBalanced<K>(r, a, b, bn);  // r[0..2bn)
  u64 piece[2 * kMaxLimbs];
  for (int k = bn; k < an; k += bn) {
    const int p = an - k < bn ? an - k : bn;
    if (p == bn)
      MulBalanced<K>(piece, a + k, b, bn);
    else
      MulLong<K>(piece, b, bn, a + k, p);
    // r[k..k+bn) holds the previous piece's top; r[k+bn..) is not written yet.
    const u64 c = K::Add(r + k, r + k, piece, bn);
    XorIncPortable(r + k + bn, piece + bn, p, 0, c);  // no carry out: the product fits
  }
}

template <class K>
void SqrAny(u64* r, const u64* a, int n) {
  if (n < kKaratsubaSqr) return K::BaseSqr(r, a, n);
  u64 scratch[KaratsubaScratch(kMaxLimbs)];
  Karatsuba<K, true>(r, a, a, n, scratch);
}

}  // namespace

void Mul(u64* r, const u64* a, int an, const u64* b, int bn) {
  if (an < bn) {
    std::swap(a, b);
    std::swap(an, bn);
  }
  if (ActiveKernel() == Kernel::Adx) return MulLong<AdxKernel>(r, a, an, b, bn);
  MulLong<PortableKernel>(r, a, an, b, bn);
}

bool MulReadsInAssembly(int an, int bn) {
  // The eight-row base case at 8, 16 and 24 limbs, and Karatsuba's even splits down to it, read
  // a and b only in assembly (the products and the half differences' subtractions).
  return ActiveKernel() == Kernel::Adx && an == bn && (an == 8 || an == 16 || an == 24 || an == 32 || an == 48);
}

void Sqr(u64* r, const u64* a, int n) {
  if (ActiveKernel() == Kernel::Adx) return SqrAny<AdxKernel>(r, a, n);
  SqrAny<PortableKernel>(r, a, n);
}

}  // namespace qz::mp
