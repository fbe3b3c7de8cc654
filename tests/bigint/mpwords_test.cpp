// The processor-specific multiply-accumulate kernel against the portable one, over lengths
// that cover every remainder of its four-limb steps and the carry extremes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "bigint/internal/QZMpWords.h"
#include "core/internal/CpuFeatures.h"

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

// Mul and Sqr on each kernel against the one-row-at-a-time schoolbook product, over every shape
// up to beyond the Karatsuba crossovers (odd halves, pieces of unbalanced products, the four-row
// groups and their remainders) and the largest size; all-ones limbs drive every carry to its
// limit, sparse ones the borrows of the half differences.
class MulKernel : public ::testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!KernelAvailable(GetParam())) GTEST_SKIP() << KernelName(GetParam()) << " path: not on this processor";
    mask_ = std::make_unique<cpu::ScopedMask>(GetParam() == Kernel::Portable ? cpu::kBMI2 | cpu::kADX : 0);
    if (ActiveKernel() != GetParam()) GTEST_SKIP() << KernelName(GetParam()) << " path: masked (QZ_CPU_MASK)";
  }
  void TearDown() override { mask_.reset(); }

 private:
  std::unique_ptr<cpu::ScopedMask> mask_;
};

INSTANTIATE_TEST_SUITE_P(Kernels, MulKernel, ::testing::Values(Kernel::Portable, Kernel::Adx),
                         [](const auto& info) { return info.param == Kernel::Adx ? "Adx" : "Portable"; });

TEST_P(MulKernel, ProductsMatchSchoolbook) {
  std::mt19937_64 rng(11);
  std::vector<std::pair<int, int>> shapes;
  for (int an = 1; an <= 72; ++an)
    for (int bn = 1; bn <= an; bn += (an > 40 ? 7 : 1)) shapes.push_back({an, bn});
  for (int n : {96, 127, 128, 200, 255, 256, 511, 512}) shapes.push_back({n, n});
  shapes.insert(shapes.end(), {{512, 1}, {512, 30}, {512, 100}, {300, 257}, {500, 499}});
  for (const auto& [an, bn] : shapes) {
    for (int shape = 0; shape < 3; ++shape) {
      auto word = [&] { return shape == 0 ? ~u64{0} : shape == 1 ? rng() : (rng() % 3 ? 0 : rng()); };
      std::vector<u64> a(an), b(bn);
      for (auto& w : a) w = word();
      for (auto& w : b) w = word();
      std::vector<u64> want(an + bn + 1), got(an + bn + 1, 0x5A5A5A5A5A5A5A5Aull);
      MulWith<PortableOps>(want.data(), a.data(), an, b.data(), bn);
      want[an + bn] = got[an + bn];  // must stay untouched
      Mul(got.data(), a.data(), an, b.data(), bn);
      ASSERT_EQ(got, want) << an << " x " << bn << " limbs, shape " << shape;
      std::fill(got.begin(), got.end(), 0x5A5A5A5A5A5A5A5Aull);
      Mul(got.data(), b.data(), bn, a.data(), an);
      ASSERT_EQ(got, want) << bn << " x " << an << " limbs, shape " << shape;
      if (an == bn || bn == 1) {
        std::vector<u64> sq(2 * an + 1), sqWant(2 * an + 1);
        MulWith<PortableOps>(sqWant.data(), a.data(), an, a.data(), an);
        sq[2 * an] = sqWant[2 * an] = 0xA5;
        Sqr(sq.data(), a.data(), an);
        ASSERT_EQ(sq, sqWant) << an << " limbs squared, shape " << shape;
      }
    }
  }
}

}  // namespace
}  // namespace qz::mp
