#include "digest/QZDigestSHA2.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/QZOID.h"
#include "core/internal/CpuFeatures.h"
#include "digest/internal/DigestUnits.h"
#include "digest/internal/QZDigestEngines.h"
#include "digest/internal/QZMerkleDamgard.h"
#include "digest/internal/SHA2Round.h"
#include "digest/internal/SHA512Blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QZ_SHA256_X86 1
#endif
// The AVX2 path's rounds are x86-64 assembly (they need its sixteen general registers).
#if defined(__x86_64__)
#define QZ_SHA256_AVX2 1
#endif

namespace qz {

namespace {

using std::rotr;

// ---- Constants (FIPS 180-4, 4.2.2, 4.2.3, 5.3) ------------------------------------------------

alignas(64) constexpr uint32_t K256[64] = {
    // clang-format off
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    // clang-format on
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The functions of FIPS 180-4, 4.1.2. The big sigmas are written as
// nested rotations (one copy of the word instead of three), which is fewer instructions on
// processors whose rotate overwrites its operand.
template <class W>
struct Sigmas;
template <>
struct Sigmas<uint32_t> {
  static uint32_t S0(uint32_t x) { return rotr(rotr(rotr(x, 9) ^ x, 11) ^ x, 2); }
  static uint32_t S1(uint32_t x) { return rotr(rotr(rotr(x, 14) ^ x, 5) ^ x, 6); }
  static uint32_t s0(uint32_t x) { return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3); }
  static uint32_t s1(uint32_t x) { return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10); }
};

// ---- Portable compression (FIPS 180-4, 6.2.2) ------------------------------------------------

// The schedule is a ring of sixteen words, extended in place from step 16 on.
template <class W, int J>
inline __attribute__((always_inline)) void Step(W (&v)[8], W (&w)[16], const W* k) {
  using S = Sigmas<W>;
  if constexpr (J >= 16) {
    w[J & 15] += S::s1(w[(J - 2) & 15]) + w[(J - 7) & 15] + S::s0(w[(J - 15) & 15]);
  }
  sha2::Round<W, J, S>(v, k[J] + w[J & 15]);
}

template <class W, size_t... J>
inline __attribute__((always_inline)) void Steps(W (&v)[8], W (&w)[16], const W* k, std::index_sequence<J...>) {
  (Step<W, J>(v, w, k), ...);
}

template <class W, size_t Rounds>
inline void CompressWords(W* state, const uint8_t* p, size_t count, const W* k) {
  W v[8];
  for (int i = 0; i < 8; ++i) v[i] = state[i];
  for (; count != 0; --count, p += 16 * sizeof(W)) {
    W w[16];
    for (int i = 0; i < 16; ++i) {
      if constexpr (sizeof(W) == 8)
        w[i] = md::Load64<md::ByteOrder::Big>(p + 8 * i);
      else
        w[i] = md::Load32<md::ByteOrder::Big>(p + 4 * i);
    }
    W saved[8];
    for (int i = 0; i < 8; ++i) saved[i] = v[i];
    Steps<W>(v, w, k, std::make_index_sequence<Rounds>());
    for (int i = 0; i < 8; ++i) v[i] += saved[i];
  }
  for (int i = 0; i < 8; ++i) state[i] = v[i];
}

void Compress256Portable(uint32_t* state, const uint8_t* p, size_t count) {
  CompressWords<uint32_t, 64>(state, p, count, K256);
}

#ifdef QZ_SHA256_AVX2

#define QZ_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2")))

// ---- SHA-256 with an AVX2 message schedule ---------------------------------------------------

// Two blocks at a time: the message schedule of both in ymm registers (each 128-bit lane holds
// four consecutive words of one block), woven into the first block's rounds, and W + K of both
// stored on the stack, from where the second block's rounds read theirs. The rounds are x86-64
// assembly in loops of sixteen: in the compiler's order of the round's instructions the integer
// units idle more, and the two blocks unrolled do not fit the processor's decoded-instruction
// cache, which a loop does. Each round is FIPS 180-4, 6.2.2 step 3, rearranged:
// - h accumulates K[J] + W[J], Ch(e,f,g) as (e & f) + (~e & g) (the halves share no bit, so
//   adding them is their XOR), Sigma1(e) from three copying rotates, then d += h;
// - Maj(a,b,c) is b ^ ((a ^ b) & (b ^ c)), and this round's a ^ b is the next one's b ^ c;
// - Sigma0(a) is added to the new a at the start of the next round, off this round's chain.
// Besides the state, a round carries the deferred Sigma0, b ^ c (a ^ b goes to the other of a
// pair of registers, and the two swap roles each round) and a copy of f (it leaves as a copy of
// e, the next round's f). The state words are renamed one place per round instead of being
// moved, so sixteen rounds end with every word back in its register.
// The registers: a..h in eax, ebx, ecx, edx, r8d..r11d (the round's instructions are shorter
// with the legacy registers, and decoding counts), the deferred Sigma0 in r12d, b ^ c and a ^ b
// in r13d and r15d, the copy of f in r14d and a temporary in esi.
#define QZ_D(r) QZ_D_##r
#define QZ_Q(r) QZ_Q_##r
#define QZ_D_rax "%%eax"
#define QZ_Q_rax "%%rax"
#define QZ_D_rbx "%%ebx"
#define QZ_Q_rbx "%%rbx"
#define QZ_D_rcx "%%ecx"
#define QZ_Q_rcx "%%rcx"
#define QZ_D_rdx "%%edx"
#define QZ_Q_rdx "%%rdx"
#define QZ_D_r8 "%%r8d"
#define QZ_D_r9 "%%r9d"
#define QZ_D_r10 "%%r10d"
#define QZ_D_r11 "%%r11d"
#define QZ_D_r13 "%%r13d"
#define QZ_D_r15 "%%r15d"
#define QZ_Q_r8 "%%r8"
#define QZ_Q_r9 "%%r9"
#define QZ_Q_r10 "%%r10"
#define QZ_Q_r11 "%%r11"
#define QZ_Q_r13 "%%r13"
#define QZ_Q_r15 "%%r15"
#define QZ_SHA256_ROUND(a, b, d, e, g, h, WK, ab, bc) \
  "addl " WK ", " QZ_D(h) "\n\t"                         \
  "andl " QZ_D(e) ", %%r14d\n\t"                          \
  "rorxl $25, " QZ_D(e) ", %%esi\n\t"                    \
  "rorxl $11, " QZ_D(e) ", " QZ_D(ab) "\n\t"             \
  "leal (" QZ_Q(a) ",%%r12), " QZ_D(a) "\n\t"            \
  "leal (" QZ_Q(h) ",%%r14), " QZ_D(h) "\n\t"            \
  "andnl " QZ_D(g) ", " QZ_D(e) ", %%r14d\n\t"            \
  "xorl " QZ_D(ab) ", %%esi\n\t"                         \
  "rorxl $6, " QZ_D(e) ", %%r12d\n\t"                     \
  "leal (" QZ_Q(h) ",%%r14), " QZ_D(h) "\n\t"            \
  "xorl %%r12d, %%esi\n\t"                                \
  "movl " QZ_D(a) ", " QZ_D(ab) "\n\t"                   \
  "rorxl $22, " QZ_D(a) ", %%r14d\n\t"                    \
  "leal (" QZ_Q(h) ",%%rsi), " QZ_D(h) "\n\t"            \
  "xorl " QZ_D(b) ", " QZ_D(ab) "\n\t"                   \
  "rorxl $13, " QZ_D(a) ", %%r12d\n\t"                    \
  "rorxl $2, " QZ_D(a) ", %%esi\n\t"                     \
  "leal (" QZ_Q(d) "," QZ_Q(h) "), " QZ_D(d) "\n\t"      \
  "andl " QZ_D(ab) ", " QZ_D(bc) "\n\t"                  \
  "xorl %%r14d, %%r12d\n\t"                                \
  "xorl " QZ_D(b) ", " QZ_D(bc) "\n\t"                   \
  "xorl %%esi, %%r12d\n\t"                                \
  "leal (" QZ_Q(h) "," QZ_Q(bc) "), " QZ_D(h) "\n\t"     \
  "movl " QZ_D(e) ", %%r14d\n\t"

#define QZ_SHA256_WK(off) #off "(%[wp])"
#define QZ_SHA256_APPLY(m, args) m args

// The registers of rounds 0..7 of every eight: a, b, d, e, g, h, W + K, a ^ b, b ^ c.
#define QZ_SHA256_N0(w) (rax, rbx, rdx, r8, r10, r11, w, r15, r13)
#define QZ_SHA256_N1(w) (r11, rax, rcx, rdx, r9, r10, w, r13, r15)
#define QZ_SHA256_N2(w) (r10, r11, rbx, rcx, r8, r9, w, r15, r13)
#define QZ_SHA256_N3(w) (r9, r10, rax, rbx, rdx, r8, w, r13, r15)
#define QZ_SHA256_N4(w) (r8, r9, r11, rax, rcx, rdx, w, r15, r13)
#define QZ_SHA256_N5(w) (rdx, r8, r10, r11, rbx, rcx, w, r13, r15)
#define QZ_SHA256_N6(w) (rcx, rdx, r9, r10, rax, rbx, w, r15, r13)
#define QZ_SHA256_N7(w) (rbx, rcx, r8, r9, r11, rax, w, r13, r15)

// A group of four rounds: the first (N0..N3) or second (N4..N7) half of eight, W + K `o0`..`o3`
// bytes from wp, each round followed by the code P0..P3 (a part of the schedule, or nothing).
#define QZ_SHA256_GROUP_LO(o0, o1, o2, o3, P0, P1, P2, P3)                                \
  QZ_SHA256_APPLY(QZ_SHA256_ROUND, QZ_SHA256_N0(QZ_SHA256_WK(o0)))                        \
  P0 QZ_SHA256_APPLY(QZ_SHA256_ROUND, QZ_SHA256_N1(QZ_SHA256_WK(o1))) P1 QZ_SHA256_APPLY( \
      QZ_SHA256_ROUND, QZ_SHA256_N2(QZ_SHA256_WK(o2))) P2                                 \
  QZ_SHA256_APPLY(QZ_SHA256_ROUND, QZ_SHA256_N3(QZ_SHA256_WK(o3))) P3
#define QZ_SHA256_GROUP_HI(o0, o1, o2, o3, P0, P1, P2, P3)                                \
  QZ_SHA256_APPLY(QZ_SHA256_ROUND, QZ_SHA256_N4(QZ_SHA256_WK(o0)))                        \
  P0 QZ_SHA256_APPLY(QZ_SHA256_ROUND, QZ_SHA256_N5(QZ_SHA256_WK(o1))) P1 QZ_SHA256_APPLY( \
      QZ_SHA256_ROUND, QZ_SHA256_N6(QZ_SHA256_WK(o2))) P2                                 \
  QZ_SHA256_APPLY(QZ_SHA256_ROUND, QZ_SHA256_N7(QZ_SHA256_WK(o3))) P3

// The schedule of one group of both blocks (FIPS 180-4, 6.2.2 step 1) in four parts, for the
// ring slot x4 = X[G - 4] (replaced by X[G]), x3 = X[G - 3], x2 = X[G - 2], x1 = X[G - 1]. Each
// 128-bit lane holds four consecutive words of one block. The small sigma1 of two words at a
// time: each word doubled into a 64-bit lane, where shifts right by 17 and 19 leave its
// rotations in the low half; a byte shuffle puts the two results in place and zeroes the rest.
// The last part adds K (`kOff` bytes from wp) and stores W + K `st` bytes from wp.
#define QZ_SHA256_SCHED0(x4, x3, x2, x1) \
  "vpalignr $4, %[" #x4 "], %[" #x3      \
  "], %%ymm12\n\t"                       \
  "vpalignr $4, %[" #x2 "], %[" #x1      \
  "], %%ymm13\n\t"                       \
  "vpsrld $7, %%ymm12, %%ymm14\n\t"      \
  "vpaddd %%ymm13, %[" #x4 "], %[" #x4   \
  "]\n\t"                                \
  "vpslld $25, %%ymm12, %%ymm13\n\t"     \
  "vpsrld $18, %%ymm12, %%ymm15\n\t"     \
  "vpxor %%ymm13, %%ymm14, %%ymm14\n\t"  \
  "vpslld $14, %%ymm12, %%ymm13\n\t"
#define QZ_SHA256_SCHED1(x4, x3, x2, x1) \
  "vpxor %%ymm15, %%ymm14, %%ymm14\n\t"  \
  "vpsrld $3, %%ymm12, %%ymm15\n\t"      \
  "vpxor %%ymm13, %%ymm14, %%ymm14\n\t"  \
  "vpshufd $0xfa, %[" #x1                \
  "], %%ymm12\n\t"                       \
  "vpxor %%ymm15, %%ymm14, %%ymm14\n\t"  \
  "vpsrld $10, %%ymm12, %%ymm13\n\t"     \
  "vpaddd %%ymm14, %[" #x4 "], %[" #x4   \
  "]\n\t"                                \
  "vpsrlq $17, %%ymm12, %%ymm14\n\t"
#define QZ_SHA256_SCHED2(x4, x3, x2, x1) \
  "vpsrlq $19, %%ymm12, %%ymm12\n\t"     \
  "vpxor %%ymm14, %%ymm13, %%ymm13\n\t"  \
  "vpxor %%ymm12, %%ymm13, %%ymm13\n\t"  \
  "vpshufb %[lo], %%ymm13, %%ymm13\n\t"  \
  "vpaddd %%ymm13, %[" #x4 "], %[" #x4   \
  "]\n\t"                                \
  "vpshufd $0x50, %[" #x4                \
  "], %%ymm12\n\t"                       \
  "vpsrld $10, %%ymm12, %%ymm13\n\t"     \
  "vpsrlq $17, %%ymm12, %%ymm14\n\t"
#define QZ_SHA256_SCHED3(x4, kOff, st)  \
  "vpsrlq $19, %%ymm12, %%ymm12\n\t"    \
  "vpxor %%ymm14, %%ymm13, %%ymm13\n\t" \
  "vpxor %%ymm12, %%ymm13, %%ymm13\n\t" \
  "vpshufb %[hi], %%ymm13, %%ymm13\n\t" \
  "vpaddd %%ymm13, %[" #x4 "], %[" #x4  \
  "]\n\t"                               \
  "vpaddd " #kOff "(%[wp]), %[" #x4     \
  "], %%ymm12\n\t"                      \
  "vmovdqu %%ymm12, " #st "(%[wp])\n\t"

#define QZ_SHA256_SCHEDULED_GROUP_LO(o0, o1, o2, o3, x4, x3, x2, x1, kOff, st)                           \
  QZ_SHA256_GROUP_LO(o0, o1, o2, o3, QZ_SHA256_SCHED0(x4, x3, x2, x1), QZ_SHA256_SCHED1(x4, x3, x2, x1), \
                     QZ_SHA256_SCHED2(x4, x3, x2, x1), QZ_SHA256_SCHED3(x4, kOff, st))
#define QZ_SHA256_SCHEDULED_GROUP_HI(o0, o1, o2, o3, x4, x3, x2, x1, kOff, st)                           \
  QZ_SHA256_GROUP_HI(o0, o1, o2, o3, QZ_SHA256_SCHED0(x4, x3, x2, x1), QZ_SHA256_SCHED1(x4, x3, x2, x1), \
                     QZ_SHA256_SCHED2(x4, x3, x2, x1), QZ_SHA256_SCHED3(x4, kOff, st))

// K duplicated into both 128-bit lanes, four words at a time: the key words of group G of both
// blocks at 32 G bytes.
struct K256Pairs {
  alignas(32) uint32_t k[16][8];
};
constexpr K256Pairs MakeK256Pairs() {
  K256Pairs t{};
  for (int g = 0; g < 16; ++g)
    for (int i = 0; i < 4; ++i) t.k[g][i] = t.k[g][4 + i] = K256[4 * g + i];
  return t;
}
alignas(32) constexpr K256Pairs kK256Pairs = MakeK256Pairs();

// Everything the assembly reads and writes, at fixed offsets from one pointer register (the
// rounds use all the others): W + K of both blocks (group G at 32 G bytes, the first block in the
// low 16 bytes), K in the same layout, and the state.
struct alignas(32) Frame256 {
  uint32_t wk[16][8];  // at 0
  uint32_t k[16][8];   // at 512
  uint32_t v[8];       // at 1024
};
static_assert(offsetof(Frame256, k) == 512 && offsetof(Frame256, v) == 1024);

// The state comes in from the frame's v, `v` bytes from wp, with the carried words for round 0:
// no deferred Sigma0, b ^ c, and f.
#define QZ_SHA256_LOAD(v)                                                    \
  "movl " #v "+0(%[wp]), %%eax\n\tmovl " #v "+4(%[wp]), %%ebx\n\tmovl " #v   \
  "+8(%[wp]), %%ecx\n\t"                                                     \
  "movl " #v "+12(%[wp]), %%edx\n\tmovl " #v "+16(%[wp]), %%r8d\n\tmovl " #v \
  "+20(%[wp]), %%r9d\n\t"                                                    \
  "movl " #v "+24(%[wp]), %%r10d\n\tmovl " #v "+28(%[wp]), %%r11d\n\t" QZ_SHA256_CARRY
#define QZ_SHA256_CARRY "xorl %%r12d, %%r12d\n\tmovl %%ebx, %%r13d\n\txorl %%ecx, %%r13d\n\tmovl %%r9d, %%r14d\n\t"
// After round 63 (the words back in their registers): the deferred Sigma0 into a, then the
// block's input state (still in v, `v` bytes from wp) added in, and the sum stored as the next.
#define QZ_SHA256_FEED(v)                                                           \
  "addl %%r12d, %%eax\n\t"                                                          \
  "addl " #v "+0(%[wp]), %%eax\n\taddl " #v "+4(%[wp]), %%ebx\n\taddl " #v          \
  "+8(%[wp]), %%ecx\n\t"                                                            \
  "addl " #v "+12(%[wp]), %%edx\n\taddl " #v "+16(%[wp]), %%r8d\n\taddl " #v        \
  "+20(%[wp]), %%r9d\n\t"                                                           \
  "addl " #v "+24(%[wp]), %%r10d\n\taddl " #v                                       \
  "+28(%[wp]), %%r11d\n\t"                                                          \
  "movl %%eax, " #v "+0(%[wp])\n\tmovl %%ebx, " #v "+4(%[wp])\n\tmovl %%ecx, " #v   \
  "+8(%[wp])\n\t"                                                                   \
  "movl %%edx, " #v "+12(%[wp])\n\tmovl %%r8d, " #v "+16(%[wp])\n\tmovl %%r9d, " #v \
  "+20(%[wp])\n\t"                                                                  \
  "movl %%r10d, " #v "+24(%[wp])\n\tmovl %%r11d, " #v "+28(%[wp])\n\t"
// The loop count lives in xmm11: the rounds leave no general register free.
#define QZ_SHA256_LOOP_START(n) "movl $" #n ", %%esi\n\tvmovd %%esi, %%xmm11\n\t.p2align 5\n\t1:\n\t"
#define QZ_SHA256_LOOP_END                                                              \
  "subq $-128, %[wp]\n\tvmovd %%xmm11, %%esi\n\tdecl %%esi\n\tvmovd %%esi, %%xmm11\n\t" \
  "jnz 1b\n\t"
// The first block's 64 rounds (lane 0 of wk) with the schedule of groups 4..15 of both blocks
// woven into rounds 0..47, each group four groups ahead of the rounds: three passes of sixteen
// rounds, each scheduling the next four groups (K at 512 + 128 + 32 g from wp, stored at
// 128 + 32 g), then sixteen more. wp ends 384 bytes on.
#define QZ_SHA256_FIRST_BLOCK                                               \
  QZ_SHA256_LOOP_START(3)                                                   \
  QZ_SHA256_SCHEDULED_GROUP_LO(0, 4, 8, 12, x0, x1, x2, x3, 640, 128)       \
  QZ_SHA256_SCHEDULED_GROUP_HI(32, 36, 40, 44, x1, x2, x3, x0, 672, 160)    \
  QZ_SHA256_SCHEDULED_GROUP_LO(64, 68, 72, 76, x2, x3, x0, x1, 704, 192)    \
  QZ_SHA256_SCHEDULED_GROUP_HI(96, 100, 104, 108, x3, x0, x1, x2, 736, 224) \
  QZ_SHA256_LOOP_END                                                        \
  QZ_SHA256_GROUP_LO(0, 4, 8, 12, , , , )                                   \
  QZ_SHA256_GROUP_HI(32, 36, 40, 44, , , , )                                \
  QZ_SHA256_GROUP_LO(64, 68, 72, 76, , , , ) QZ_SHA256_GROUP_HI(96, 100, 104, 108, , , , )
// The second block's 64 rounds, from lane 1 of wk; wp ends 512 bytes on.
#define QZ_SHA256_SECOND_BLOCK               \
  QZ_SHA256_LOOP_START(4)                    \
  QZ_SHA256_GROUP_LO(16, 20, 24, 28, , , , ) \
  QZ_SHA256_GROUP_HI(48, 52, 56, 60, , , , ) \
  QZ_SHA256_GROUP_LO(80, 84, 88, 92, , , , ) QZ_SHA256_GROUP_HI(112, 116, 120, 124, , , , ) QZ_SHA256_LOOP_END
// The frame is reached through wp alone, so "memory" stands for it (a memory operand for it would
// need one more register, which builds with sanitizers or frame pointers do not have), and the
// statements are volatile: their register outputs are not used, and the compiler could otherwise
// drop them.
#define QZ_SHA256_CLOBBERS                                                                                            \
  "rax", "rbx", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "xmm11", "xmm12", "xmm13", \
      "xmm14", "xmm15", "cc", "memory"

// One or two blocks from the frame's state to the next, the frame holding groups 0..3 of W + K
// and x their W (of both blocks; for one block, the same block twice).
QZ_AVX2_TARGET inline __attribute__((always_inline)) void BlocksAsm(Frame256& f, __m256i (&x)[4], bool two) {
  const __m256i lo = _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10,
                                      11, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i hi = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1,
                                      -1, -1, 0, 1, 2, 3, 8, 9, 10, 11);
  Frame256* wp = &f;
  if (two) {
    asm volatile(QZ_SHA256_LOAD(1024) QZ_SHA256_FIRST_BLOCK QZ_SHA256_FEED(640) QZ_SHA256_CARRY
                 "addq $-384, %[wp]\n\t" QZ_SHA256_SECOND_BLOCK QZ_SHA256_FEED(512)
                 : [wp] "+r"(wp), [x0] "+x"(x[0]), [x1] "+x"(x[1]), [x2] "+x"(x[2]), [x3] "+x"(x[3])
                 : [lo] "x"(lo), [hi] "x"(hi)
                 : QZ_SHA256_CLOBBERS);
  } else {
    asm volatile(QZ_SHA256_LOAD(1024) QZ_SHA256_FIRST_BLOCK QZ_SHA256_FEED(640)
                 : [wp] "+r"(wp), [x0] "+x"(x[0]), [x1] "+x"(x[1]), [x2] "+x"(x[2]), [x3] "+x"(x[3])
                 : [lo] "x"(lo), [hi] "x"(hi)
                 : QZ_SHA256_CLOBBERS);
  }
}

QZ_AVX2_TARGET void Compress256Avx2(uint32_t* state, const uint8_t* p, size_t count) {
  const __m256i bswap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                         11, 10, 9, 8, 15, 14, 13, 12);
  Frame256 f;
  // K of groups 4..15, for the assembly, in vector moves (a copy call starts slowly for 384
  // bytes); the empty assembly keeps the compiler from turning the loop back into such a call.
#pragma GCC unroll 12
  for (int g = 4; g < 16; ++g) {
    __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(kK256Pairs.k[g]));
    asm("" : "+x"(k));
    _mm256_store_si256(reinterpret_cast<__m256i*>(f.k[g]), k);
  }
  std::memcpy(f.v, state, sizeof f.v);
  while (count != 0) {
    // An odd last block is scheduled in both lanes and run once.
    const bool two = count >= 2;
    const uint8_t* second = two ? p + 64 : p;
    // The next pair, fetched while this one runs: its loads come first in the next pair and the
    // rounds wait for them at once (a prefetch past the end of the input is harmless).
    _mm_prefetch(reinterpret_cast<const char*>(p + 128), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p + 192), _MM_HINT_T0);
    __m256i x[4];
    for (int g = 0; g < 4; ++g) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 16 * g));
      x[g] = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), bswap);
      const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i*>(kK256Pairs.k[g]));
      _mm256_store_si256(reinterpret_cast<__m256i*>(f.wk[g]), _mm256_add_epi32(x[g], k));
    }
    BlocksAsm(f, x, two);
    const size_t done = two ? 2 : 1;
    count -= done;
    p += 64 * done;
  }
  std::memcpy(state, f.v, sizeof f.v);
}

#endif  // QZ_SHA256_AVX2

// ---- SHA extensions ---------------------------------------------------------------------------

#ifdef QZ_SHA256_X86

#define QZ_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds per group G (0..15) in two sha256rnds2, the schedule four words at a time: group n
// is msg1(W[n-4], W[n-3]) plus W[n-7..n-4] (an alignr of groups n-1 and n-2), finished by msg2
// with group n-1. Group n lives in slot n % 4.
template <int G>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA256NIGroup(__m128i& abef, __m128i& cdgh, __m128i (&m)[4]) {
  __m128i msg = _mm_add_epi32(m[G & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(K256 + 4 * G)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
  if constexpr (G >= 3 && G <= 14) {
    __m128i& next = m[(G + 1) & 3];
    next = _mm_add_epi32(next, _mm_alignr_epi8(m[G & 3], m[(G + 3) & 3], 4));
    next = _mm_sha256msg2_epu32(next, m[G & 3]);
  }
  msg = _mm_shuffle_epi32(msg, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
  if constexpr (G >= 1 && G <= 12) m[(G + 3) & 3] = _mm_sha256msg1_epu32(m[(G + 3) & 3], m[G & 3]);
}

template <size_t... G>
QZ_SHA_TARGET inline __attribute__((always_inline)) void SHA256NIGroups(__m128i& abef, __m128i& cdgh, __m128i (&m)[4],
                                                                        std::index_sequence<G...>) {
  (SHA256NIGroup<G>(abef, cdgh, m), ...);
}

QZ_SHA_TARGET void Compress256SHANI(uint32_t* state, const uint8_t* p, size_t count) {
  const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  // The instructions keep the state as the pairs ABEF and CDGH.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count != 0; --count, p += 64) {
    const __m128i abefSave = abef, cdghSave = cdgh;
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    __m128i m[4] = {_mm_shuffle_epi8(_mm_loadu_si128(in), bswap), _mm_shuffle_epi8(_mm_loadu_si128(in + 1), bswap),
                    _mm_shuffle_epi8(_mm_loadu_si128(in + 2), bswap), _mm_shuffle_epi8(_mm_loadu_si128(in + 3), bswap)};
    SHA256NIGroups(abef, cdgh, m, std::make_index_sequence<16>());
    abef = _mm_add_epi32(abef, abefSave);
    cdgh = _mm_add_epi32(cdgh, cdghSave);
  }
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif  // QZ_SHA256_X86

constexpr uint32_t kSHANI = cpu::kSHA | cpu::kSSSE3 | cpu::kSSE41;
// The AVX2 path's rounds use BMI2's rorx and BMI1's andn.
constexpr uint32_t kAvx2Bmi2 = cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2;

// The path is chosen at each call, so a feature masked by tests or benchmarks takes effect at once.
void Compress256(uint32_t* state, const uint8_t* blocks, size_t count) {
#ifdef QZ_SHA256_X86
  if (cpu::Has(kSHANI)) return Compress256SHANI(state, blocks, count);
#endif
#ifdef QZ_SHA256_AVX2
  if (cpu::Has(kAvx2Bmi2)) return Compress256Avx2(state, blocks, count);
#endif
  Compress256Portable(state, blocks, count);
}

struct SHA256Family {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Big;
  static constexpr size_t kStateWords = 8;
  // The AVX2 path schedules two blocks at once: a short message goes as one call with its padding.
  static constexpr size_t kJoinBytes = 2 * md::kBlockBytes;
  static void Compress(uint32_t* state, const uint8_t* blocks, size_t count) { Compress256(state, blocks, count); }
};

struct SHA224Hash : SHA256Family {
  static constexpr size_t kDigestWords = 7;
  static constexpr std::array<uint32_t, 8> kInit = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                                    0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
};

struct SHA256Hash : SHA256Family {
  static constexpr size_t kDigestWords = 8;
  static constexpr std::array<uint32_t, 8> kInit = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

struct SHA512Family {
  static constexpr md::ByteOrder kOrder = md::ByteOrder::Big;
  using Word = uint64_t;
  static constexpr size_t kStateWords = 8;
  static void Compress(uint64_t* state, const uint8_t* blocks, size_t count) {
    md::CompressSHA512(state, blocks, count);
  }
};

struct SHA384Hash : SHA512Family {
  static constexpr size_t kDigestWords = 6;
  static constexpr std::array<uint64_t, 8> kInit = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17,
                                                    0x152fecd8f70e5939, 0x67332667ffc00b31, 0x8eb44a8768581511,
                                                    0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
};

struct SHA512Hash : SHA512Family {
  static constexpr size_t kDigestWords = 8;
  static constexpr std::array<uint64_t, 8> kInit = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                                    0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                                    0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
};

constexpr md::Engine kSHA224Engine = md::MakeEngine<SHA224Hash>();
constexpr md::Engine kSHA256Engine = md::MakeEngine<SHA256Hash>();
constexpr md::Engine kSHA384Engine = md::MakeEngine<SHA384Hash>();
constexpr md::Engine kSHA512Engine = md::MakeEngine<SHA512Hash>();

}  // namespace

namespace md {
const Engine& SHA224Engine() { return kSHA224Engine; }
const Engine& SHA256Engine() { return kSHA256Engine; }
const Engine& SHA384Engine() { return kSHA384Engine; }
const Engine& SHA512Engine() { return kSHA512Engine; }
}  // namespace md

std::unique_ptr<TDigestContext> NewSHA224Context() { return std::make_unique<md::Context<SHA224Hash>>(); }
std::unique_ptr<TDigestContext> NewSHA256Context() { return std::make_unique<md::Context<SHA256Hash>>(); }
std::unique_ptr<TDigestContext> NewSHA384Context() { return std::make_unique<md::Context<SHA384Hash>>(); }
std::unique_ptr<TDigestContext> NewSHA512Context() { return std::make_unique<md::Context<SHA512Hash>>(); }

std::array<uint8_t, 28> ExtractDigestSHA224(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA224Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::array<uint8_t, 32> ExtractDigestSHA256(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA256Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::array<uint8_t, 48> ExtractDigestSHA384(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA384Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

std::array<uint8_t, 64> ExtractDigestSHA512(const void* Data, uint32_t DataSize) {
  return md::Digest<SHA512Hash>(DataSize == 0 ? nullptr : Data, DataSize);
}

bool SHA256HardwareAvailable() {
#ifdef QZ_SHA256_X86
  return (cpu::Detected() & kSHANI) == kSHANI;
#else
  return false;
#endif
}

void SHA256UseHardware(bool use) { cpu::SetMask(use ? cpu::Mask() & ~kSHANI : cpu::Mask() | cpu::kSHA); }

bool SHA256UsingHardware() { return SHA256HardwareAvailable() && cpu::Has(kSHANI); }

bool SHA256Avx2Available() {
#ifdef QZ_SHA256_AVX2
  return (cpu::Detected() & kAvx2Bmi2) == kAvx2Bmi2;
#else
  return false;
#endif
}

bool SHA256UsingAvx2() { return SHA256Avx2Available() && !cpu::Has(kSHANI) && cpu::Has(kAvx2Bmi2); }

// ---- The components --------------------------------------------------------------------------

QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA224, TQZ_Digest) {}
QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA256, TQZ_Digest) {}
QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA384, TQZ_Digest) {}
QZ_IMPLEMENT_COMPONENT(TQZ_DigestSHA512, TQZ_Digest) {}

TQZ_DigestSHA224::TQZ_DigestSHA224(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-224");
  SetObjectID(kOIDSHA224);
  SetDigestByteLen(28);
}

TQZ_DigestSHA256::TQZ_DigestSHA256(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-256");
  SetObjectID(kOIDSHA256);
  SetDigestByteLen(32);
}

TQZ_DigestSHA384::TQZ_DigestSHA384(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-384");
  SetObjectID(kOIDSHA384);
  SetDigestByteLen(48);
}

TQZ_DigestSHA512::TQZ_DigestSHA512(TComponent* AOwner) : TQZ_Digest(AOwner) {
  GetAbout().SetProductName("Digest SHA-512");
  SetObjectID(kOIDSHA512);
  SetDigestByteLen(64);
}

void TQZ_DigestSHA224::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA224(Data, DataSize);
}

void TQZ_DigestSHA256::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA256(Data, DataSize);
}

void TQZ_DigestSHA384::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA384(Data, DataSize);
}

void TQZ_DigestSHA512::DoCalcDigest(const void* Data, uint32_t DataSize) {
  digest_ = ExtractDigestSHA512(Data, DataSize);
}

void InitializeDigestSHA2Unit() {
  RegisterClass(TQZ_DigestSHA224::StaticClass());
  RegisterClass(TQZ_DigestSHA256::StaticClass());
  RegisterClass(TQZ_DigestSHA384::StaticClass());
  RegisterClass(TQZ_DigestSHA512::StaticClass());
  RegisterComponentOID(kOIDSHA256, TQZ_DigestSHA256::StaticClass());
  RegisterComponentOID(kOIDSHA384, TQZ_DigestSHA384::StaticClass());
  RegisterComponentOID(kOIDSHA512, TQZ_DigestSHA512::StaticClass());
  RegisterComponentOID(kOIDSHA224, TQZ_DigestSHA224::StaticClass());
}

}  // namespace qz
