#include "asymmetric/internal/QZRSACrt.h"

#include <algorithm>
#include <cstring>

#include "framework/SecureMem.h"

namespace qz::rsa {

using mp::u128;

namespace {

// r := t / R mod m for t[0..2n) < m R; destroys t. (Montgomery, "Modular
// multiplication without trial division", 1985.)
void RedcCt(u64* r, u64* t, const CtModulus& M) {
  const int n = M.n;
  const u64* m = M.m.data();
  u64 hi = 0;  // t stays below 2 m R, so the carry past t[i + n] is 0 or 1
  for (int i = 0; i < n; ++i) {
    const u64 u = t[i] * M.minv;
    u64 c = 0;
    for (int j = 0; j < n; ++j) {
      const u128 s = static_cast<u128>(u) * m[j] + t[i + j] + c;
      t[i + j] = static_cast<u64>(s);
      c = static_cast<u64>(s >> 64);
    }
    const u128 s = static_cast<u128>(t[i + n]) + c + hi;
    t[i + n] = static_cast<u64>(s);
    hi = static_cast<u64>(s >> 64);
  }
  mp::FinalSub(r, t + n, hi, m, n);
}

}  // namespace

void WipeLimbs(u64* p, size_t n) { qz::SecureWipe(p, n * sizeof(u64)); }

void CtModulus::Set(const u64* limbs, int count) {
  n = count;
  m.assign(limbs, limbs + count);
  minv = mp::NegInverse64(m[0]);
  r2.assign(static_cast<size_t>(count), 0);
  mp::MontR2(r2.data(), mp::MontModulus{m.data(), n, minv});
}

void CtModulus::Wipe() {
  if (!m.empty()) WipeLimbs(m.data(), m.size());
  if (!r2.empty()) WipeLimbs(r2.data(), r2.size());
  minv = 0;
}

void MontMulCt(u64* r, const u64* a, const u64* b, const CtModulus& M, u64* t) {
  // CIOS (Koc, Acar, Kaliski, 1996): before each row the running value is below a + m < 2R, so
  // t[n] is 0 or 1; after the last it is below 2m.
  const int n = M.n;
  const u64* m = M.m.data();
  std::memset(t, 0, sizeof(u64) * static_cast<size_t>(n + 2));
  for (int i = 0; i < n; ++i) {
    u64 c = 0;
    for (int j = 0; j < n; ++j) {
      const u128 s = static_cast<u128>(a[j]) * b[i] + t[j] + c;
      t[j] = static_cast<u64>(s);
      c = static_cast<u64>(s >> 64);
    }
    u128 s = static_cast<u128>(t[n]) + c;
    t[n] = static_cast<u64>(s);
    t[n + 1] = static_cast<u64>(s >> 64);
    const u64 u = t[0] * M.minv;
    s = static_cast<u128>(u) * m[0] + t[0];
    c = static_cast<u64>(s >> 64);
    for (int j = 1; j < n; ++j) {
      s = static_cast<u128>(u) * m[j] + t[j] + c;
      t[j - 1] = static_cast<u64>(s);
      c = static_cast<u64>(s >> 64);
    }
    s = static_cast<u128>(t[n]) + c;
    t[n - 1] = static_cast<u64>(s);
    t[n] = t[n + 1] + static_cast<u64>(s >> 64);
  }
  mp::FinalSub(t + n + 1, t, t[n], m, n);  // t[n+1..2n+1) is free after the last row
  std::memcpy(r, t + n + 1, sizeof(u64) * static_cast<size_t>(n));
}

void ReduceCt(u64* r, const u64* x, const CtModulus& M, u64* t) {
  // x R^-1 by a reduction, then times R^2 R^-1: x mod m without a division.
  const size_t n = static_cast<size_t>(M.n);
  u64* w = t + 2 * n + 2;
  std::memcpy(w, x, sizeof(u64) * 2 * n);
  RedcCt(r, w, M);
  MontMulCt(r, r, M.r2.data(), M, t);
  WipeLimbs(w, 2 * n);
}

void CrtKey::Wipe() {
  p.Wipe();
  q.Wipe();
  for (std::vector<u32>* v : {&dp, &dq})
    if (!v->empty()) qz::SecureWipe(v->data(), v->size() * sizeof(u32));
  if (!qinvR.empty()) WipeLimbs(qinvR.data(), qinvR.size());
}

size_t CrtScratch(const CrtKey& k) {
  const size_t n = static_cast<size_t>(k.Limbs());
  return 4 * n + (7 * n + 2) + mp::PowModSecScratch(std::max(k.pl, k.ql));
}

void CrtRecombine(u64* x, const u64* m1, const u64* m2, const CrtKey& k, u64* t) {
  const int n = k.Limbs();
  const size_t sn = static_cast<size_t>(n);
  u64* m2p = t;        // n limbs
  u64* wide = t + sn;  // 2n limbs
  u64* work = t + 3 * sn;
  // m2 mod p (m2 < q < R, so below p R).
  std::memcpy(wide, m2, sizeof(u64) * sn);
  std::memset(wide + sn, 0, sizeof(u64) * sn);
  ReduceCt(m2p, wide, k.p, work);
  // h = (m1 - m2) mod p, the borrow's p added back under a mask; then h qinv mod p.
  u64 borrow = 0;
  for (int j = 0; j < n; ++j) {
    const u128 d = static_cast<u128>(m1[j]) - m2p[j] - borrow;
    m2p[j] = static_cast<u64>(d);
    borrow = static_cast<u64>(d >> 64) & 1;
  }
  const u64 mask = 0 - borrow;
  u64 carry = 0;
  for (int j = 0; j < n; ++j) {
    const u128 s = static_cast<u128>(m2p[j]) + (k.p.m[j] & mask) + carry;
    m2p[j] = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
  MontMulCt(m2p, m2p, k.qinvR.data(), k.p, work);
  // x = m2 + h q < p q, in 2n limbs (schoolbook: fixed loops over the limb counts).
  std::memset(x, 0, sizeof(u64) * 2 * sn);
  for (int i = 0; i < n; ++i) {
    u64 c = 0;
    for (int j = 0; j < n; ++j) {
      const u128 s = static_cast<u128>(m2p[i]) * k.q.m[j] + x[i + j] + c;
      x[i + j] = static_cast<u64>(s);
      c = static_cast<u64>(s >> 64);
    }
    x[i + n] = c;
  }
  carry = 0;
  for (int j = 0; j < 2 * n; ++j) {
    const u128 s = static_cast<u128>(x[j]) + (j < n ? m2[j] : 0) + carry;
    x[j] = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
  WipeLimbs(t, 3 * sn);
}

void CrtApply(mp::Kernel kern, u64* x, const CrtKey& k, u64* scratch) {
  const int n = k.Limbs();
  const size_t sn = static_cast<size_t>(n);
  u64* m1 = scratch;
  u64* m2 = m1 + sn;
  u64* cp = m2 + sn;
  u64* cq = cp + sn;
  u64* t = cq + sn;             // 7n + 2 limbs
  u64* power = t + 7 * sn + 2;  // the exponentiation's scratch
  ReduceCt(cp, x, k.p, t);
  ReduceCt(cq, x, k.q, t);
  // The exponents run over the primes' whole bit lengths, whatever their own.
  // Each exponentiation over its prime's own limbs (its top limb non-zero).
  const int digits = 2 * n;
  std::memset(m1, 0, sizeof(u64) * 2 * sn);
  mp::PowModSec2(kern, {m1, cp, false, k.dp.data(), digits, k.pbits, {k.p.m.data(), k.pl, k.p.minv}},
                 {m2, cq, false, k.dq.data(), digits, k.qbits, {k.q.m.data(), k.ql, k.q.minv}}, power);
  CrtRecombine(x, m1, m2, k, t);
  WipeLimbs(scratch, CrtScratch(k));
}

}  // namespace qz::rsa
