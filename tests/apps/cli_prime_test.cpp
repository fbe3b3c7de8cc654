// End-to-end runs of the command-line tool's prime command, checked with GMP.
#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

CliRun Qz(const std::string& args) { return RunQz(args); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CliPrime, Primes) {
  const CliRun r = Qz("prime --bits 256 --count 3");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), std::string::npos) << line;
    mpz_t z;
    ASSERT_EQ(mpz_init_set_str(z, line.c_str(), 16), 0);
    EXPECT_GE(mpz_sizeinbase(z, 2), 256u);
    EXPECT_LE(mpz_sizeinbase(z, 2), 257u);
    EXPECT_NE(mpz_probab_prime_p(z, 30), 0) << line;
    mpz_clear(z);
  }
  EXPECT_NE(lines[0], lines[1]);
}

}  // namespace
