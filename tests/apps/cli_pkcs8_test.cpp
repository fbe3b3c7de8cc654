// qz pkcs8 against the openssl tool both ways: keys openssl encrypts under PBES1, PKCS#12 PBE
// and PBES2 decrypt to the key openssl holds; keys qz encrypts under every scheme openssl has
// are read back by openssl; the refusals leave no output behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::Shell;
using qz::test::WriteFile;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_pkcs8_", tag); }

// OpenSSL 3 keeps DES, RC2, RC4 and the MD5 schemes in its legacy provider.
const std::string kProviders = std::string(qz::test::kOpenSSLProviders) + " ";

// A random openssl key and its unencrypted PKCS#8 PEM, as openssl writes it.
struct Plain {
  std::string path = Temp("plain.pem"), pkcs8;
  Plain() {
    int status = -1;
    Shell("openssl genrsa -traditional -out '" + path + "' 1024 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    pkcs8 = Shell("openssl pkey -in '" + path + "'");
  }
};
const Plain& P() {
  static Plain p;
  return p;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(CliPkcs8, DecryptsWhatOpenSSLEncrypts) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  for (const char* scheme : {"-v1 PBE-SHA1-RC2-40", "-v1 PBE-MD5-DES", "-v1 PBE-SHA1-3DES", "-v2 des3",
                             "-v2 aes-256-cbc -v2prf hmacWithSHA256", "-v2 rc2 -v2prf hmacWithSHA512"}) {
    SCOPED_TRACE(scheme);
    for (const char* form : {"PEM", "DER"}) {
      SCOPED_TRACE(form);
      const std::string enc = Temp("openssl_enc"), out = Temp("qz_out");
      int status = -1;
      Shell("openssl pkcs8 -topk8" + kProviders + scheme + " -outform " + form + " -passout pass:s3cret -in '" +
                P().path + "' -out '" + enc + "' 2>/dev/null",
            &status);
      ASSERT_EQ(status, 0);
      CliRun run = RunQz("pkcs8 --in " + enc + " --passin pass:s3cret --out " + out);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(ReadFile(out), P().pkcs8);
      // qz rsa reads it too, and refuses another password without writing anything.
      run = RunQz("rsa show --in " + enc + " --passin pass:s3cret");
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, RunQz("rsa show --in " + P().path).out);
      const std::string none = Temp("none");
      run = RunQz("pkcs8 -in " + enc + " -passin pass:wrong -out " + none);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "qz pkcs8: '" + enc + "': bad password or damaged file\n");
      EXPECT_FALSE(Exists(none));
    }
  }
}

TEST(CliPkcs8, OpenSSLReadsWhatQzEncryptsUnderEveryScheme) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  // Every scheme but those over MD2 and RC5, which OpenSSL 3 no longer has.
  const char* const kSchemes[] = {
      "--v1 PBE-MD5-DES",
      "--v1 PBE-MD5-RC2-64",
      "--v1 PBE-SHA1-DES",
      "--v1 PBE-SHA1-RC2-64",
      "--v1 PBE-SHA1-RC4-128",
      "--v1 PBE-SHA1-RC4-40",
      "--v1 PBE-SHA1-3DES",
      "--v1 PBE-SHA1-2DES",
      "--v1 PBE-SHA1-RC2-128",
      "--v1 PBE-SHA1-RC2-40",
      "--v2 des",
      "--v2 des3",
      "--v2 rc2",
      "--v2 rc2-64-cbc",
      "--v2 rc2-40-cbc",
      "--v2 aes-128-cbc",
      "--v2 aes-192-cbc",
      "--v2 aes-256-cbc",
      "--v2prf hmacWithSHA1",
      "--v2prf hmacWithSHA224",
      "--v2prf hmacWithSHA384",
      "--v2 des3 --v2prf hmacWithSHA512",
      "",
  };
  for (const char* scheme : kSchemes) {
    SCOPED_TRACE(scheme);
    const std::string enc = Temp("qz_enc");
    const CliRun run = RunQz("pkcs8 --topk8 " + std::string(scheme) + " --iter 100 --passout pass:pw --in " + P().path +
                             " --outform DER --out " + enc);
    ASSERT_EQ(run.status, 0) << run.err;
    int status = -1;
    const std::string out =
        Shell("openssl pkcs8" + kProviders + "-inform DER -passin pass:pw -in '" + enc + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, P().pkcs8);
  }
}

TEST(CliPkcs8, ConvertsBetweenFormsAndKeepsTheKey) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  const std::string trad = Temp("trad.pem"), p8 = Temp("p8.der"), enc = Temp("enc.pem"), back = Temp("back.pem");
  // A traditional encrypted PEM key in, unencrypted PKCS#8 DER out.
  ASSERT_EQ(RunQz("rsa genkey --bits 1024 -q --cipher aes-128-cbc --passout pass:a --out " + trad).status, 0);
  CliRun run = RunQz("pkcs8 --topk8 --nocrypt --passin pass:a --in " + trad + " --outform DER --out " + p8);
  ASSERT_EQ(run.status, 0) << run.err;
  int status = -1;
  const std::string reference =
      Shell("openssl pkcs8 -topk8 -nocrypt -passin pass:a -in '" + trad + "' -outform DER | xxd -p", &status);
  EXPECT_EQ(Shell("xxd -p '" + p8 + "'"), reference);
  // PKCS#8 DER in (no --inform: found either way), encrypted PEM out, and back.
  run = RunQz("pkcs8 --topk8 --in " + p8 + " --passout pass:b --out " + enc);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(enc).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----\n", 0), 0u);
  run = RunQz("pkcs8 --in " + enc + " --passin stdin --outform DER --out " + back, "b\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(back), ReadFile(p8));
  // Without --topk8, an unencrypted PKCS#8 passes; --inform must match.
  run = RunQz("pkcs8 --nocrypt --in " + p8 + " --inform DER");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  run = RunQz("pkcs8 --in " + enc + " --inform DER --passin pass:b");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qz pkcs8: '" + enc + "' is not DER (--inform)\n");
  run = RunQz("pkcs8 --in " + trad + " --passin pass:a");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qz pkcs8: '" + trad + "' is a traditional encrypted PEM key, not PKCS#8: read it with --topk8\n");
}

TEST(CliPkcs8, IterationLimitAndUsageErrors) {
  const std::string key = Temp("limit.pem"), enc = Temp("limit_enc.pem"), none = Temp("limit_none");
  ASSERT_EQ(RunQz("rsa genkey --bits 512 -q --out " + key).status, 0);
  ASSERT_EQ(RunQz("pkcs8 --topk8 --iter 2048 --passout pass:x --in " + key + " --out " + enc).status, 0);
  CliRun run = RunQz("pkcs8 --in " + enc + " --passin pass:x --max-iter 2047 --out " + none);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "qz pkcs8: '" + enc + "': an iteration count of 2048 is above the limit of 2047 (--max-iter raises it)\n");
  EXPECT_FALSE(Exists(none));
  run = RunQz("rsa show --in " + enc + " --passin pass:x -max-iter 100");
  EXPECT_EQ(run.err,
            "qz rsa: '" + enc + "': an iteration count of 2048 is above the limit of 100 (-max-iter raises it)\n");
  EXPECT_EQ(RunQz("pkcs8 --in " + enc + " --passin pass:x --max-iter 2048").status, 0);

  const struct {
    std::string args, error;
  } kUsage[] = {
      {"--topk8 --v1 PBE-SHA1-3DES --v2 des3 --passout pass:x", "--v1 does not go with --v2"},
      {"--topk8 --v1 PBE-SHA1-AES --passout pass:x", "unknown --v1 'PBE-SHA1-AES'; one of PBE-MD2-DES, "},
      {"--topk8 --v2 idea --passout pass:x", "unknown --v2 cipher 'idea'; one of des-cbc, des-ede3-cbc, rc2-cbc, "},
      {"--topk8 --v2prf hmacWithMD5 --passout pass:x", "unknown --v2prf 'hmacWithMD5'; one of hmacWithSHA1, "},
      {"--topk8 --iter 0 --passout pass:x", "--iter must be a number from 1 to 4294967295, not '0'"},
      {"--v2 des3", "--v2 goes with --topk8"},
      {"--topk8 --nocrypt --passout pass:x", "--passout does not go with --nocrypt"},
      {"--inform TXT", "--inform must be PEM or DER, not 'TXT'"},
      {"--max-iter x", "--max-iter must be a number from 1 to 4294967295, not 'x'"},
      {"--topk8 --passin stdin --passout stdin", "--passin and --passout cannot both be stdin"},
      {"--topk8", "--topk8 needs --passout (or --nocrypt)"},
  };
  for (const auto& c : kUsage) {
    SCOPED_TRACE(c.args);
    run = RunQz("pkcs8 --in " + key + " " + c.args + " --out " + none);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, ("qz pkcs8: " + c.error).size()), "qz pkcs8: " + c.error) << run.err;
    EXPECT_FALSE(Exists(none));
  }
}

// The signing keys of qz x509 may be encrypted, in either form, as qz rsa's keys may.
TEST(CliPkcs8, X509SignsWithAnEncryptedKey) {
  const std::string key = Temp("x509.pem"), p8 = Temp("x509_p8.pem"), trad = Temp("x509_trad.pem"),
                    pub = Temp("x509_pub.pem"), ca = Temp("x509_ca.pem"), leaf = Temp("x509_leaf.pem");
  ASSERT_EQ(RunQz("rsa genkey --bits 1024 -q --out " + key).status, 0);
  ASSERT_EQ(RunQz("rsa genkey --bits 1024 -q --cipher des-ede3-cbc --passout pass:t --out " + trad).status, 0);
  ASSERT_EQ(RunQz("pkcs8 --topk8 --passout pass:k --in " + key + " --out " + p8).status, 0);
  ASSERT_EQ(RunQz("rsa pubout --in " + trad + " --passin pass:t --out " + pub).status, 0);
  CliRun run = RunQz("x509 selfsign --key " + p8 + " --passin pass:k --subject CN=CA --is-ca --out " + ca);
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunQz("x509 sign --ca " + ca + " --ca-key " + p8 + " --passin pass:k --pubkey " + pub +
              " --subject CN=leaf --out " + leaf);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(RunQz("x509 verify --ca " + ca + " " + leaf).status, 0);
  run = RunQz("x509 selfsign --key " + trad + " --passin pass:t --subject CN=self");
  EXPECT_EQ(run.status, 0) << run.err;
  run = RunQz("x509 selfsign --key " + p8 + " --passin pass:t --subject CN=CA");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qz x509: '" + p8 + "': bad password or damaged file\n");
}

// Without --passout and --passin, on a terminal: the new password twice, the key's once; two
// different answers write nothing.
TEST(CliPkcs8, PromptsOnTheTerminal) {
  if (!qz::test::HaveTerminalRunner()) GTEST_SKIP() << "python3: not installed (runs the tool on a pseudo-terminal)";
  const std::string key = Temp("tty.pem"), enc = Temp("tty_enc.pem"), back = Temp("tty_back.pem");
  ASSERT_EQ(RunQz("rsa genkey --bits 512 -q --out " + key).status, 0);
  EXPECT_EQ(qz::test::RunQzOnTerminal({"pkcs8", "--topk8", "--in", key, "--out", enc}, {"hunter2", "hunter3"}).status,
            1);
  EXPECT_FALSE(Exists(enc));
  EXPECT_EQ(qz::test::RunQzOnTerminal({"pkcs8", "--topk8", "--in", key, "--out", enc}, {"hunter2", "hunter2"}).status,
            0);
  EXPECT_EQ(qz::test::RunQzOnTerminal({"pkcs8", "--in", enc, "--out", back}, {"hunter2"}).status, 0);
  EXPECT_EQ(RunQz("pkcs8 --in " + enc + " --passin pass:hunter2").out, ReadFile(back));
}

}  // namespace
