// The constant-time exponentiation in radix 2^52 (AVX-512 IFMA) against the 64-bit-limb one, one
// at a time and two interleaved, over every limb count it takes, moduli at the extremes of their
// length, bases at and above the modulus, both signs, and exponents from empty to longer than
// the modulus.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bigint/internal/QZMpIfma.h"
#include "core/internal/CpuFeatures.h"

namespace qz::mp {
namespace {

struct Case {
  std::vector<u64> m, g;
  std::vector<u32> e;
  int ebits;
  bool negate;
};

Case MakeCase(std::mt19937_64& rng, int n, int t) {
  Case c;
  c.m.resize(n);
  c.g.resize(n);
  const int shape = t % 4;  // random, all-ones top, smallest top limb, base all ones
  for (auto& w : c.m) w = rng();
  if (shape == 1) c.m[n - 1] = ~u64{0};
  if (shape == 2) c.m[n - 1] = 1;
  c.m[0] |= 1;
  for (auto& w : c.g) w = shape == 3 ? ~u64{0} : rng();
  if (t % 7 == 0) c.g = c.m;  // the modulus itself: zero
  const int ebits = t % 9 == 0 ? 0 : static_cast<int>(rng() % (64 * n + 80)) + 1;
  c.e.resize(static_cast<size_t>((ebits + 31) / 32) + 1);
  for (auto& d : c.e) d = static_cast<u32>(rng());
  c.ebits = ebits;
  c.negate = t % 3 == 1;
  return c;
}

std::vector<u64> Reference(const Case& c) {
  const int n = static_cast<int>(c.m.size());
  const cpu::ScopedMask noIfma(cpu::kAVX512IFMA);
  std::vector<u64> r(n), scratch(PowModSecScratch(n));
  const MontModulus mod{c.m.data(), n, NegInverse64(c.m[0])};
  PowModSec(ActiveKernel(), r.data(), c.g.data(), c.negate, c.e.data(), static_cast<int>(c.e.size()), c.ebits, mod,
            scratch.data());
  return r;
}

PowModSecJob Job(const Case& c, std::vector<u64>& r) {
  const int n = static_cast<int>(c.m.size());
  r.assign(n, 0x5A5A5A5A5A5A5A5Aull);
  return {r.data(),
          c.g.data(),
          c.negate,
          c.e.data(),
          static_cast<int>(c.e.size()),
          c.ebits,
          {c.m.data(), n, NegInverse64(c.m[0])}};
}

TEST(MpIfma, AgreesWithTheLimbExponentiation) {
  if (!IfmaFits(16)) GTEST_SKIP() << "AVX-512 IFMA path: not on this processor";
  if (!KernelAvailable(Kernel::Adx)) GTEST_SKIP() << "BMI2/ADX path (the reference): not on this processor";
  std::mt19937_64 rng(52);
  for (int n = 8; n <= 32; ++n) {
    ASSERT_TRUE(IfmaFits(n)) << n;
    for (int t = 0; t < (n % 8 == 0 ? 12 : 4); ++t) {
      const Case a = MakeCase(rng, n, t), b = MakeCase(rng, n, t + 5);
      std::vector<u64> ra, rb;
      PowModSecJob one = Job(a, ra);
      IfmaPowModSec(&one, 1);
      ASSERT_EQ(ra, Reference(a)) << "n=" << n << " case " << t;
      // Two at once share the exponent length; the second case takes the first's.
      Case b2 = b;
      b2.ebits = a.ebits;
      b2.e.resize(a.e.size());
      for (auto& d : b2.e) d = static_cast<u32>(rng());
      const PowModSecJob jobs[2] = {Job(a, ra), Job(b2, rb)};
      IfmaPowModSec(jobs, 2);
      ASSERT_EQ(ra, Reference(a)) << "n=" << n << " case " << t << ", first of two";
      ASSERT_EQ(rb, Reference(b2)) << "n=" << n << " case " << t << ", second of two";
    }
  }
  EXPECT_FALSE(IfmaFits(7));
  EXPECT_FALSE(IfmaFits(33));
  const cpu::ScopedMask masked(cpu::kAVX512IFMA);
  EXPECT_FALSE(IfmaFits(16));
}

}  // namespace
}  // namespace qz::mp
