#include "bigint/QZMpMont.h"

#include <cstring>

namespace qz::mp {

namespace {

// r := x + hi * R, reduced once by m, for x + hi * R < 2m (hi is 0 or 1). The difference is
// always computed and the choice made by a mask, so no branch depends on the value. r must not
// overlap x.
void FinalSub(u64* r, const u64* x, u64 hi, const u64* m, int n) {
  u64 borrow = 0;
  for (int j = 0; j < n; ++j) {
    const u128 d = static_cast<u128>(x[j]) - m[j] - borrow;
    r[j] = static_cast<u64>(d);
    borrow = static_cast<u64>(d >> 64) & 1;
  }
  // x itself is kept exactly when it is below m: no carry limb and a borrow out.
  const u64 keep = 0 - (borrow & (hi ^ 1));
  for (int j = 0; j < n; ++j) r[j] = (r[j] & ~keep) | (x[j] & keep);
}

template <class Ops>
struct Mont {
  static void Mul(u64* r, const u64* a, const u64* b, const MontModulus& mod, u64* t) {
    const int n = mod.n;
    const size_t sn = static_cast<size_t>(n);
    // Row i works on t[i..i+n] with the limb above it in hi. The value there stays below
    // a + m < 2R, so hi is 0 or 1; after the last row it is below 2m.
    std::memset(t, 0, sizeof(u64) * sn);
    u64 hi = 0;
    for (int i = 0; i < n; ++i) {
      u64* ti = t + i;
      u128 top = static_cast<u128>(hi) + Ops::AddMul1(ti, a, sn, b[i]);
      const u64 u = ti[0] * mod.minv;  // makes ti[0] + u*m[0] == 0 mod 2^64
      top += Ops::AddMul1(ti, mod.m, sn, u);
      ti[n] = static_cast<u64>(top);
      hi = static_cast<u64>(top >> 64);
    }
    FinalSub(r, t + n, hi, mod.m, n);
  }

  // r := t / R mod m for t[0..2n) < m * R; destroys t.
  static void Redc(u64* r, u64* t, const MontModulus& mod) {
    const int n = mod.n;
    u64 hi = 0;  // the carry beyond t[i+n-1], 0 or 1: t stays below 2 * m * R
    for (int i = 0; i < n; ++i) {
      const u64 u = t[i] * mod.minv;
      const u128 s = static_cast<u128>(t[i + n]) + Ops::AddMul1(t + i, mod.m, static_cast<size_t>(n), u) + hi;
      t[i + n] = static_cast<u64>(s);
      hi = static_cast<u64>(s >> 64);
    }
    FinalSub(r, t + n, hi, mod.m, n);
  }

  static void Sqr(u64* r, const u64* a, const MontModulus& mod, u64* t) {
    SqrWith<Ops>(t, a, mod.n);
    Redc(r, t, mod);
  }
};

// Bits [pos, pos + w) of e[0..ed), zero past the end; pos is public, the bits may be secret.
u32 Window(const u32* e, int ed, int pos, int w) {
  const int i = pos / 32;
  const u64 lo = i < ed ? e[i] : 0;
  const u64 hi = i + 1 < ed ? e[i + 1] : 0;
  return static_cast<u32>(((lo | hi << 32) >> (pos % 32)) & ((u64{1} << w) - 1));
}

// out := table[index] (entries of n limbs), reading every entry and keeping one by a mask,
// so that neither an address nor a branch depends on index.
void SelectEntry(u64* out, const u64* table, int entries, int n, u32 index) {
  std::memset(out, 0, sizeof(u64) * static_cast<size_t>(n));
  for (int k = 0; k < entries; ++k) {
    const u64 d = static_cast<u64>(static_cast<u32>(k) ^ index);
    const u64 mask = ((d | (0 - d)) >> 63) - 1;  // all ones exactly when k == index
    const u64* row = table + static_cast<size_t>(k) * n;
    for (int j = 0; j < n; ++j) out[j] |= row[j] & mask;
  }
}

int SlidingWindowBits(int ebits) {
  if (ebits > 1536) return 6;
  if (ebits > 384) return 5;
  if (ebits > 96) return 4;
  if (ebits > 24) return 3;
  return 1;
}

// The constant-time windows: 5 bits from 256 exponent bits up (32 entries of 2048 bits fit in
// the first-level cache), fewer for short exponents, where the table would cost more than it
// saves.
int FixedWindowBits(int ebits) {
  if (ebits > 256) return 5;
  if (ebits > 64) return 4;
  return 3;
}
constexpr int kMaxFixedWindow = 5;

template <class Ops>
void Sliding(u64* acc, const u64* g, const u32* e, int ebits, const MontModulus& mod, u64* scratch) {
  using M = Mont<Ops>;
  const int n = mod.n;
  const int w = SlidingWindowBits(ebits);
  auto bit = [e](int i) { return (e[i / 32] >> (i % 32)) & 1; };
  const size_t entries = size_t{1} << (w - 1);
  u64* table = scratch;  // table[k] = g^(2k+1)
  u64* g2 = table + entries * n;
  u64* t = g2 + n;
  std::memcpy(table, g, sizeof(u64) * n);
  if (entries > 1) {
    M::Sqr(g2, g, mod, t);
    for (size_t k = 1; k < entries; ++k) M::Mul(&table[k * n], &table[(k - 1) * n], g2, mod, t);
  }
  bool started = false;
  int i = ebits - 1;
  while (i >= 0) {
    if (!bit(i)) {
      M::Sqr(acc, acc, mod, t);
      --i;
      continue;
    }
    int j = i - w + 1 > 0 ? i - w + 1 : 0;
    while (!bit(j)) ++j;  // the window i..j ends in a set bit, so its value is odd
    u32 value = 0;
    for (int k = i; k >= j; --k) value = (value << 1) | bit(k);
    if (started) {
      for (int k = i; k >= j; --k) M::Sqr(acc, acc, mod, t);
      M::Mul(acc, acc, &table[(value >> 1) * n], mod, t);
    } else {
      std::memcpy(acc, &table[(value >> 1) * n], sizeof(u64) * n);
      started = true;
    }
    i = j - 1;
  }
}

template <class Ops>
void Power(u64* r, const u64* g, const u32* e, int ed, int ebits, const MontModulus& mod, u64* scratch) {
  (void)ed;
  using M = Mont<Ops>;
  const int n = mod.n;
  u64* r2 = scratch;
  u64* gm = r2 + n;
  u64* acc = gm + n;
  u64* t = acc + n;
  u64* rest = t + 2 * n;
  if (mod.r2) std::memcpy(r2, mod.r2, sizeof(u64) * n);
  else MontR2(r2, mod);
  M::Mul(gm, g, r2, mod, t);  // into Montgomery form
  Sliding<Ops>(acc, gm, e, ebits, mod, rest);
  // Out of Montgomery form: REDC of acc itself.
  std::memcpy(t, acc, sizeof(u64) * n);
  std::memset(t + n, 0, sizeof(u64) * n);
  M::Redc(r, t, mod);
}

template <class Ops>
void PowerSec(u64* r, const u64* g, bool negateBase, const u32* e, int ed, int ebits, const MontModulus& mod,
              u64* scratch) {
  using M = Mont<Ops>;
  const int n = mod.n;
  const int w = FixedWindowBits(ebits);
  const int entries = 1 << w;
  u64* table = scratch;  // table[k] = g^k in Montgomery form
  u64* acc = table + static_cast<size_t>(entries) * n;
  u64* entry = acc + n;
  u64* t = entry + n;
  u64* r2 = t + 2 * n;
  MontR2(r2, mod);
  // table[0] = R mod m (one), table[1] = g R mod m, then each the one before times g.
  std::memset(entry, 0, sizeof(u64) * n);
  entry[0] = 1;
  M::Mul(table, r2, entry, mod, t);
  M::Mul(table + n, g, r2, mod, t);
  if (negateBase) {
    // -g R mod m: m - x lies in (0, m], and the masked subtraction maps m to 0.
    u64 borrow = 0;
    for (int j = 0; j < n; ++j) {
      const u128 d = static_cast<u128>(mod.m[j]) - table[n + j] - borrow;
      entry[j] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
    FinalSub(table + n, entry, 0, mod.m, n);
  }
  for (int k = 2; k < entries; ++k)
    M::Mul(table + static_cast<size_t>(k) * n, table + static_cast<size_t>(k - 1) * n, table + n, mod, t);
  // Windows aligned at bit 0, the top one possibly partial; every window costs w squarings and
  // one multiplication, also when its bits are zero (table[0] is one).
  const int windows = ebits <= 0 ? 0 : (ebits + w - 1) / w;
  if (windows == 0) {
    std::memcpy(acc, table, sizeof(u64) * n);
  } else {
    SelectEntry(acc, table, entries, n, Window(e, ed, (windows - 1) * w, w));
    for (int k = windows - 2; k >= 0; --k) {
      for (int s = 0; s < w; ++s) M::Sqr(acc, acc, mod, t);
      SelectEntry(entry, table, entries, n, Window(e, ed, k * w, w));
      M::Mul(acc, acc, entry, mod, t);
    }
  }
  std::memcpy(t, acc, sizeof(u64) * n);
  std::memset(t + n, 0, sizeof(u64) * n);
  M::Redc(r, t, mod);
  SecureWipe(scratch, sizeof(u64) * PowModSecScratch(n));
}

}  // namespace

void MontMul(Kernel k, u64* r, const u64* a, const u64* b, const MontModulus& mod, u64* t) {
  if (k == Kernel::Adx)
    Mont<AdxOps>::Mul(r, a, b, mod, t);
  else
    Mont<PortableOps>::Mul(r, a, b, mod, t);
}

void MontSqr(Kernel k, u64* r, const u64* a, const MontModulus& mod, u64* t) {
  if (k == Kernel::Adx)
    Mont<AdxOps>::Sqr(r, a, mod, t);
  else
    Mont<PortableOps>::Sqr(r, a, mod, t);
}

void MontR2(u64* r2, const MontModulus& mod) {
  const int n = mod.n;
  // 2^(128n) as 4n + 1 digits over m's digits; DivRem works on 32-bit digit arrays.
  u32 big[4 * 512 + 1], md[2 * 512], rem[2 * 512], work[(4 * 512 + 2) + 2 * 512];
  std::memset(big, 0, sizeof(u32) * 4 * n);
  big[4 * n] = 1;
  FromLimbs(md, mod.m, 2 * n);
  const int mn = md[2 * n - 1] ? 2 * n : 2 * n - 1;
  DivRem(nullptr, rem, big, 4 * n + 1, md, mn, work);
  if (mn < 2 * n) rem[2 * n - 1] = 0;
  ToLimbs(r2, rem, 2 * n);
}

size_t PowModScratch(int n, int ebits) {
  const size_t entries = size_t{1} << (SlidingWindowBits(ebits) - 1);
  return (entries + 1 + 2) * static_cast<size_t>(n) + 5 * static_cast<size_t>(n);
}

size_t PowModSecScratch(int n) { return ((size_t{1} << kMaxFixedWindow) + 5) * static_cast<size_t>(n); }

void PowMod(Kernel k, u64* r, const u64* g, const u32* e, int ed, int ebits, const MontModulus& mod,
            u64* scratch) {
  if (k == Kernel::Adx)
    Power<AdxOps>(r, g, e, ed, ebits, mod, scratch);
  else
    Power<PortableOps>(r, g, e, ed, ebits, mod, scratch);
}

void PowModSec(Kernel k, u64* r, const u64* g, bool negateBase, const u32* e, int ed, int ebits,
               const MontModulus& mod, u64* scratch) {
  if (k == Kernel::Adx)
    PowerSec<AdxOps>(r, g, negateBase, e, ed, ebits, mod, scratch);
  else
    PowerSec<PortableOps>(r, g, negateBase, e, ed, ebits, mod, scratch);
}

void SecureWipe(void* p, size_t n) {
  std::memset(p, 0, n);
  asm volatile("" : : "r"(p) : "memory");  // the zeros must reach memory
}

}  // namespace qz::mp
