#include "bigint/QZGtMath.h"

#include "bigint/internal/QZMpMont.h"

#include "bigint/internal/QZGtMathInternal.h"
#include "framework/SecureMem.h"

namespace qz {

using namespace gt;

// ---- Modular exponentiation ------------------------------------------------------------------

namespace {

// Multiplication modulo any m > 1 by long division (for even moduli).
struct PlainEngine {
  int n;       // limbs
  const u32* m;
  int mn;      // digits of m
  u64 t[2 * kMaxLimbs + 2];
  void Reduce(u64* r) {
    u32 prod[4 * kMaxLimbs + 4], rem[kMaxDigits];
    mp::FromLimbs(prod, t, 4 * n);
    int rn = 0;
    DivMag(prod, mp::Trim(prod, 4 * n), m, mn, nullptr, nullptr, rem, &rn);
    std::memset(rem + rn, 0, sizeof(u32) * (2 * n - rn));
    mp::ToLimbs(r, rem, 2 * n);
  }
  void Mul(u64* r, const u64* a, const u64* b) {
    mp::Mul(t, a, n, b, n);
    Reduce(r);
  }
  void Sqr(u64* r, const u64* a) {
    mp::Sqr(t, a, n);
    Reduce(r);
  }
};

int WindowBits(int ebits) {
  if (ebits > 1536) return 6;
  if (ebits > 384) return 5;
  if (ebits > 96) return 4;
  if (ebits > 24) return 3;
  return 1;
}

// acc := g^e in the engine's representation, by left-to-right sliding windows over the bits
// of e[0..en) (en >= 1, e non-zero). g and acc hold engine.n limbs.
template <typename Engine>
void SlidingPower(Engine& eng, u64* acc, const u64* g, const u32* e, int en) {
  const int n = eng.n;
  const int ebits = BitLength(e, en);
  const int w = WindowBits(ebits);
  auto bit = [e](int i) { return (e[i / 32] >> (i % 32)) & 1; };
  std::vector<u64>& table = State().powScratch;  // table[k] = g^(2k+1)
  const size_t entries = size_t{1} << (w - 1);
  if (table.size() < entries * n) table.resize(entries * n);
  std::memcpy(table.data(), g, sizeof(u64) * n);
  if (entries > 1) {
    u64 g2[kMaxLimbs];
    eng.Sqr(g2, g);
    for (size_t k = 1; k < entries; ++k) eng.Mul(&table[k * n], &table[(k - 1) * n], g2);
  }
  bool started = false;
  int i = ebits - 1;
  while (i >= 0) {
    if (!bit(i)) {
      eng.Sqr(acc, acc);
      --i;
      continue;
    }
    int j = std::max(i - w + 1, 0);
    while (!bit(j)) ++j;  // the window i..j ends in a set bit, so its value is odd
    u32 value = 0;
    for (int k = i; k >= j; --k) value = (value << 1) | bit(k);
    if (started) {
      for (int k = i; k >= j; --k) eng.Sqr(acc, acc);
      eng.Mul(acc, acc, &table[(value >> 1) * n]);
    } else {
      std::memcpy(acc, &table[(value >> 1) * n], sizeof(u64) * n);
      started = true;
    }
    i = j - 1;
  }
}

}  // namespace

void powermodg(GiantInt X, const TGiantInt* E, const TGiantInt* M) {
  // Copies first, so that X may be the same record as E or M.
  Mag<kMaxDigits> base, exp, mod;
  base.n = Len(X);
  std::memcpy(base.d, X->Digits, sizeof(u32) * base.n);
  const bool baseNegative = Negative(X);
  exp.n = Len(E);
  std::memcpy(exp.d, E->Digits, sizeof(u32) * exp.n);
  mod.n = Len(M);
  std::memcpy(mod.d, M->Digits, sizeof(u32) * mod.n);

  Temps t(1);
  gtog(M, t[0]);
  itog(1, X);
  gtodivisor(t[0]);  // raises for a zero or negative modulus, with X already 1
  if (exp.n == 0) return;
  if (mod.n == 1 && mod.d[0] == 1) {
    SetZero(X);
    return;
  }
  // The base's non-negative residue.
  if (mp::Compare(base.d, base.n, mod.d, mod.n) >= 0)
    DivMag(base.d, base.n, mod.d, mod.n, nullptr, nullptr, base.d, &base.n);
  if (baseNegative && base.n != 0) {
    mp::Sub(base.d, mod.d, mod.n, base.d, base.n);
    base.n = mp::Trim(base.d, mod.n);
  }
  if (base.n == 0) {
    SetZero(X);
    return;
  }
  const int n = (mod.n + 1) / 2;
  u64 m[kMaxLimbs], g[kMaxLimbs], acc[kMaxLimbs];
  std::memset(g, 0, sizeof g[0] * n);
  mp::ToLimbs(m, mod.d, mod.n);
  mp::ToLimbs(g, base.d, base.n);
  u32 result[kMaxDigits + 2];
  if (mod.d[0] & 1) {
    mp::MontModulus mm{m, n, mp::NegInverse64(m[0])};
    // R^2 mod m is kept for the last modulus: repeated operations under one public key
    // (verifying many signatures of one CA) skip its long division.
    UnitState& st = State();
    if (st.montModulus.size() != static_cast<size_t>(n) ||
        std::memcmp(st.montModulus.data(), m, sizeof(u64) * n) != 0) {
      st.montModulus.clear();
      st.montR2.resize(static_cast<size_t>(mp::MontLimbs(n)));
      mp::MontR2Padded(st.montR2.data(), mm);
      st.montModulus.assign(m, m + n);
    }
    mm.r2 = st.montR2.data();
    std::vector<u64>& scratch = st.powScratch;
    const size_t need = mp::PowModScratch(n, BitLength(exp.d, exp.n));
    if (scratch.size() < need) scratch.resize(need);
    mp::PowMod(mp::ActiveKernel(), acc, g, exp.d, exp.n, BitLength(exp.d, exp.n), mm, scratch.data());
    WipeScratch(need);
  } else {
    PlainEngine eng;
    eng.n = n;
    eng.m = mod.d;
    eng.mn = mod.n;
    SlidingPower(eng, acc, g, exp.d, exp.n);
    WipeScratch((size_t{1} << (WindowBits(BitLength(exp.d, exp.n)) - 1)) * n);
  }
  mp::FromLimbs(result, acc, 2 * n);
  Store(X, result, 2 * n, false);
}

void powermodg_sec(GiantInt X, const TGiantInt* E, const TGiantInt* M) {
  const int mn = Len(M);
  if (mn == 0) Fail("Zero division in powermodg_sec");
  if (Negative(M)) Fail("Negative divisor is not enabled in powermodg_sec");
  if (!(M->Digits[0] & 1)) Fail("Even modulus in powermodg_sec");
  // Copies first, so that X may be the same record as E or M; wiped before returning.
  struct Secrets {
    Mag<kMaxDigits> base, exp;
    u64 g[kMaxLimbs], r[kMaxLimbs];
    ~Secrets() { SecureWipe(this, sizeof *this); }
  } sec;
  Mag<kMaxDigits> mod;
  mod.n = mn;
  std::memcpy(mod.d, M->Digits, sizeof(u32) * mn);
  sec.base.n = Len(X);
  std::memcpy(sec.base.d, X->Digits, sizeof(u32) * sec.base.n);
  sec.exp.n = Len(E);
  std::memcpy(sec.exp.d, E->Digits, sizeof(u32) * sec.exp.n);
  const bool baseNegative = Negative(X);

  const int n = (mn + 1) / 2;
  // A base of more limbs than the modulus is first reduced by long division, whose time
  // depends on it; one of up to n limbs (every base below the modulus) goes in as it is.
  if ((sec.base.n + 1) / 2 > n)
    DivMag(sec.base.d, sec.base.n, mod.d, mod.n, nullptr, nullptr, sec.base.d, &sec.base.n);
  std::memset(sec.g, 0, sizeof(u64) * n);
  mp::ToLimbs(sec.g, sec.base.d, sec.base.n);
  u64 m[kMaxLimbs];
  mp::ToLimbs(m, mod.d, mod.n);
  const mp::MontModulus mm{m, n, mp::NegInverse64(m[0])};
  // The exponent's length that steers the work: the modulus's digit count, or the exponent's
  // own when it has more digits. So for every exponent below the modulus (a private RSA
  // exponent) the time depends on the modulus alone.
  const int ebits = 32 * std::max(sec.exp.n, mn);
  std::vector<u64>& scratch = State().powScratch;
  const size_t need = mp::PowModSecScratch(n);
  if (scratch.size() < need) scratch.resize(need);
  mp::PowModSec(mp::ActiveKernel(), sec.r, sec.g, baseNegative, sec.exp.d, sec.exp.n, ebits, mm, scratch.data());
  u32 result[kMaxDigits + 2];
  mp::FromLimbs(result, sec.r, 2 * n);
  Store(X, result, 2 * n, false);
  SecureWipe(result, sizeof(u32) * 2 * n);
}

}  // namespace qz
