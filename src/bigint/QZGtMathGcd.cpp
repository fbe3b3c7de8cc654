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

// The extended Euclidean steps both inverses take, from (N, X) down to a zero remainder, each
// quotient from `divide` (the true quotient, or binvg's power of two): leaves the last non-zero
// remainder in R and X's cofactor for it in X.
void EuclidSteps(const TGiantInt* N, GiantInt X, GiantInt R, void (*divide)(const TGiantInt*, GiantInt)) {
  Temps t(4);
  const GiantInt c = t[0], b = t[1], q = t[2], p = t[3];
  itog(1, c);
  gtog(N, R);
  gtog(X, b);
  SetZero(X);
  while (!iszero(b)) {
    gtog(R, q);
    divide(b, q);
    // (R, b) := (b, R - q*b)
    gtog(b, p);
    mulg(q, p);
    subg(p, R);
    Swap(R, b);
    // (X, c) := (c, X - q*c)
    gtog(c, p);
    mulg(q, p);
    subg(p, X);
    Swap(X, c);
  }
}

}  // namespace

bool invmodg(const TGiantInt* N, GiantInt X) {
  modg(N, X);
  if (isone(X)) return true;
  Temps t(1);
  const GiantInt r = t[0];
  EuclidSteps(N, X, r, divg);
  if (isone(r)) {
    if (signg(X) < 0) addg(N, X);
    return true;
  }
  gtog(r, X);
  return false;
}

bool binvg(const TGiantInt* N, GiantInt X) {
  modg(N, X);
  if (isone(X)) return true;
  Temps t(1);
  const GiantInt r = t[0];
  EuclidSteps(N, X, r, bdivg);
  const bool one = isone(r);
  if (!one) gtog(r, X);
  if (signg(X) < 0) addg(N, X);
  return one;
}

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
