// End-to-end runs of the command-line tool's rand command, checked with GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::RunQz;

TEST(CliRand, ExactlyTheBitsAsked) {
  for (int bits : {1, 31, 32, 33, 100, 4097, 32768}) {  // digit edges and the capacity
    const CliRun r = RunQz("rand --bits " + std::to_string(bits));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    mpz_t z;
    ASSERT_EQ(mpz_init_set_str(z, r.out.substr(0, r.out.size() - 1).c_str(), 16), 0) << r.out;
    EXPECT_EQ(mpz_sizeinbase(z, 2), static_cast<size_t>(bits));
    mpz_clear(z);
  }
}

}  // namespace
