#include "bigint/QZGtMath.h"

#include "bigint/internal/QZGtMathInternal.h"

namespace qz {

using namespace gt;

namespace {

// B := B + sign * |A| (sign of A flipped when `flip`): the one signed sum behind addg and subg.
void SignedAdd(const TGiantInt* a, bool flip, GiantInt b) {
  const int an = Len(a), bn = Len(b);
  if (an == 0) return;
  const bool aneg = Negative(a) != flip;
  const bool bneg = Negative(b);
  if (bn == 0) {
    Store(b, a->Digits, an, aneg);
    return;
  }
  if (aneg == bneg) {
    const u32* longer = an >= bn ? a->Digits : b->Digits;
    const u32* shorter = an >= bn ? b->Digits : a->Digits;
    const int ln = std::max(an, bn), sn = std::min(an, bn);
    if (ln < kMaxDigits) {
      // Room for the carry digit: add in place.
      const u32 c = mp::Add(b->Digits, longer, ln, shorter, sn);
      b->Digits[ln] = c;
      b->SignedSize = (ln + static_cast<int>(c)) * (bneg ? -1 : 1);
      return;
    }
    u32 tmp[kMaxDigits];
    if (mp::Add(tmp, longer, ln, shorter, sn)) Fail("Addition overflow");
    Store(b, tmp, ln, bneg);
    return;
  }
  // Opposite signs: the smaller magnitude comes off the larger, whose sign the result takes.
  const int c = mp::Compare(b->Digits, bn, a->Digits, an);
  if (c == 0) {
    SetZero(b);
  } else if (c > 0) {
    mp::Sub(b->Digits, b->Digits, bn, a->Digits, an);
    Store(b, b->Digits, bn, bneg);
  } else {
    mp::Sub(b->Digits, a->Digits, an, b->Digits, bn);
    Store(b, b->Digits, an, aneg);
  }
}

}  // namespace

// ---- Addition, subtraction, multiplication, shifts, comparison -------------------------------

void addg(const TGiantInt* A, GiantInt B) { SignedAdd(A, false, B); }

void subg(const TGiantInt* A, GiantInt B) {
  if (A == B) {
    SetZero(B);
    return;
  }
  SignedAdd(A, true, B);
}

void iaddg(int32_t I, GiantInt B) {
  TGiantInt small;
  small.SignedSize = I == 0 ? 0 : (I < 0 ? -1 : 1);
  small.Digits[0] = I < 0 ? 0u - static_cast<u32>(I) : static_cast<u32>(I);
  SignedAdd(&small, false, B);
}

void mulg(const TGiantInt* A, GiantInt B) {
  const int an = Len(A), bn = Len(B);
  if (an == 0 || bn == 0) {
    SetZero(B);
    return;
  }
  // A product of an- and bn-digit numbers has an + bn - 1 or an + bn digits.
  if (an + bn - 1 > kMaxDigits) Fail("Multiplication overflow");
  // The limbs are the digits' own bytes on this little-endian host: a copy, with the half limb
  // above an odd count cleared; or, where only assembly reads them, the digits in place (that
  // half limb is then the clean tail's zero digit; a count of 1024 is even).
  u64 lr[2 * kMaxLimbs], la[kMaxLimbs], lb[kMaxLimbs];
  const int na = (an + 1) / 2, nb = (bn + 1) / 2;
  int nr = na + nb;
  if (A != B && mp::MulReadsInAssembly(na, nb)) {
    mp::Mul(lr, reinterpret_cast<const u64*>(A->Digits), na, reinterpret_cast<const u64*>(B->Digits), nb);
  } else {
    la[na - 1] = 0;
    mp::CopyWords(la, A->Digits, an);
    if (A == B) {
      mp::Sqr(lr, la, na);
    } else {
      lb[nb - 1] = 0;
      mp::CopyWords(lb, B->Digits, bn);
      mp::Mul(lr, la, na, lb, nb);
    }
  }
  while (nr > 0 && lr[nr - 1] == 0) --nr;
  const int rn = nr == 0 ? 0 : 2 * nr - (lr[nr - 1] >> 32 == 0 ? 1 : 0);
  if (rn > kMaxDigits) Fail("Multiplication overflow");  // B is still unchanged
  const int old = CountedSize(B);                        // above Len(B) only for a record that randg left unnormalised
  mp::CopyWords(B->Digits, lr, rn);
  if (old > rn) mp::ZeroWords(B->Digits + rn, old - rn);
  B->SignedSize = Negative(A) != Negative(B) ? -rn : rn;
}

void squareg(GiantInt A) { mulg(A, A); }

namespace {
void ShiftLeft(GiantInt G, int64_t bits);
void ShiftRight(GiantInt G, int64_t bits);

void ShiftLeft(GiantInt G, int64_t bits) {
  if (bits == 0) return;
  if (bits < 0) return ShiftRight(G, -bits);
  const int n = Len(G);
  if (n == 0) return;
  // Checked before any change, also when the shift is by whole digits.
  if (n + bits / 32 + 1 > kMaxDigits) Fail("Left shift overflow");
  const int w = static_cast<int>(bits / 32), r = static_cast<int>(bits % 32);
  u32* d = G->Digits;
  int size = n + w;
  if (r == 0) {
    std::memmove(d + w, d, sizeof(u32) * n);
  } else {
    d[n + w] = d[n - 1] >> (32 - r);
    for (int i = n - 1; i > 0; --i) d[i + w] = (d[i] << r) | (d[i - 1] >> (32 - r));
    d[w] = d[0] << r;
    if (d[n + w]) ++size;
  }
  std::memset(d, 0, sizeof(u32) * w);
  G->SignedSize = Negative(G) ? -size : size;
}

void ShiftRight(GiantInt G, int64_t bits) {
  if (bits == 0) return;
  if (bits < 0) return ShiftLeft(G, -bits);
  const int n = Len(G);
  if (n == 0) return;
  if (bits / 32 >= n) {
    SetZero(G);
    return;
  }
  const int w = static_cast<int>(bits / 32), r = static_cast<int>(bits % 32);
  u32* d = G->Digits;
  const int keep = n - w;
  if (r == 0) {
    std::memmove(d, d + w, sizeof(u32) * keep);
  } else {
    for (int k = 0; k < keep - 1; ++k) d[k] = (d[k + w + 1] << (32 - r)) | (d[k + w] >> r);
    d[keep - 1] = d[n - 1] >> r;
  }
  std::memset(d + keep, 0, sizeof(u32) * (n - keep));
  const int size = mp::Trim(d, keep);
  G->SignedSize = size == 0 ? 0 : (Negative(G) ? -size : size);
}
}  // namespace

void shlg(int32_t Bits, GiantInt G) { ShiftLeft(G, Bits); }

void shrg(int32_t Bits, GiantInt G) { ShiftRight(G, Bits); }

int32_t compg(const TGiantInt* A, const TGiantInt* B) {
  const int an = Len(A), bn = Len(B);
  const int sa = an == 0 ? 0 : (Negative(A) ? -1 : 1);
  const int sb = bn == 0 ? 0 : (Negative(B) ? -1 : 1);
  if (sa != sb) return sa < sb ? -1 : 1;
  const int c = mp::Compare(A->Digits, an, B->Digits, bn);
  return sa < 0 ? -c : c;
}

int32_t numtrailzeros(const TGiantInt* G) {
  const int n = Len(G);
  for (int i = 0; i < n; ++i)
    if (G->Digits[i]) return 32 * i + __builtin_ctz(G->Digits[i]);
  return 0;
}

void powerg(int32_t Base, int32_t Exp, GiantInt G) {
  itog(1, G);
  Temps t(1);
  itog(Base, t[0]);
  while (Exp > 0) {
    if (Exp & 1) mulg(t[0], G);
    Exp >>= 1;
    if (Exp > 0) squareg(t[0]);
  }
}

}  // namespace qz
