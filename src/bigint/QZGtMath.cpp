#include "bigint/QZGtMath.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "bigint/internal/QZMpMont.h"
#include "bigint/internal/QZMpWords.h"
#include "coding/QZUtils.h"
#include "framework/Random.h"

namespace qz {

using mp::u128;
using mp::u32;
using mp::u64;

namespace {

constexpr int kMaxDigits = kGiantIntDigits;
constexpr int kMaxLimbs = kMaxDigits / 2;

[[noreturn]] void Fail(const char* message) { throw EGiantIntError(message); }

// ---- Unit state ------------------------------------------------------------------------------

struct Slot {
  GiantInt record = nullptr;
  // Set when the slot was given back while an exception was unwinding: its digits above the
  // size may then hold anything, so the next popg clears the whole record.
  bool dirty = false;
};

struct UnitState {
  std::vector<Slot> slots;  // grown 16 at a time, never shrunk before shutdown
  int32_t inUse = 0;
  // The prepared divisor (a copy; the reductions by it are exact long divisions).
  GiantInt divisor = nullptr;
  std::vector<u64> montModulus, montR2;  // the last odd modulus of powermodg and its R^2 mod m
  std::vector<u64> powScratch;  // the exponentiations' tables and scratch, grown, never shrunk

  UnitState() { divisor = NewGiantInt(); }
  ~UnitState() {
    FreeGiantInt(divisor);
    divisor = nullptr;
    for (Slot& s : slots) FreeGiantInt(s.record);
  }
};

UnitState& State() {
  static UnitState state;
  return state;
}

// Temporaries for the length of one operation: given back on every path, exceptions included.
class Temps {
 public:
  explicit Temps(int count) : base_(State().inUse), exceptions_(std::uncaught_exceptions()) {
    for (int i = 0; i < count; ++i) items_[i] = popg();
  }
  ~Temps() {
    UnitState& s = State();
    if (std::uncaught_exceptions() > exceptions_)
      for (int32_t i = base_; i < s.inUse; ++i) s.slots[i].dirty = true;
    s.inUse = base_;
  }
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
int CountedSize(const TGiantInt* g) {
  const int64_t s = g->SignedSize;
  const int64_t n = s < 0 ? -s : s;
  if (n > kMaxDigits) Fail("Invalid GiantInt size");
  return static_cast<int>(n);
}

// The significant digit count (counted digits without zero top digits).
int Len(const TGiantInt* g) { return mp::Trim(g->Digits, CountedSize(g)); }

bool Negative(const TGiantInt* g) { return g->SignedSize < 0; }

// G := sign * d[0..n); d may be G's own digits. Clears G's old digits above the result.
void Store(GiantInt g, const u32* d, int n, bool negative) {
  const int old = CountedSize(g);
  n = mp::Trim(d, n);
  if (d != g->Digits) std::memmove(g->Digits, d, sizeof(u32) * n);
  if (old > n) std::memset(g->Digits + n, 0, sizeof(u32) * (old - n));
  g->SignedSize = n == 0 ? 0 : (negative ? -n : n);
}

void SetZero(GiantInt g) { Store(g, g->Digits, 0, false); }

// Exchanges two values without copying whole records; both keep a clean tail.
void Swap(GiantInt a, GiantInt b) {
  const int n = std::max(CountedSize(a), CountedSize(b));
  std::swap_ranges(a->Digits, a->Digits + n, b->Digits);
  std::swap(a->SignedSize, b->SignedSize);
}

void SetWord(GiantInt g, u32 w, bool negative) {
  const int old = CountedSize(g);
  if (old > 1) std::memset(g->Digits + 1, 0, sizeof(u32) * (old - 1));
  g->Digits[0] = w;
  g->SignedSize = w == 0 ? 0 : (negative ? -1 : 1);
}

int BitLength(const u32* d, int n) { return n == 0 ? 0 : 32 * n - __builtin_clz(d[n - 1]); }

// A non-negative magnitude of up to `Cap` digits on the C++ stack.
template <int Cap>
struct Mag {
  u32 d[Cap];
  int n = 0;
};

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

void CheckDivisor(const TGiantInt* d, const char* zero, const char* negative) {
  if (Len(d) == 0) Fail(zero);
  if (Negative(d)) Fail(negative);
}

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

// ---- Start-up, allocation, temporaries --------------------------------------------------------

void InitializeGtMath() { State(); }

GiantInt NewGiantInt() { return new TGiantInt{}; }

void FreeGiantInt(GiantInt G) { delete G; }

GiantInt popg() {
  UnitState& s = State();
  if (s.inUse == static_cast<int32_t>(s.slots.size())) s.slots.resize(s.slots.size() + 16);
  Slot& slot = s.slots[s.inUse];
  if (!slot.record) {
    slot.record = NewGiantInt();
  } else if (slot.dirty || std::abs(static_cast<int64_t>(slot.record->SignedSize)) > kMaxDigits) {
    clearg(slot.record);
  } else {
    // The clean tail of a given-back temporary means only its counted digits can be non-zero.
    std::memset(slot.record->Digits, 0, sizeof(u32) * CountedSize(slot.record));
    slot.record->SignedSize = 0;
  }
  slot.dirty = false;
  ++s.inUse;
  return slot.record;
}

void pushg(int32_t Count) {
  if (Count <= 0) return;  // a negative count would hand the same records out twice
  UnitState& s = State();
  s.inUse = Count >= s.inUse ? 0 : s.inUse - Count;
}

int32_t GiantIntTemporariesInUse() { return State().inUse; }

void clearg(GiantInt G) { std::memset(G, 0, sizeof(TGiantInt)); }

// ---- Assignment and conversion ---------------------------------------------------------------

void gtog(const TGiantInt* Src, GiantInt Dst) {
  if (Src == Dst) return;
  const int n = CountedSize(Src);
  const int old = CountedSize(Dst);
  mp::CopyWords(Dst->Digits, Src->Digits, n);
  if (old > n) mp::ZeroWords(Dst->Digits + n, old - n);
  Dst->SignedSize = Src->SignedSize;
}

void itog(int32_t I, GiantInt G) {
  clearg(G);
  if (I == 0) return;
  const u32 mag = I < 0 ? 0u - static_cast<u32>(I) : static_cast<u32>(I);  // -2^31 gives 2^31
  G->Digits[0] = mag;
  G->SignedSize = I < 0 ? -1 : 1;
}

void utog(uint32_t U, GiantInt G) {
  clearg(G);
  G->Digits[0] = U;
  G->SignedSize = U ? 1 : 0;
}

int32_t gtoi(const TGiantInt* G) {
  const int n = CountedSize(G);
  if (n == 0) return 0;
  if (n >= 2) Fail("Giant too large for gtoi");
  const u32 d = G->Digits[0];
  return static_cast<int32_t>(Negative(G) ? 0u - d : d);  // wraps as 32-bit arithmetic does
}

void pdwtog(const uint32_t* Words, int32_t Count, GiantInt G) {
  int64_t n = Count < 0 ? -static_cast<int64_t>(Count) : Count;
  if (n > kMaxDigits) n = kMaxDigits;
  if (n > 0) std::memmove(G->Digits, Words, sizeof(u32) * n);
  const int t = mp::Trim(G->Digits, static_cast<int>(n));
  G->SignedSize = t == 0 ? 0 : (Count < 0 ? -t : t);
}

void pbtog(const void* Bytes, int32_t Count, GiantInt G, bool Reverse) {
  if (Count > 4 * kMaxDigits) Fail("Assignment overflow in pbtog");
  clearg(G);
  if (Count <= 0) return;
  const auto* p = static_cast<const uint8_t*>(Bytes);
  for (int32_t i = 0; i < Count; ++i) {
    const uint8_t byte = Reverse ? p[Count - 1 - i] : p[i];
    G->Digits[i / 4] |= static_cast<u32>(byte) << (8 * (i % 4));
  }
  G->SignedSize = mp::Trim(G->Digits, (Count + 3) / 4);
}

void gtopb(const TGiantInt* G, void* Dest, int32_t Count, bool Reverse) {
  if (Count > 4 * kMaxDigits) Fail("Assignment overflow in gtopb");
  if (Count <= 0) return;
  const int n = Len(G);
  auto* out = static_cast<uint8_t*>(Dest);
  for (int32_t i = 0; i < Count; ++i) {
    const uint8_t byte = i / 4 < n ? static_cast<uint8_t>(G->Digits[i / 4] >> (8 * (i % 4))) : 0;
    out[Reverse ? Count - 1 - i : i] = byte;
  }
}

// ---- Inspection and sign ---------------------------------------------------------------------

bool iszero(const TGiantInt* G) { return Len(G) == 0; }

bool isone(const TGiantInt* G) { return G->SignedSize == 1 && G->Digits[0] == 1; }

bool isodd(const TGiantInt* G) { return G->SignedSize != 0 && (G->Digits[0] & 1); }

int32_t signg(const TGiantInt* G) {
  if (Len(G) == 0) return 0;
  return Negative(G) ? -1 : 1;
}

void absg(GiantInt G) {
  CountedSize(G);
  if (G->SignedSize < 0) G->SignedSize = -G->SignedSize;
}

void negg(GiantInt G) {
  CountedSize(G);
  G->SignedSize = -G->SignedSize;
}

void justg(GiantInt G) {
  const int n = Len(G);
  G->SignedSize = n == 0 ? 0 : (Negative(G) ? -n : n);
}

int32_t bytelen(const TGiantInt* G) {
  const int n = Len(G);
  return n == 0 ? 0 : (BitLength(G->Digits, n) + 7) / 8;
}

int32_t bitlen(const TGiantInt* G) {
  const int n = Len(G);
  return BitLength(G->Digits, n);
}

int32_t bitval(const TGiantInt* G, int32_t Bit) {
  if (Bit < 0 || Bit >= kGiantIntBits) Fail("Bit index out of range in bitval");
  const int n = Len(G);
  if (Bit / 32 >= n) return 0;
  return static_cast<int32_t>(G->Digits[Bit / 32] & (u32{1} << (Bit % 32)));
}

// ---- Hexadecimal text ------------------------------------------------------------------------

// The digit array is little-endian bytes on every supported host, so the text is the array's
// bytes in reverse order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are read as little-endian bytes");

std::string GiantIntToHex(const TGiantInt* G, bool AddZeroByte) {
  if (!G || iszero(G) || Negative(G)) return std::string();
  std::string text = BytesToHexStr(G->Digits, 4 * CountedSize(G), true);
  if (AddZeroByte && text.compare(0, 2, "00") != 0) text.insert(0, "00");
  return text;
}

void HexToGiantInt(const std::string& Hex, GiantInt G) {
  if (Hex.size() > 8u * kMaxDigits) Fail("Assignment overflow in HexToGiantInt");
  // Decoded aside first, so that a bad character leaves G as it was.
  u32 digits[kMaxDigits];
  const int32_t bytes = HexStrNeedsBytes(Hex);
  const int n = (bytes + 3) / 4;
  if (n) digits[n - 1] = 0;
  HexStrToBytes(Hex, digits, true);
  clearg(G);
  std::memcpy(G->Digits, digits, sizeof(u32) * n);
  G->SignedSize = mp::Trim(G->Digits, n);
}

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
  const int old = CountedSize(B);  // above Len(B) only for a record that randg left unnormalised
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
  } else {
    PlainEngine eng;
    eng.n = n;
    eng.m = mod.d;
    eng.mn = mod.n;
    SlidingPower(eng, acc, g, exp.d, exp.n);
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
    ~Secrets() { mp::SecureWipe(this, sizeof *this); }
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
  mp::SecureWipe(result, sizeof(u32) * 2 * n);
}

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

bool invmodg(const TGiantInt* N, GiantInt X) {
  modg(N, X);
  if (isone(X)) return true;
  Temps t(5);
  const GiantInt g = t[0], a = t[1], b = t[2], q = t[3], p = t[4];
  itog(1, g);
  gtog(N, a);
  gtog(X, b);
  SetZero(X);
  while (!iszero(b)) {
    gtog(a, q);
    divg(b, q);
    // (a, b) := (b, a - q*b)
    gtog(b, p);
    mulg(q, p);
    subg(p, a);
    Swap(a, b);
    // (x, g) := (g, x - q*g)
    gtog(g, p);
    mulg(q, p);
    subg(p, X);
    Swap(X, g);
  }
  if (isone(a)) {
    if (signg(X) < 0) addg(N, X);
    return true;
  }
  gtog(a, X);
  return false;
}

bool binvg(const TGiantInt* N, GiantInt X) {
  modg(N, X);
  if (isone(X)) return true;
  Temps t(5);
  const GiantInt a = t[0], r = t[1], b = t[2], q = t[3], p = t[4];
  itog(1, a);
  gtog(N, r);
  gtog(X, b);
  SetZero(X);
  while (!iszero(b)) {
    gtog(r, q);
    bdivg(b, q);
    // (x, a) := (a, x - q*a)
    gtog(a, p);
    mulg(q, p);
    subg(p, X);
    Swap(X, a);
    // (r, b) := (b, r - q*b)
    gtog(b, p);
    mulg(q, p);
    subg(p, r);
    Swap(r, b);
  }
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
