// The RSA private operation's secret-bearing steps on limb arrays, in constant time: the
// reductions of the input by the primes, the two half-size exponentiations, Garner's
// recombination, and the blinding multiplications modulo n. No branch and no memory index
// depends on the input, the primes' residues, the CRT exponents or the coefficient; the limb
// counts and bit lengths of the primes (half of the modulus's, public) steer the loops.
// Internal to the asymmetric subsystem, over the big-integer subsystem's word routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bigint/internal/QZMpMont.h"
#include "bigint/internal/QZMpWords.h"

namespace qz::rsa {

using mp::u32;
using mp::u64;

// An odd modulus with -1/m mod 2^64 and R^2 mod m, R = 2^(64 n).
struct CtModulus {
  std::vector<u64> m, r2;
  int n = 0;
  u64 minv = 0;
  // From n limbs, m[n-1] != 0, m odd. R^2 comes from a long division whose time depends on m:
  // once per key, never per input.
  void Set(const u64* limbs, int count);
  void Wipe();
};

// r := a b / R mod m, for a, b < m; r may be a or b. t holds 2 n + 2 limbs.
void MontMulCt(u64* r, const u64* a, const u64* b, const CtModulus& m, u64* t);
// r := x mod m for x[0..2n) < m R. t holds 4 n + 2 limbs.
void ReduceCt(u64* r, const u64* x, const CtModulus& m, u64* t);

// A key's CRT form. Both primes are held in the same limb count, the larger one's (zero limbs on
// top of the shorter), so that n < p R and n < q R and every step runs over one length.
struct CrtKey {
  CtModulus p, q;
  int pbits = 0, qbits = 0;  // the primes' bit lengths
  int pl = 0, ql = 0;        // the primes' own limb counts
  std::vector<u32> dp, dq;   // d mod (p - 1), d mod (q - 1), as 2 n zero-padded digits
  std::vector<u64> qinvR;    // q^-1 R mod p (Montgomery form)
  int Limbs() const { return p.n; }
  void Wipe();
};

// Limbs of scratch CrtApply needs.
size_t CrtScratch(const CrtKey& k);
// x[0..2n) := x^d mod pq for x < pq (n the primes' limb count), on kernel kern.
void CrtApply(mp::Kernel kern, u64* x, const CrtKey& k, u64* scratch);
// x[0..2n) := m2 + q (qinv (m1 - m2) mod p), for m1 < p and m2 < q: Garner's recombination.
// t holds 7 n + 2 limbs.
void CrtRecombine(u64* x, const u64* m1, const u64* m2, const CrtKey& k, u64* t);

// Wipes n limbs the compiler may not leave unwritten.
void WipeLimbs(u64* p, size_t n);

}  // namespace qz::rsa
