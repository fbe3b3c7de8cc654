// End-to-end runs of the SHA-2 and HMAC commands (qz dgst --sha*, qz mac) and of RSA signatures
// with SHA-2 digests, each checked against the openssl tool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_sha2_", tag); }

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

TEST(CliSHA2, DgstAgainstOpenSSL) {
  const std::string file = RandomFile("data", 100003, 1);
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    SCOPED_TRACE(name);
    const CliRun r = RunQz(std::string("dgst --") + name + " '" + file + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expect = OpenSSLHex(std::string("-") + name + " '" + file + "'");
    ASSERT_FALSE(expect.empty());
    EXPECT_EQ(r.out, expect + "  " + file + "\n");
  }
  std::remove(file.c_str());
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

TEST(CliMac, UsageErrors) {
  const struct {
    const char* args;
    const char* says;
  } rows[] = {
      {"mac --key 00", "--hmac"},
      {"mac --hmac sha3 --key 00", "--hmac: unknown digest 'sha3'"},
      {"mac --hmac sha256", "--key"},
      {"mac --hmac sha256 --key 0G", "--key: not a hex string"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args);
    const CliRun r = RunQz(row.args, "x");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// PKCS#1 v1.5 signatures with the SHA-2 digests, in both directions with the openssl tool.
TEST(CliRsaSHA2, SignAndVerifyAgainstOpenSSL) {
  const std::string key = Temp("key.pem"), pub = Temp("pub.pem"), sig = Temp("sig"), data = RandomFile("signed", 5000, 3);
  int status = 0;
  Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + key + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  Shell("openssl pkey -in '" + key + "' -pubout -out '" + pub + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    SCOPED_TRACE(name);
    CliRun r = RunQz("rsa sign --key '" + key + "' --digest " + name + " --in '" + data + "' --out '" + sig + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string verified = Shell("openssl dgst -" + std::string(name) + " -verify '" + pub + "' -signature '" +
                                       sig + "' '" + data + "' 2>&1");
    EXPECT_NE(verified.find("Verified OK"), std::string::npos) << verified;
    Shell("openssl dgst -" + std::string(name) + " -sign '" + key + "' -out '" + sig + "' '" + data + "'", &status);
    ASSERT_EQ(status, 0);
    r = RunQz("rsa verify --pubkey '" + pub + "' --sig '" + sig + "' --in '" + data + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Verified OK\n");
  }
  for (const std::string& f : {key, pub, sig, data}) std::remove(f.c_str());
}

// Certificates signed with the SHA-2 digests: OpenSSL verifies ours, we verify OpenSSL's.
TEST(CliX509SHA2, SelfSignedBothWays) {
  const std::string key = Temp("x509key.pem"), cert = Temp("x509cert.pem");
  int status = 0;
  Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + key + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  for (const char* name : {"sha224", "sha256", "sha384", "sha512"}) {
    SCOPED_TRACE(name);
    CliRun r = RunQz("x509 selfsign --key '" + key + "' --subject CN=qz --digest " + std::string(name) + " --out '" +
                     cert + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = Shell("openssl x509 -in '" + cert + "' -noout -text 2>&1");
    EXPECT_NE(text.find(std::string(name) + "WithRSAEncryption"), std::string::npos) << text;
    const std::string verified = Shell("openssl verify -CAfile '" + cert + "' '" + cert + "' 2>&1");
    EXPECT_NE(verified.find(": OK"), std::string::npos) << verified;
    Shell("openssl req -x509 -new -key '" + key + "' -subj /CN=peer -days 2 -" + std::string(name) + " -out '" + cert +
              "' 2>/dev/null",
          &status);
    ASSERT_EQ(status, 0);
    r = RunQz("x509 verify '" + cert + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  for (const std::string& f : {key, cert}) std::remove(f.c_str());
}

}  // namespace
