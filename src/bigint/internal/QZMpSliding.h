// Left-to-right sliding-window exponentiation over any modular multiplication: the one body
// behind powermodg, whose odd moduli multiply in Montgomery form (QZMpMont.cpp) and whose even
// moduli multiply and reduce by long division (QZGtMathPower.cpp). Internal to the bigint
// subsystem.
//
// The constant-time exponentiation (PowModSec) does not run on this body, because what makes a
// sliding window fast is what a secret exponent must not steer: it skips runs of zero bits (the
// count of squarings between multiplications follows the exponent) and indexes its table by
// exponent bits (the address follows the exponent). A fixed window that costs the same for
// every value and reads its whole table by a mask is a different loop; forcing both through one
// body would make the public one slower or the secret one leak. What they share is what lies
// below the loop: the Montgomery rows, the conversion into and out of Montgomery form, the
// padding of the modulus, and the exponent's bit access.
#pragma once

#include <cstddef>
#include <cstring>

#include "bigint/internal/QZMpWords.h"

namespace qz::mp {

// Where each window size starts to save more multiplications than its table costs (a table
// of 2^(w-1) odd powers against about ebits / (w + 1) multiplications).
inline int SlidingWindowBits(int ebits) {
  if (ebits > 671) return 6;
  if (ebits > 239) return 5;
  if (ebits > 79) return 4;
  if (ebits > 23) return 3;
  return 1;
}

// The table's entries for an exponent of ebits bits: the odd powers g, g^3, ... g^(2^w - 1).
inline size_t SlidingTableEntries(int ebits) { return size_t{1} << (SlidingWindowBits(ebits) - 1); }

// acc := g^e by left-to-right sliding windows over the ebits bits of e (e non-zero, ebits its
// bit length). eng.Sqr(r, a) and eng.Mul(r, a, b) multiply values of n limbs in the engine's
// representation (r may be a). table holds SlidingTableEntries(ebits) * n limbs and g2 n limbs
// of the caller's scratch.
template <class Engine>
void SlidingPower(Engine& eng, int n, u64* acc, const u64* g, const u32* e, int ebits, u64* table, u64* g2) {
  const int w = SlidingWindowBits(ebits);
  auto bit = [e](int i) { return (e[i / 32] >> (i % 32)) & 1; };
  const size_t entries = SlidingTableEntries(ebits);
  const size_t sn = static_cast<size_t>(n);
  std::memcpy(table, g, sizeof(u64) * sn);  // table[k] = g^(2k+1)
  if (entries > 1) {
    eng.Sqr(g2, g);
    for (size_t k = 1; k < entries; ++k) eng.Mul(&table[k * sn], &table[(k - 1) * sn], g2);
  }
  bool started = false;
  int i = ebits - 1;
  while (i >= 0) {
    if (!bit(i)) {
      eng.Sqr(acc, acc);
      --i;
      continue;
    }
    int j = i - w + 1 > 0 ? i - w + 1 : 0;
    while (!bit(j)) ++j;  // the window i..j ends in a set bit, so its value is odd
    u32 value = 0;
    for (int k = i; k >= j; --k) value = (value << 1) | bit(k);
    if (started) {
      for (int k = i; k >= j; --k) eng.Sqr(acc, acc);
      eng.Mul(acc, acc, &table[(value >> 1) * sn]);
    } else {
      std::memcpy(acc, &table[(value >> 1) * sn], sizeof(u64) * sn);
      started = true;
    }
    i = j - 1;
  }
}

}  // namespace qz::mp
