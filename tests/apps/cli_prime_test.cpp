// End-to-end runs of the command-line tool's prime and rand commands.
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

TEST(CliPrime, Rand) {
  for (int bits : {1, 31, 100, 4097}) {
    const CliRun r = Qz("rand --bits " + std::to_string(bits));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    mpz_t z;
    ASSERT_EQ(mpz_init_set_str(z, r.out.substr(0, r.out.size() - 1).c_str(), 16), 0) << r.out;
    EXPECT_EQ(mpz_sizeinbase(z, 2), static_cast<size_t>(bits));
    mpz_clear(z);
  }
}

TEST(CliPrime, BadUsage) {
  for (const char* args : {"prime", "prime --bits", "prime --bits 15", "prime --bits 4097", "prime --bits x",
                           "prime --bits 64 --count 0", "prime --bits 64 --what", "rand --bits 0",
                           "rand --bits 32769", "rand --bits 64 --count 2"}) {
    const CliRun r = Qz(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("usage: qz"), std::string::npos) << args;
  }
}

}  // namespace
