#include "bigint/QZGtMath.h"

#include "bigint/internal/QZGtMathInternal.h"

namespace qz {

using namespace gt;

namespace gt {

// q := |a| div |b|, r := |a| mod |b| over digit arrays (bn >= 1, trimmed); either may be null.
void DivMag(const u32* a, int an, const u32* b, int bn, u32* q, int* qn, u32* r, int* rn) {
  if (mp::Compare(a, an, b, bn) < 0) {
    if (q) *qn = 0;
    if (r) {
      std::memmove(r, a, sizeof(u32) * an);
      *rn = an;
    }
    return;
  }
  u32 work[3 * kMaxDigits + 8];  // up to 2n + 1 dividend digits, one more, and n divisor digits
  mp::DivRem(q, r, a, an, b, bn, work);
  if (q) *qn = mp::Trim(q, an - bn + 1);
  if (r) *rn = mp::Trim(r, bn);
}

}  // namespace gt

// ---- Division --------------------------------------------------------------------------------

void divg(const TGiantInt* D, GiantInt N) {
  CheckDivisor(D, "Zero division in divg", "Negative divisor is not enabled in divg");
  const int dn = Len(D), nn = Len(N);
  const bool negative = Negative(N);
  u32 q[kMaxDigits + 1];
  int qn = 0;
  if (nn >= dn) DivMag(N->Digits, nn, D->Digits, dn, q, &qn, nullptr, nullptr);
  Store(N, q, qn, negative);
}

void modg(const TGiantInt* D, GiantInt N) {
  CheckDivisor(D, "Zero division in modg", "Negative divisor is not enabled in modg");
  const int dn = Len(D), nn = Len(N);
  if (nn < dn) return;
  const bool negative = Negative(N);
  u32 r[kMaxDigits];
  int rn = 0;
  DivMag(N->Digits, nn, D->Digits, dn, nullptr, nullptr, r, &rn);
  Store(N, r, rn, negative);
}

int32_t idivg(int32_t I, GiantInt G) {
  if (I == 0) Fail("Divide by zero");
  const u32 d = I < 0 ? 0u - static_cast<u32>(I) : static_cast<u32>(I);
  const int n = Len(G);
  const bool negative = Negative(G) != (I < 0);
  const u32 r = mp::DivRem1(G->Digits, G->Digits, n, d);
  Store(G, G->Digits, n, negative);
  return static_cast<int32_t>(r);
}

int32_t imodg(int32_t I, const TGiantInt* G) {
  if (I == 1) return 0;
  if (I == 0) Fail("Divide by zero");
  const u32 d = I < 0 ? 0u - static_cast<u32>(I) : static_cast<u32>(I);
  return static_cast<int32_t>(mp::Mod1(G->Digits, Len(G), d));
}

void bdivg(const TGiantInt* D, GiantInt N) {
  int k = bitlen(N) - bitlen(D);
  if (k >= 0) {
    // Is N below D * 2^k? (signed, as compg would see D shifted left by k)
    const int dn = Len(D), nn = Len(N);
    const int sd = dn == 0 ? 0 : (Negative(D) ? -1 : 1);
    const int sn = nn == 0 ? 0 : (Negative(N) ? -1 : 1);
    int c;
    if (sd != sn) {
      c = sn < sd ? -1 : 1;
    } else {
      u32 shifted[kMaxDigits + 2] = {};
      const int w = k / 32, r = k % 32;
      for (int i = 0; i < dn; ++i) {
        shifted[i + w] |= D->Digits[i] << r;
        if (r) shifted[i + w + 1] |= D->Digits[i] >> (32 - r);
      }
      c = mp::Compare(N->Digits, nn, shifted, mp::Trim(shifted, dn + w + 1));
      if (sn < 0) c = -c;
    }
    if (c < 0) --k;
  }
  SetZero(N);
  if (k >= 0) {
    N->Digits[k / 32] = u32{1} << (k % 32);
    N->SignedSize = k / 32 + 1;
  }
}

void gtodivisor(const TGiantInt* D) {
  UnitState& s = State();
  Temps t(1);
  gtog(D, t[0]);  // D may be the prepared divisor's own copy
  gtog(t[0], s.divisor);
  // The reductions by the prepared divisor are exact long divisions, so no reciprocal is
  // computed; the divisor is refused as computing floor(2^(2b) / D) would refuse it: the
  // shift first ("Left shift overflow"), then a zero or negative divisor.
  iaddg(-1, t[0]);
  const int32_t b = bitlen(t[0]);
  itog(1, t[0]);
  shlg(2 * b, t[0]);
  CheckDivisor(s.divisor, "Zero division in divg", "Negative divisor is not enabled in divg");
}

namespace {
void CheckPrepared(const char* zero, const char* negative) {
  const UnitState& s = State();
  if (Len(s.divisor) == 0) Fail(zero);
  if (Negative(s.divisor)) Fail(negative);
}
}  // namespace

// The reductions by the prepared divisor give the remainder and quotient of long division,
// which are exact for every N (a reciprocal estimate is only fast below the divisor's square).
void modgnext(GiantInt N) {
  CheckPrepared("Zero division in modgnext", "Negative divisor is not enabled in modgnext");
  const TGiantInt* d = State().divisor;
  const bool negative = Negative(N);
  modg(d, N);
  if (negative && Len(N) != 0) {
    // N now holds -r with 0 < r < d: the non-negative residue is d - r.
    N->SignedSize = -N->SignedSize;
    u32 r[kMaxDigits];
    const int dn = Len(d), rn = Len(N);
    mp::Sub(r, d->Digits, dn, N->Digits, rn);
    Store(N, r, dn, false);
  }
}

void divgnext(GiantInt N) {
  CheckPrepared("Zero division in divgnext", "Negative divisor is not enabled in divgnext");
  divg(State().divisor, N);
}

}  // namespace qz
