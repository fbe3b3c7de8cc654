// End-to-end runs of the command-line tool's pem and der commands.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

CliRun Qz(const std::string& args, const std::string& input = "") { return RunQz(args, input); }

TEST(CliPem, EncodeAndDecode) {
  const std::string data("\x00\x01\xFFhello", 8);
  CliRun r = Qz("pem encode --label 'MY DATA'", data);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "-----BEGIN MY DATA-----\r\nAAH/aGVsbG8=\r\n-----END MY DATA-----\r\n");
  const std::string pem = r.out;
  r = Qz("pem decode -", "\n\n" + pem + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, data);
  EXPECT_EQ(r.err, "MY DATA\n");

  r = Qz("pem decode", "no block here\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  r = Qz("pem decode", "-----BEGIN A-----\nAA*A\n-----END A-----\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "qz pem: standard input, line 1: the body of the PEM block 'A' is not Base64: Invalid base64 "
            "character code: 0x2A\n");
  EXPECT_EQ(Qz("pem encode", "x").status, 2);
  EXPECT_EQ(Qz("pem encode --label ''", "x").status, 2);
  EXPECT_EQ(Qz("pem frobnicate", "x").status, 2);
}

TEST(CliDer, Dump) {
  const std::string der("\x30\x0D\x02\x01\x05\x06\x03\x55\x04\x03\xA0\x03\x01\x01\xFF", 15);
  const std::string expected =
      "SEQUENCE\n"
      "  INTEGER\n"
      "    : 05\n"
      "  2.5.4.3\n"
      "    : 2.5.4.3\n"
      "  CONTEXT CLASS. TAG: 0\n"
      "    TRUE\n"
      "      : TRUE\n";
  CliRun r = Qz("der dump --tree", der);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  r = Qz("der dump --tree --hex -", "30 0D 02 01 05 06 03 55\r\n04 03 a0 03 01 01 ff\r\n");
  EXPECT_EQ(r.out, expected);
  r = Qz("der dump --tree --pem", "-----BEGIN X-----\r\nMA0CAQUGA1UEA6ADAQH/\r\n-----END X-----\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);

  r = Qz("der dump --tree", std::string("\x30\x03\x02\x01\x05\x00", 6));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qz der: Error: parsed 5 of 6 bytes\n");
  r = Qz("der dump --tree", std::string("\x30\x85", 2));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qz der: Value too long\n");
  EXPECT_EQ(Qz("der dump --pem", "nothing").status, 1);
  EXPECT_EQ(Qz("der dump --hex --pem", "").status, 2);
  EXPECT_EQ(Qz("der", "").status, 2);
}

}  // namespace
