// End-to-end runs of the command-line tool's rand command, checked with GMP.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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

// N bytes as openssl rand writes them: raw, -hex (lower-case, one line) and -base64 (lines of
// 64), every byte value turning up.
TEST(CliRand, BytesRawHexAndBase64) {
  const CliRun raw = RunQz("rand 100000");
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out.size(), 100000u);
  bool seen[256] = {};
  for (unsigned char c : raw.out) seen[c] = true;
  EXPECT_EQ(std::count(std::begin(seen), std::end(seen), true), 256);
  const CliRun hex = RunQz("rand -hex 16");
  ASSERT_EQ(hex.status, 0) << hex.err;
  ASSERT_EQ(hex.out.size(), 33u);
  EXPECT_EQ(hex.out.find_first_not_of("0123456789abcdef"), 32u);
  EXPECT_EQ(hex.out.back(), '\n');
  for (size_t n : {0, 1, 48, 49, 200}) {
    SCOPED_TRACE(n);
    const CliRun b = RunQz("rand --base64 " + std::to_string(n));
    ASSERT_EQ(b.status, 0) << b.err;
    const size_t chars = (n + 2) / 3 * 4;
    EXPECT_EQ(b.out.size(), chars + (chars + 63) / 64);
    for (size_t at = 0; at < b.out.size(); at += 65) EXPECT_EQ(b.out[std::min(at + 64, b.out.size() - 1)], '\n');
    const CliRun back = RunQz("base64 decode", b.out);
    EXPECT_EQ(back.out.size(), n);
  }
  EXPECT_EQ(RunQz("rand 0").out, "");
}

}  // namespace
