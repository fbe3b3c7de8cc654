#include "bigint/QZGtMath.h"

#include "framework/Random.h"

#include "bigint/internal/QZGtMathInternal.h"

namespace qz {

using namespace gt;

// ---- Random numbers and primality ------------------------------------------------------------

void randg(GiantInt G, int32_t Bits, bool Top1, bool Bottom1) {
  if (Bits < 1 || Bits > kGiantIntBits) Fail("Bit count out of range in randg");
  const int w = (Bits + 31) / 32;
  const int c = (Bits - 1) % 32;
  RandomBytes(G->Digits, sizeof(u32) * w);
  if (Top1) G->Digits[w - 1] |= u32{1} << c;
  G->Digits[w - 1] &= c == 31 ? ~u32{0} : (u32{1} << (c + 1)) - 1;
  if (Bottom1) G->Digits[0] |= 1;
  G->SignedSize = w;
}

bool MillerRabinPrimeTest(const TGiantInt* N, int32_t Rounds) {
  Temps t(4);
  const GiantInt a = t[0], x = t[1], d = t[2], b = t[3];
  gtog(N, a);
  iaddg(-1, a);
  if (iszero(a)) return false;  // 1 is not prime (and has no odd part to search)
  itog(210, x);
  powermodg(x, a, N);
  if (!isone(x)) return false;
  gtog(a, d);
  int s = 1;
  while (!bitval(d, s)) ++s;
  shrg(s, d);
  const int nbits = bitlen(N);
  for (; Rounds > 0; --Rounds) {
    // A base between 1 and N - 1. The base N itself, which this reduction gives when the draw
    // is N - 1 or 2N - 1, is 0 to the power D: a prime would fail the round and be reported
    // composite (for 11, in 72 % of the calls with 20 rounds). It is drawn again.
    do {
      clearg(b);
      randg(b, nbits, false, false);
      justg(b);
      while (compg(b, N) >= 0) subg(N, b);
      iaddg(1, b);
    } while (compg(b, N) == 0);
    gtog(b, x);
    powermodg(x, d, N);
    if (isone(x) || compg(x, a) == 0) continue;
    bool passed = false;
    for (int k = 1; k < s; ++k) {
      squareg(x);
      modg(N, x);
      if (compg(x, a) == 0) {
        passed = true;
        break;
      }
      if (isone(x)) break;
    }
    if (!passed) return false;
  }
  return true;
}

namespace {
u64 MulMod64(u64 a, u64 b, u64 m) { return static_cast<u64>(static_cast<u128>(a) * b % m); }

u64 PowMod64(u64 b, u64 e, u64 m) {
  u64 r = 1 % m;
  b %= m;
  while (e) {
    if (e & 1) r = MulMod64(r, b, m);
    b = MulMod64(b, b, m);
    e >>= 1;
  }
  return r;
}

// Exact for every 64-bit n: Miller-Rabin to the first twelve prime bases has no pseudoprime
// below 3.3 * 10^24 (Sorenson and Webster, 2015).
bool IsPrime64(u64 n) {
  static const u64 kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  for (u64 p : kBases) {
    if (n == p) return true;
    if (n % p == 0) return false;
  }
  u64 d = n - 1;
  int s = 0;
  while (!(d & 1)) {
    d >>= 1;
    ++s;
  }
  for (u64 a : kBases) {
    u64 x = PowMod64(a, d, n);
    if (x == 1 || x == n - 1) continue;
    bool witness = true;
    for (int r = 1; r < s && witness; ++r) {
      x = MulMod64(x, x, n);
      if (x == n - 1) witness = false;
    }
    if (witness) return false;
  }
  return true;
}
}  // namespace

bool IntIsPrime(int64_t N) {
  if (N < 3 || N % 2 == 0) return N == 2;
  if (N >= (int64_t{1} << 32)) return IsPrime64(static_cast<u64>(N));
  for (int64_t i = 3;; i += 2) {
    const int64_t q = N / i;
    if (q < i) return true;
    if (N - q * i == 0) return false;
  }
}

bool isprime(GiantInt G, int32_t Rounds) {
  if (Negative(G)) negg(G);
  const int n = Len(G);
  if (n == 1) return IntIsPrime(G->Digits[0]);
  if (!isodd(G)) return false;
  return MillerRabinPrimeTest(G, Rounds);
}

}  // namespace qz
