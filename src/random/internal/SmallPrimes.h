// The first odd primes, for the exact pre-checks of prime candidates ahead of the
// exponentiations: the prime generator's climb and the key-prime search. Internal to the
// random subsystem.
#pragma once

#include <cstdint>

namespace qz::primes {

constexpr int kSievePrimes = 2048;
constexpr int kSieveLimit = 17900;  // just above the 2048th odd prime, 17881

struct SmallPrimeTable {
  uint16_t p[kSievePrimes];
};

constexpr SmallPrimeTable MakeSmallPrimes() {
  SmallPrimeTable t{};
  bool composite[kSieveLimit] = {};
  int count = 0;
  for (int i = 3; i < kSieveLimit && count < kSievePrimes; i += 2) {
    if (composite[i]) continue;
    t.p[count++] = static_cast<uint16_t>(i);
    for (int j = i * i; j < kSieveLimit; j += 2 * i) composite[j] = true;
  }
  return t;
}

inline constexpr SmallPrimeTable kSmall = MakeSmallPrimes();
static_assert(kSmall.p[kSievePrimes - 1] == 17881, "the table holds the first 2048 odd primes");

}  // namespace qz::primes
