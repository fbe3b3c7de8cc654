#include "bigint/QZGtMath.h"

#include "bigint/internal/QZGtMathInternal.h"

namespace qz {

using namespace gt;

// ---- gcd and inverses ------------------------------------------------------------------------

void gcdg(const TGiantInt* A, GiantInt B) {
  const bool az = iszero(A), bz = iszero(B);
  if (az && bz) {
    SetWord(B, 1, false);
    return;
  }
  if (az) return;
  if (bz) {
    gtog(A, B);
    return;
  }
  Temps t(3);
  const GiantInt u = t[0], v = t[1], w = t[2];
  gtog(A, u);
  absg(u);
  gtog(B, v);
  absg(v);
  const int k = std::min(numtrailzeros(u), numtrailzeros(v));
  shrg(k, u);
  shrg(k, v);
  if (isodd(u)) {
    gtog(v, w);
    negg(w);
  } else {
    gtog(u, w);
  }
  while (!iszero(w)) {
    shrg(numtrailzeros(w), w);
    if (signg(w) > 0) {
      gtog(w, u);
      subg(v, w);
    } else {
      gtog(w, v);
      negg(v);
      addg(u, w);
    }
  }
  shlg(k, u);
  gtog(u, B);
}

namespace {

// The inverse of X modulo N by the extended Euclidean steps, each quotient from `divide` (the
// true quotient for invmodg, a power of two for binvg). Without an inverse X becomes the last
// non-zero remainder (the gcd up to sign), which binvg, as always, gives modulo N when negative.
bool EuclidInverse(const TGiantInt* N, GiantInt X, void (*divide)(const TGiantInt*, GiantInt), bool gcdModN) {
  modg(N, X);
  if (isone(X)) return true;
  Temps t(5);
  const GiantInt r = t[0], c = t[1], b = t[2], q = t[3], p = t[4];
  itog(1, c);
  gtog(N, r);
  gtog(X, b);
  SetZero(X);
  while (!iszero(b)) {
    gtog(r, q);
    divide(b, q);
    // (r, b) := (b, r - q*b)
    gtog(b, p);
    mulg(q, p);
    subg(p, r);
    Swap(r, b);
    // (X, c) := (c, X - q*c)
    gtog(c, p);
    mulg(q, p);
    subg(p, X);
    Swap(X, c);
  }
  const bool one = isone(r);
  if (!one) gtog(r, X);
  if ((one || gcdModN) && signg(X) < 0) addg(N, X);
  return one;
}

}  // namespace

bool invmodg(const TGiantInt* N, GiantInt X) { return EuclidInverse(N, X, divg, false); }

bool binvg(const TGiantInt* N, GiantInt X) { return EuclidInverse(N, X, bdivg, true); }

bool mod_inverse(const TGiantInt* M, GiantInt X) {
  Temps t(7);
  const GiantInt r0 = t[0], r1 = t[1], c0 = t[2], c1 = t[3], q = t[4], rm = t[5], p = t[6];
  gtog(X, r0);
  gtog(M, r1);
  itog(0, c0);
  itog(1, c1);
  bool positive = true;
  while (!iszero(r1)) {
    gtog(r0, q);
    divg(r1, q);
    gtog(r0, rm);
    modg(r1, rm);
    Swap(r0, r1);
    Swap(r1, rm);  // (r0, r1) := (r1, r0 mod r1)
    // (c0, c1) := (q*c0 + c1, c0)
    gtog(c0, p);
    mulg(q, p);
    addg(c1, p);
    Swap(c1, c0);
    Swap(c0, p);
    positive = !positive;
  }
  if (!positive) {
    gtog(M, p);
    subg(c1, p);
    Swap(c1, p);
  }
  if (!isone(r0)) return false;
  modg(M, c1);
  gtog(c1, X);
  return true;
}

}  // namespace qz
