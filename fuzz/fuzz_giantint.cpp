// Big-integer text and arithmetic: the hex reader on arbitrary text, then identities that tie
// the operations to each other on numbers made from the input bytes (no oracle needed).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bigint/QZGtMath.h"

using namespace qz;

namespace {

struct Owned {
  GiantInt g = NewGiantInt();
  ~Owned() { FreeGiantInt(g); }
  operator GiantInt() const { return g; }  // NOLINT
};

void Check(bool ok) {
  if (!ok) std::abort();
}

// Normalised, clean tail, no negative zero.
bool WellFormed(const TGiantInt* g) {
  const int n = std::abs(g->SignedSize);
  if (n > kGiantIntDigits || (n > 0 && g->Digits[n - 1] == 0)) return false;
  for (int i = n; i < kGiantIntDigits; ++i)
    if (g->Digits[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t temps = GiantIntTemporariesInUse();
  // The hex reader: any text either converts or raises, and what converts prints back.
  {
    Owned g;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
      HexToGiantInt(text, g);
      Check(WellFormed(g));
      Owned back;
      HexToGiantInt(GiantIntToHex(g, true), back);
      Check(compg(g, back) == 0);
    } catch (const Exception&) {
    }
  }
  if (size < 4) return 0;
  // Two signed numbers from the bytes: the first byte splits them, the second gives signs.
  const size_t split = 2 + (data[0] * (size - 2)) / 256;
  Owned a, b;
  pbtog(data + 2, static_cast<int32_t>(split - 2), a, false);
  pbtog(data + split, static_cast<int32_t>(size - split), b, true);
  if (data[1] & 1) negg(a);
  if (data[1] & 2) negg(b);
  Owned t, q, r;

  // (b + a) - a == b, also through the same record.
  gtog(b, t);
  addg(a, t);
  Check(WellFormed(t));
  subg(a, t);
  Check(compg(t, b) == 0);
  gtog(a, t);
  subg(t, t);
  Check(t.g->SignedSize == 0);

  // (b * a) div |a| == ±b and the remainder is zero; b == q*|a| + r with |r| < |a|.
  if (!iszero(a)) {
    Owned d;
    gtog(a, d);
    absg(d);
    gtog(b, t);
    mulg(d, t);
    Check(WellFormed(t));
    divg(d, t);
    Check(compg(t, b) == 0);
    gtog(b, q);
    divg(d, q);
    gtog(b, r);
    modg(d, r);
    Check(WellFormed(q) && WellFormed(r));
    gtog(q, t);
    mulg(d, t);
    addg(r, t);
    Check(compg(t, b) == 0);
    // The prepared divisor agrees (when d can be prepared).
    try {
      gtodivisor(d);
      gtog(b, t);
      divgnext(t);
      Check(compg(t, q) == 0);
      gtog(b, t);
      modgnext(t);
      Check(signg(t) >= 0 && compg(t, d) < 0);
    } catch (const EGiantIntError&) {
    }
    // Modular exponentiation against square-and-multiply by mulg and modg, small exponents.
    if (bitlen(d) <= 2048) {
      Owned x, e, y;
      gtog(b, x);
      modg(d, x);
      if (signg(x) < 0) addg(d, x);
      utog(data[size - 1], e);
      itog(1, y);
      for (int i = 7; i >= 0; --i) {
        squareg(y);
        modg(d, y);
        if (data[size - 1] >> i & 1) {
          mulg(x, y);
          modg(d, y);
        }
      }
      if (isone(d)) itog(data[size - 1] == 0 ? 1 : 0, y);
      gtog(b, x);
      powermodg(x, e, d);
      Check(compg(x, y) == 0);
      if (isodd(d)) {  // the constant-time form gives the same, and leaves d prepared
        gtog(b, x);
        powermodg_sec(x, e, d);
        modg(d, y);  // its result is always below M, also 1^0 mod 1
        Check(compg(x, y) == 0);
        gtog(d, x);
        iaddg(1, x);
        modgnext(x);
        Check(isone(x) || isone(d));
      }
    }
  }
  // Shifts: left then right restores the value when it fits.
  const int bits = data[size - 1] * 7;
  gtog(b, t);
  try {
    shlg(bits, t);
    shrg(bits, t);
    Check(compg(t, b) == 0);
  } catch (const EGiantIntError&) {
    Check(compg(t, b) == 0);  // a refused shift leaves the number unchanged
  }
  Check(GiantIntTemporariesInUse() == temps);
  return 0;
}
