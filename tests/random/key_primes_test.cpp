// The key-prime search of key generation: its rounds, its test against known primes and
// pseudoprimes, and the primes it finds (length, top bits, primality by GMP), with the thread's
// prepared divisor left alone.
#include <gtest/gtest.h>

#include <string>

#include "bigint/GiantSupport.h"
#include "random/QZKeyPrimes.h"

namespace qz::test {
namespace {

bool GmpSaysPrime(const TGiantInt* g) {
  mpz_t z;
  mpz_init(z);
  ToMpz(g, z);
  const bool prime = mpz_probab_prime_p(z, 40) != 0;
  mpz_clear(z);
  return prime;
}

TEST(KeyPrimes, RoundsOfFIPS186) {
  const std::pair<int, int> table[] = {{4096, 4}, {2048, 4}, {1536, 4}, {1535, 5}, {1024, 5},
                                       {1023, 7}, {512, 7},  {511, 6},  {256, 12}, {16, 27}};
  for (auto [bits, rounds] : table) EXPECT_EQ(KeyPrimeRounds(bits), rounds) << bits;
}

// Primes pass; composites fail, among them strong pseudoprimes to several fixed bases, a
// Carmichael number and a product of two large primes.
TEST(KeyPrimes, MillerRabinWithRandomBases) {
  const struct {
    const char* hex;
    bool prime;
  } rows[] = {
      {"5", true},
      {"7FFFFFFF", true},                                 // 2^31 - 1
      {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", true},         // 2^127 - 1
      {"7FF", false},                                     // 2047 = 23 * 89, strong pseudoprime to 2
      {"BFA17DC7", false},                                // 3215031751, to 2, 3, 5 and 7
      {"47E09", false},                                   // 294409, a Carmichael number
      {"3FFFFFFFFFFFFFFDFFFFFFE000000000000001", false},  // (2^61 - 1)(2^89 - 1)
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.hex);
    Giant n(r.hex);
    ASSERT_EQ(GmpSaysPrime(n), r.prime);
    EXPECT_EQ(KeyPrimeTest(n, 20), r.prime);
  }
}

TEST(KeyPrimes, PrimesOfExactlyTheLengthWithTheirTopTwoBitsSet) {
  BalancedTemporaries balance;
  Giant prepared("61"), probe, p;  // 97
  gtodivisor(prepared);
  for (int bits : {2, 3, 16, 31, 32, 33, 64, 100, 512, 1024}) {
    SCOPED_TRACE(bits);
    int tested = 0;
    GenerateKeyPrime(p, bits, [&] { ++tested; });
    EXPECT_GE(tested, 1);
    EXPECT_EQ(bitlen(p), bits);
    EXPECT_TRUE(WellFormed(p));
    EXPECT_NE(bitval(p, bits - 2), 0) << "second top bit";
    EXPECT_TRUE(GmpSaysPrime(p));
    itog(10000, probe);
    modgnext(probe);
    EXPECT_EQ(gtoi(probe), 9) << "the prepared divisor is still 97";
  }
  EXPECT_THROW(GenerateKeyPrime(p, 1), EGiantIntError);
  EXPECT_THROW(GenerateKeyPrime(p, 16385), EGiantIntError);
}

}  // namespace
}  // namespace qz::test
