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
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_mac_", tag); }

// Runs a shell command line; its standard output, and its exit status in `status`.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int s = ::pclose(p);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The first word of `openssl dgst -r` output, upper-cased.
std::string OpenSSLHex(const std::string& args) {
  const std::string out = Shell("openssl dgst -r " + args + " 2>/dev/null");
  return Upper(out.substr(0, out.find(' ')));
}

std::string RandomFile(const std::string& tag, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(n, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  const std::string path = Temp(tag);
  WriteFile(path, data);
  return path;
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
