// The processor-specific multiply-accumulate kernel against the portable one, over lengths
// that cover every remainder of its four-limb steps and the carry extremes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bigint/internal/QZMpWords.h"

namespace qz::mp {
namespace {

TEST(MpWords, AddMulKernelsAgree) {
  if (!KernelAvailable(Kernel::Adx)) GTEST_SKIP() << "BMI2/ADX path: not on this processor";
  std::mt19937_64 rng(7);
  for (int t = 0; t < 3000; ++t) {
    const size_t n = 1 + t % 41;
    const int shape = static_cast<int>(rng() % 3);  // all ones, random, sparse
    auto word = [&] { return shape == 0 ? ~u64{0} : shape == 1 ? rng() : (rng() % 4 ? 0 : rng()); };
    std::vector<u64> a(n), r1(n + 1), r2;
    for (size_t i = 0; i < n; ++i) {
      a[i] = word();
      r1[i] = word();
    }
    r1[n] = 0x5A5A5A5A5A5A5A5Aull;  // must stay untouched
    r2 = r1;
    const u64 b = shape == 0 ? ~u64{0} : rng();
    const u64 c1 = AddMul1Portable(r1.data(), a.data(), n, b);
    const u64 c2 = AddMul1Adx(r2.data(), a.data(), n, b);
    ASSERT_EQ(c1, c2) << "n=" << n;
    ASSERT_EQ(r1, r2) << "n=" << n;
  }
}

}  // namespace
}  // namespace qz::mp
