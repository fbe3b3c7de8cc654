// Montgomery arithmetic over 64-bit limb arrays, for an odd modulus m of n limbs
// (m[n-1] != 0), and the two modular exponentiations built on it: a fast one with sliding
// windows and a constant-time one for secret exponents. Internal to the bigint subsystem, like
// QZMpWords: nothing here allocates, raises or knows about signs.
//
// A value x stands for x * R mod m in Montgomery form, R = 2^(64n).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bigint/internal/QZMpWords.h"

namespace qz::mp {

// r := x + hi * R, reduced once by m, for x + hi * R < 2m (hi is 0 or 1), without a branch on
// the value (the constant-time exponentiation and RSA's CRT reductions rely on that). r must not
// overlap x.
void FinalSub(u64* r, const u64* x, u64 hi, const u64* m, int n);

// -1 / m0 mod 2^64 for odd m0 (Newton's iteration doubles the correct low bits each step).
inline u64 NegInverse64(u64 m0) {
  u64 x = m0;                                   // correct to 3 bits: m0 * m0 == 1 mod 8
  for (int i = 0; i < 5; ++i) x *= 2 - m0 * x;  // 6, 12, 24, 48, 96 bits
  return 0 - x;
}

struct MontModulus {
  const u64* m;  // n limbs, odd
  int n;
  u64 minv;  // -1 / m mod 2^64
  // R^2 mod m for the exponentiations' R, 2^(64 * MontLimbs(n)), when the caller has it
  // (MontR2Padded makes it; PowMod then skips the long division).
  const u64* r2 = nullptr;
};

// r := R^2 mod m, by long division (its time depends on m, which is public).
void MontR2(u64* r2, const MontModulus& mod);
// The exponentiations run over whole four-limb steps: an n-limb modulus is padded with zero
// limbs to MontLimbs(n), and their R is 2^(64 * MontLimbs(n)).
int MontLimbs(int n);
// r2[0..MontLimbs(n)) := that R^2 mod m.
void MontR2Padded(u64* r2, const MontModulus& mod);

// Scratch sizes, in limbs, of the two exponentiations for an n-limb modulus.
size_t PowModScratch(int n, int ebits);
size_t PowModSecScratch(int n);

// r := g^e mod m by left-to-right sliding windows over the ebits bits of e[0..ed) (32-bit
// digits; e non-zero, ebits its bit length), for g < R. Variable time: for public exponents.
void PowMod(Kernel k, u64* r, const u64* g, const u32* e, int ed, int ebits, const MontModulus& mod, u64* scratch);

// r := 2^e mod m, as PowMod with g = 2 computes it, with doublings in place of the base's
// multiplications. The same scratch as PowMod.
void PowModOfTwo(Kernel k, u64* r, const u32* e, int ebits, const MontModulus& mod, u64* scratch);

// r := (+-g)^e mod m (minus when negateBase) for g < R, processing `ebits` bits of e[0..ed)
// (bits past ed digits read as zero), with fixed 5-bit windows (fewer for short exponents).
// Constant time with respect to g and e: the same sequence of squarings and multiplications
// whatever their values, each window's table entry taken by a masked scan of the whole table
// (no memory index and no branch depends on a bit of e or g), reductions masked. Only n,
// ebits and negateBase steer it. e = 0 gives 1 mod m. The scratch is wiped before returning,
// so no intermediate power stays behind in memory.
void PowModSec(Kernel k, u64* r, const u64* g, bool negateBase, const u32* e, int ed, int ebits, const MontModulus& mod,
               u64* scratch);

// One exponentiation of PowModSec's, as data.
struct PowModSecJob {
  u64* r;
  const u64* g;
  bool negateBase;
  const u32* e;
  int ed, ebits;
  MontModulus mod;
};

// The two exponentiations a and b, as PowModSec gives them (the scratch sized for the larger
// modulus, r of each not overlapping the other's inputs); a processor that can runs them
// interleaved, which RSA's CRT halves gain by.
void PowModSec2(Kernel k, const PowModSecJob& a, const PowModSecJob& b, u64* scratch);

// The fixed window of the constant-time exponentiations for an exponent of `ebits` bits.
int FixedWindowBits(int ebits);
inline constexpr int kMaxFixedWindow = 5;

// The w bits of e[0..ed) from bit `pos` up (bits past ed digits read as zero); w <= 32. The
// digits read depend on pos only.
inline u32 Window(const u32* e, int ed, int pos, int w) {
  const int i = pos / 32;
  const u64 lo = i < ed ? e[i] : 0;
  const u64 hi = i + 1 < ed ? e[i + 1] : 0;
  return static_cast<u32>(((lo | hi << 32) >> (pos % 32)) & ((u64{1} << w) - 1));
}

}  // namespace qz::mp
