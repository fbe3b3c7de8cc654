// End-to-end runs of the command-line tool's mac command, against the openssl tool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::OpenSSLHex;
using qz::test::RunQz;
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
  // A text key, as openssl dgst -hmac KEY takes it.
  for (const char* key : {"Jefe", "a key with spaces", ""}) {
    SCOPED_TRACE(key);
    const CliRun r = RunQz(std::string("mac --hmac sha256 --key-format text --key '") + key + "' '" + file + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, OpenSSLHex(std::string("-sha256 -hmac '") + key + "' '" + file + "'") + "  " + file + "\n");
  }
  std::remove(file.c_str());
}

// The key read from a file's first line or from the environment, where other users of the
// machine cannot see it, gives the MAC that --key gives.
TEST(CliMac, KeyFromFileOrEnvironment) {
  const std::string file = RandomFile("macenvdata", 1000, 3);
  const std::string keyFile = Temp("key");
  const std::string key = "0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B0B";
  const CliRun expect = RunQz("mac --hmac sha1 --key " + key + " '" + file + "'");
  ASSERT_EQ(expect.status, 0) << expect.err;
  // The line end and whatever follows the first line are not part of the key.
  WriteFile(keyFile, key + "\r\nnot the key\n");
  const CliRun fromFile = RunQz("mac --hmac sha1 --key-file '" + keyFile + "' '" + file + "'");
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, expect.out);
  ASSERT_EQ(setenv("QZ_TEST_MAC_KEY", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", 1), 0);
  const CliRun fromEnv = RunQz("mac --hmac sha1 --key-env QZ_TEST_MAC_KEY '" + file + "'");
  unsetenv("QZ_TEST_MAC_KEY");
  EXPECT_EQ(fromEnv.status, 0) << fromEnv.err;
  EXPECT_EQ(fromEnv.out, expect.out);
  std::remove(file.c_str());
  std::remove(keyFile.c_str());
}

}  // namespace
