// qz x509 with keys encrypted as openssl rsa -aes256/-des3 writes them: one --passin for every
// key of the command, in its forms, and the refusals without it or with a wrong one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/Cli.h"
#include "support/OpenSSLTool.h"

namespace {

using qz::test::CliRun;
using qz::test::RunQz;
using qz::test::Shell;

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_x509_passin_", tag); }

// qz x509 signs with keys openssl encrypted: one --passin for every key of the command.
TEST(CliX509Passin, SignsWithEncryptedKeys) {
  if (!qz::test::HaveOpenSSLTool()) GTEST_SKIP() << "the openssl tool is not installed";
  const std::string caKey = Temp("ca.enc.pem"), key = Temp("leaf.enc.pem"), ca = Temp("ca.pem"),
                    cert = Temp("leaf.pem");
  int status = -1;
  Shell("openssl genrsa -traditional -aes256 -passout pass:s3cret -out '" + caKey +
            "' 1024 2>/dev/null && openssl genrsa -traditional -des3 -passout pass:s3cret -out '" + key +
            "' 1024 2>/dev/null",
        &status);
  ASSERT_EQ(status, 0);
  CliRun run = RunQz("x509 selfsign --key " + caKey + " --passin pass:s3cret --subject CN=CA --is-ca --out " + ca);
  ASSERT_EQ(run.status, 0) << run.err;
  run = RunQz("x509 sign --ca " + ca + " --ca-key " + caKey + " --pubkey " + key +
                  " --passin stdin --subject CN=Leaf --out " + cert,
              "s3cret\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Shell("openssl verify -CAfile '" + ca + "' '" + cert + "' 2>&1"), cert + ": OK\n");
  run = RunQz("x509 selfsign --key " + caKey + " --subject CN=CA");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("give --passin"), std::string::npos) << run.err;
  run = RunQz("x509 selfsign --key " + caKey + " --passin pass:wrong --subject CN=CA --out " + Temp("never.pem"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad password or damaged file"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(Temp("never.pem")));
}

}  // namespace
