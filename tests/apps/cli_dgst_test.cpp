// End-to-end runs of the command-line tool's dgst command; the SHA-2 digests against the openssl
// tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::OpenSSLHex;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

// Runs `qz dgst ARGS` with `input` on standard input.
CliRun Dgst(const std::string& args, const std::string& input = "") { return RunQz("dgst " + args, input); }

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_dgst_", tag); }

std::string RandomFile(const std::string& tag, size_t n, unsigned seed) {
  return qz::test::WriteRandomFile(Temp(tag), n, seed);
}

// With no file named, the digest is of standard input, and the line ends in two blanks and "-"
// where a file's name would stand.
TEST(CliDgst, EveryDigestOfStandardInput) {
  const struct {
    const char* option;
    const char* abc;
  } rows[] = {
      {"--md2", "DA853B0D3F88D99B30283A69E6DED6BB"},
      {"--md4", "A448017AAF21D8525FC10AE87AA6729D"},
      {"--md5", "900150983CD24FB0D6963F7D28E17F72"},
      {"--sha1", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
      {"--ripemd160", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    const CliRun r = Dgst(row.option, "abc");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(row.abc) + "  -\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(CliDgst, SHA2AgainstOpenSSL) {
  // 100003 bytes are 35 more than a whole number of blocks, both for the 64-byte blocks of SHA-224
  // and SHA-256 and for the 128-byte blocks of SHA-384 and SHA-512, so each digest has to pad a
  // partial last block.
  const std::string file = RandomFile("data", 100003, 1);
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    SCOPED_TRACE(name);
    const CliRun r = RunQz(std::string("dgst --") + name + " '" + file + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expect = OpenSSLHex(std::string("-") + name + " '" + file + "'");
    // If openssl gives no digest, the test stops here instead of reporting a wrong digest below.
    ASSERT_FALSE(expect.empty());
    // The path is printed just as it was given on the command line, without the shell's quotes.
    EXPECT_EQ(r.out, expect + "  " + file + "\n");
  }
  std::remove(file.c_str());
}

}  // namespace
