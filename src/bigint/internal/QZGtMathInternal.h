// What the source files of the big-integer unit (QZGtMath*.cpp) share behind its one public
// header: the unit's state, the temporaries of one operation and the record helpers. Internal
// to the bigint subsystem.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "bigint/QZGtMath.h"
#include "bigint/internal/QZMpWords.h"

namespace qz::gt {

using mp::u128;
using mp::u32;
using mp::u64;

constexpr int kMaxDigits = kGiantIntDigits;
constexpr int kMaxLimbs = kMaxDigits / 2;

[[noreturn]] inline void Fail(const char* message) { throw EGiantIntError(message); }

// ---- Unit state ------------------------------------------------------------------------------

struct Slot {
  GiantInt record = nullptr;
  // Set when the slot was given back while an exception was unwinding: its digits above the
  // size may then hold anything, so the whole record is cleared.
  bool dirty = false;
};

// The unit's state belongs to the thread that uses it: its temporaries, its prepared divisor,
// the Montgomery values of its last odd modulus and the exponentiations' scratch. Separate
// threads therefore never meet in it, and what a thread prepared (the divisor after powermodg)
// stays its own. Everything here is wiped when the thread ends.
struct UnitState {
  std::vector<Slot> slots;  // grown 16 at a time, never shrunk before the thread ends
  int32_t inUse = 0;
  // The prepared divisor (a copy; the reductions by it are exact long divisions).
  GiantInt divisor = nullptr;
  std::vector<u64> montModulus, montR2;  // the last odd modulus of powermodg and its R^2 mod m
  std::vector<u64> powScratch;           // the exponentiations' tables and scratch, grown, never shrunk

  UnitState() { divisor = NewGiantInt(); }
  ~UnitState();
  UnitState(const UnitState&) = delete;
  UnitState& operator=(const UnitState&) = delete;
};

// The calling thread's state.
UnitState& State();

// Wipes the first `limbs` limbs of the thread's exponentiation scratch: the tables hold powers
// of the base and the padded modulus, which may be secret (a prime under test).
void WipeScratch(size_t limbs);

// Gives back the temporaries above `base`, cleared (wholly when `dirty`): a given-back
// temporary reads zero, and keeps nothing of what it held.
void ReleaseTemporaries(int32_t base, bool dirty);

// Temporaries for the length of one operation: given back on every path, exceptions included.
class Temps {
 public:
  explicit Temps(int count) : base_(State().inUse), exceptions_(std::uncaught_exceptions()) {
    for (int i = 0; i < count; ++i) items_[i] = popg();
  }
  ~Temps() { ReleaseTemporaries(base_, std::uncaught_exceptions() > exceptions_); }
  Temps(const Temps&) = delete;
  Temps& operator=(const Temps&) = delete;
  GiantInt operator[](int i) const { return items_[i]; }

 private:
  int32_t base_;
  int exceptions_;
  GiantInt items_[8] = {};
};

// ---- Record helpers --------------------------------------------------------------------------

// |SignedSize|, checked against the capacity so that a damaged record cannot lead outside it.
inline int CountedSize(const TGiantInt* g) {
  const int64_t s = g->SignedSize;
  const int64_t n = s < 0 ? -s : s;
  if (n > kMaxDigits) Fail("Invalid GiantInt size");
  return static_cast<int>(n);
}

// The significant digit count (counted digits without zero top digits).
inline int Len(const TGiantInt* g) { return mp::Trim(g->Digits, CountedSize(g)); }

inline bool Negative(const TGiantInt* g) { return g->SignedSize < 0; }

// G := sign * d[0..n); d may be G's own digits. Clears G's old digits above the result.
inline void Store(GiantInt g, const u32* d, int n, bool negative) {
  const int old = CountedSize(g);
  n = mp::Trim(d, n);
  if (d != g->Digits) std::memmove(g->Digits, d, sizeof(u32) * n);
  if (old > n) std::memset(g->Digits + n, 0, sizeof(u32) * (old - n));
  g->SignedSize = n == 0 ? 0 : (negative ? -n : n);
}

inline void SetZero(GiantInt g) { Store(g, g->Digits, 0, false); }

// Exchanges two values without copying whole records; both keep a clean tail.
inline void Swap(GiantInt a, GiantInt b) {
  const int n = std::max(CountedSize(a), CountedSize(b));
  std::swap_ranges(a->Digits, a->Digits + n, b->Digits);
  std::swap(a->SignedSize, b->SignedSize);
}

inline void SetWord(GiantInt g, u32 w, bool negative) {
  const int old = CountedSize(g);
  if (old > 1) std::memset(g->Digits + 1, 0, sizeof(u32) * (old - 1));
  g->Digits[0] = w;
  g->SignedSize = w == 0 ? 0 : (negative ? -1 : 1);
}

inline int BitLength(const u32* d, int n) { return n == 0 ? 0 : 32 * n - __builtin_clz(d[n - 1]); }

// A non-negative magnitude of up to `Cap` digits on the C++ stack.
template <int Cap>
struct Mag {
  u32 d[Cap];
  int n = 0;
};

// q := |a| div |b|, r := |a| mod |b| over digit arrays (bn >= 1, trimmed); either may be null.
void DivMag(const u32* a, int an, const u32* b, int bn, u32* q, int* qn, u32* r, int* rn);

inline void CheckDivisor(const TGiantInt* d, const char* zero, const char* negative) {
  if (Len(d) == 0) Fail(zero);
  if (Negative(d)) Fail(negative);
}

}  // namespace qz::gt
