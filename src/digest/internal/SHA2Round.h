// The portable compression step of SHA-256 and SHA-512, which differ only in word size and
// sigma functions (FIPS 180-4, 6.2.2 and 6.4.2, step 3).
#pragma once

namespace qz::sha2 {

// The eight working words rotate one place per step instead of being moved: step J reads a at
// v[(8 - J % 8) % 8]. One round given K[J] + W[J]; S supplies the word size's big sigmas S0, S1.
template <class W, int J, class S>
inline __attribute__((always_inline)) void Round(W (&v)[8], W wk) {
  constexpr int o = (8 - J % 8) % 8;
  const W a = v[o], b = v[(o + 1) % 8], c = v[(o + 2) % 8];
  W& d = v[(o + 3) % 8];
  const W e = v[(o + 4) % 8], f = v[(o + 5) % 8], g = v[(o + 6) % 8];
  W& h = v[(o + 7) % 8];
  const W t1 = h + S::S1(e) + (((f ^ g) & e) ^ g) + wk;
  // Maj as b ^ ((a ^ b) & (b ^ c)): this step's a ^ b is the next step's b ^ c, computed once.
  const W t2 = S::S0(a) + (b ^ ((a ^ b) & (b ^ c)));
  d += t1;
  h = t1 + t2;
}

}  // namespace qz::sha2
