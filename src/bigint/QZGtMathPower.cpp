#include "bigint/QZGtMath.h"

#include "bigint/internal/QZGtMathInternal.h"
#include "bigint/internal/QZMpMont.h"
#include "bigint/internal/QZMpSliding.h"
#include "framework/SecureMem.h"

namespace qz {

using namespace gt;

// ---- Modular exponentiation ------------------------------------------------------------------

namespace {

// Multiplication modulo any m > 1 by long division (for even moduli).
struct PlainEngine {
  int n;  // limbs
  const u32* m;
  int mn;  // digits of m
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

// The operands of an exponentiation, copied before the result is written, so that X may be the
// same record as E or M.
struct Operands {
  Mag<kMaxDigits> base, exp, mod;
  bool baseNegative;
  Operands(const TGiantInt* X, const TGiantInt* E, const TGiantInt* M) : baseNegative(Negative(X)) {
    base.n = Len(X);
    std::memcpy(base.d, X->Digits, sizeof(u32) * base.n);
    exp.n = Len(E);
    std::memcpy(exp.d, E->Digits, sizeof(u32) * exp.n);
    mod.n = Len(M);
    std::memcpy(mod.d, M->Digits, sizeof(u32) * mod.n);
  }
};

// X := base^|exp| mod mod for a positive modulus, by sliding windows: in Montgomery form for an
// odd modulus, by long division for an even one. Touches no prepared divisor.
void Raise(GiantInt X, Operands& o) {
  Mag<kMaxDigits>& base = o.base;
  const Mag<kMaxDigits>&exp = o.exp, &mod = o.mod;
  if (exp.n == 0) {
    SetWord(X, 1, false);
    return;
  }
  if (mod.n == 1 && mod.d[0] == 1) {
    SetZero(X);
    return;
  }
  // The base's non-negative residue.
  if (mp::Compare(base.d, base.n, mod.d, mod.n) >= 0)
    DivMag(base.d, base.n, mod.d, mod.n, nullptr, nullptr, base.d, &base.n);
  if (o.baseNegative && base.n != 0) {
    mp::Sub(base.d, mod.d, mod.n, base.d, base.n);
    base.n = mp::Trim(base.d, mod.n);
  }
  if (base.n == 0) {
    SetZero(X);
    return;
  }
  const int n = (mod.n + 1) / 2;
  const int ebits = BitLength(exp.d, exp.n);
  u64 m[kMaxLimbs], g[kMaxLimbs], acc[kMaxLimbs];
  std::memset(g, 0, sizeof g[0] * n);
  mp::ToLimbs(m, mod.d, mod.n);
  mp::ToLimbs(g, base.d, base.n);
  UnitState& st = State();
  std::vector<u64>& scratch = st.powScratch;
  if (mod.d[0] & 1) {
    mp::MontModulus mm{m, n, mp::NegInverse64(m[0])};
    // R^2 mod m is kept for the last modulus: repeated operations under one public key
    // (verifying many signatures of one CA) skip its long division.
    if (st.montModulus.size() != static_cast<size_t>(n) ||
        std::memcmp(st.montModulus.data(), m, sizeof(u64) * n) != 0) {
      st.montModulus.clear();
      st.montR2.resize(static_cast<size_t>(mp::MontLimbs(n)));
      mp::MontR2Padded(st.montR2.data(), mm);
      st.montModulus.assign(m, m + n);
    }
    mm.r2 = st.montR2.data();
    const size_t need = mp::PowModScratch(n, ebits);
    if (scratch.size() < need) scratch.resize(need);
    if (base.n == 1 && base.d[0] == 2)
      mp::PowModOfTwo(mp::ActiveKernel(), acc, exp.d, ebits, mm, scratch.data());
    else
      mp::PowMod(mp::ActiveKernel(), acc, g, exp.d, exp.n, ebits, mm, scratch.data());
    WipeScratch(need);
  } else {
    PlainEngine eng;
    eng.n = n;
    eng.m = mod.d;
    eng.mn = mod.n;
    const size_t table = mp::SlidingTableEntries(ebits) * static_cast<size_t>(n);
    if (scratch.size() < table + n) scratch.resize(table + n);
    mp::SlidingPower(eng, n, acc, g, exp.d, ebits, scratch.data(), scratch.data() + table);
    WipeScratch(table + n);
  }
  u32 result[kMaxDigits + 2];
  mp::FromLimbs(result, acc, 2 * n);
  Store(X, result, 2 * n, false);
}

}  // namespace

void powermodg(GiantInt X, const TGiantInt* E, const TGiantInt* M) {
  Operands o(X, E, M);
  Temps t(1);
  gtog(M, t[0]);
  itog(1, X);
  gtodivisor(t[0]);  // raises for a zero or negative modulus, with X already 1
  Raise(X, o);
}

void powermodg_pub(GiantInt X, const TGiantInt* E, const TGiantInt* M) {
  CheckDivisor(M, "Zero division in powermodg_pub", "Negative divisor is not enabled in powermodg_pub");
  Operands o(X, E, M);
  Raise(X, o);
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
  if ((sec.base.n + 1) / 2 > n) DivMag(sec.base.d, sec.base.n, mod.d, mod.n, nullptr, nullptr, sec.base.d, &sec.base.n);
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
