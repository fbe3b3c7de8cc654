// qz rsa with encrypted PEM keys, against the openssl tool both ways: keys it encrypts read with
// --passin in every form, keys qz genkey --cipher writes pass its check, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::Shell;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_rsa_passin_", tag); }

// One openssl key, unencrypted, and qz's view of it to compare against.
struct Plain {
  std::string path = Temp("plain.pem"), shown;
  Plain() {
    int status = -1;
    Shell("openssl genrsa -out '" + path + "' 1024 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    shown = RunQz("rsa show --in " + path).out;
  }
};
const Plain& P() {
  static Plain p;
  return p;
}

TEST(CliRsaPassin, ReadsKeysOpenSSLEncrypts) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  for (const char* cipher : {"des3", "aes128", "aes192", "aes256"}) {
    SCOPED_TRACE(cipher);
    const std::string key = Temp(std::string(cipher) + ".pem");
    int status = -1;
    Shell("openssl rsa -traditional -" + std::string(cipher) + " -passout pass:s3cret -in '" + P().path + "' -out '" +
              key + "' 2>/dev/null",
          &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(ReadFile(key).find("Proc-Type: 4,ENCRYPTED"), std::string::npos);
    const CliRun run = RunQz("rsa show --in " + key + " --passin pass:s3cret");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, P().shown);
  }
  // The other password forms, and a key used for signing, as openssl signs with it.
  const std::string key = Temp("aes256.pem"), pw = Temp("pw"), msg = Temp("msg"), sig = Temp("sig"), ref = Temp("ref");
  WriteFile(pw, "s3cret\nsecond line\n");
  WriteFile(msg, "message\n");
  EXPECT_EQ(RunQz("rsa show --passin=file:" + pw + " --in " + key).out, P().shown);
  EXPECT_EQ(RunQz("rsa show --in " + key + " --passin stdin", "s3cret\n").out, P().shown);
  setenv("QZ_TEST_PASSIN", "s3cret", 1);
  EXPECT_EQ(RunQz("rsa show --in " + key + " --passin env:QZ_TEST_PASSIN").out, P().shown);
  ASSERT_EQ(RunQz("rsa sign --key " + key + " --passin pass:s3cret --in " + msg + " --out " + sig).status, 0);
  int status = -1;
  Shell("openssl dgst -sha256 -sign '" + P().path + "' -out '" + ref + "' '" + msg + "'", &status);
  EXPECT_EQ(ReadFile(sig), ReadFile(ref));
}

TEST(CliRsaPassin, GenkeyWritesKeysOpenSSLReads) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  // OpenSSL 3 keeps DES, Blowfish and RC2 in its legacy provider.
  for (const char* cipher : {"AES-256-CBC", "aes-128-cbc", "DES-EDE3-CBC", "DES-CBC", "BF-CBC", "RC2-CBC"}) {
    SCOPED_TRACE(cipher);
    const std::string key = Temp(std::string("gen_") + cipher + ".pem");
    const CliRun run =
        RunQz("rsa genkey --bits 1024 -q --cipher " + std::string(cipher) + " --passout pass:x --out " + key);
    ASSERT_EQ(run.status, 0) << run.err;
    int status = -1;
    const std::string out = Shell(
        "openssl rsa -provider default -provider legacy -check -noout -passin pass:x -in '" + key + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "RSA key ok\n");
    EXPECT_EQ(RunQz("rsa show --in " + key + " --passin pass:x").status, 0);
  }
}

TEST(CliRsaPassin, Refusals) {
  const std::string key = Temp("refuse.pem");
  ASSERT_EQ(RunQz("rsa genkey --bits 512 -q --cipher aes-128-cbc --passout pass:right --out " + key).status, 0);
  const std::string before = ReadFile(key);
  struct Case {
    std::string args;
    int status;
    std::string err;  // a part of the message
  } cases[] = {
      {"rsa show --in " + key + " --passin pass:wrong", 1, "'" + key + "': bad password or damaged file"},
      {"rsa pubout --in " + key + " --passin pass:wrong --out " + key, 1, "bad password or damaged file"},
      {"rsa show --in " + key, 2, "'" + key + "' is an encrypted key: give --passin"},
      {"rsa show --in " + key + " --passin wrong", 2, "--passin: expected pass:TEXT, file:PATH, env:VAR or stdin"},
      {"rsa genkey --bits 512 --cipher camellia-128-cbc --passout pass:x", 2, "unknown --cipher 'camellia-128-cbc'"},
      {"rsa genkey --bits 512 --cipher aes-128-cbc", 2, "--cipher needs --passout"},
      {"rsa genkey --bits 512 --passout pass:x", 2, "--passout goes with --cipher"},
      {"rsa genkey --bits 512 --cipher aes-128-cbc --passout pass:x --der", 2, "does not go with --der"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = RunQz(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("wrong", run.err.find(':') + 1), std::string::npos) << "the password is not echoed";
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(ReadFile(key), before);  // a failed command leaves the key as it was
}

}  // namespace
