// End-to-end runs of the command-line tool's mac command, against the openssl tool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::RunQz;
using qz::test::OpenSSLHex;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_mac_", tag); }

std::string RandomFile(const std::string& tag, size_t n, unsigned seed) {
  return qz::test::WriteRandomFile(Temp(tag), n, seed);
}

TEST(CliMac, AgainstOpenSSL) {
  const std::string file = RandomFile("macdata", 70001, 2);
  const std::string longKey(300, 'A');
  for (const char* name : {"md5", "sha1", "sha256", "sha384", "sha512", "ripemd160"}) {
    for (const std::string& key : {std::string(), std::string("0B0B0B0B"), longKey}) {
      SCOPED_TRACE(std::string(name) + " key " + key.substr(0, 8));
      const CliRun r = RunQz(std::string("mac --hmac ") + name + " --key '" + key + "' '" + file + "'");
      EXPECT_EQ(r.status, 0) << r.err;
      // openssl takes an empty hex key as no key, so the empty key goes as an empty text key.
      const std::string opt = key.empty() ? "-hmac ''" : "-mac HMAC -macopt hexkey:" + key;
      const std::string expect = OpenSSLHex("-" + std::string(name) + " " + opt + " '" + file + "'");
      ASSERT_FALSE(expect.empty());
      EXPECT_EQ(r.out, expect + "  " + file + "\n");
    }
  }
  std::remove(file.c_str());
}

}  // namespace
