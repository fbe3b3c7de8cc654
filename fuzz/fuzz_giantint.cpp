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
  // gcd and the three inverses modulo |a| agree with each other: an inverse times |b| is 1
  // modulo |a|; without one, invmodg and binvg leave the gcd of |a| and |b| mod |a|, which
  // gcdg finds too, and mod_inverse leaves |b| as it was.
  if (!iszero(a) && bitlen(a) <= 2048 && bitlen(b) <= 2048) {
    Owned n, x, g, y;
    gtog(a, n);
    absg(n);
    gtog(b, x);
    absg(x);
    gtog(x, g);
    modg(n, g);
    gcdg(n, g);  // gcd(|a|, |b| mod |a|); |a| itself when |a| divides b
    Check(WellFormed(g) && signg(g) > 0);
    for (int fn = 0; fn < 3; ++fn) {
      gtog(b, y);
      absg(y);
      const bool ok = fn == 0 ? invmodg(n, y) : fn == 1 ? binvg(n, y) : mod_inverse(n, y);
      Check(WellFormed(y));
      Check(ok == isone(g));
      if (ok) {
        if (isone(n)) continue;  // every number is its own inverse modulo 1
        Check(signg(y) >= 0 && compg(y, n) < 0);
        mulg(x, y);
        modg(n, y);
        Check(isone(y));
      } else if (fn < 2) {
        Check(compg(y, g) == 0);
      } else {
        Check(compg(y, x) == 0);
      }
    }
  }
  // Division by one word: q * |w| + r == |b| with 0 <= r < |w|, the quotient's sign the product's.
  {
    const int32_t w = static_cast<int32_t>(static_cast<uint32_t>(data[size - 1]) << 24 | data[size - 2] << 16 |
                                           data[size - 3] << 8 | data[0]);
    if (w != 0) {
      Owned wq, wg;
      gtog(b, wq);
      const int32_t rem = idivg(w, wq);
      Check(WellFormed(wq) && rem >= 0 && imodg(w, b) == rem);
      Check(iszero(wq) || (signg(wq) < 0) == ((signg(b) < 0) != (w < 0)));
      const uint32_t mag = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
      Check(static_cast<uint32_t>(rem) < mag);
      utog(mag, wg);
      absg(wq);
      mulg(wg, wq);
      iaddg(rem, wq);
      gtog(b, wg);
      absg(wg);
      Check(compg(wq, wg) == 0);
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
