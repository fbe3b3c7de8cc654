// End-to-end runs of the command-line tool's base64 and hex commands.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/Cli.h"

namespace {

using qz::test::CliRun;
using qz::test::ReadFile;
using qz::test::RunQz;
using qz::test::WriteFile;

CliRun Qz(const std::string& args, const std::string& input = "") { return RunQz(args, input); }

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_coding_", tag); }

// Six bytes make two full groups, so the encoding has no '='. Decoding skips blanks, tabs and line
// ends, takes "-" as standard input and adds no newline of its own.
TEST(CliCoding, Base64) {
  CliRun r = Qz("base64 encode", "foobar");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Zm9vYmFy\n");
  r = Qz("base64 decode -", " Zm9v\r\n\tYmE=\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "fooba");
}

TEST(CliCoding, Hex) {
  // The length 17 is needed because the first byte is NUL, where a plain C string would end.
  // Sixteen bytes fill a line of output, and the 17th shows the break.
  CliRun r = Qz("hex encode", std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\xff\xab", 17));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E FF\nAB\n");
  // Colons, blanks, line ends and lower-case digits are all accepted between or in the byte pairs.
  r = Qz("hex decode", "0a:1B\r\n2c 3D\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\x0a\x1b\x2c\x3d");
}

TEST(CliCoding, FilesRoundTrip) {
  // The fixed seed gives the same bytes in each run. 1000 bytes end both forms unevenly: base64
  // with "==", hex with a line of 8 bytes after 62 full ones.
  std::mt19937 rng(9);
  std::string bytes(1000, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  const std::string file = Temp("data");
  for (const char* cmd : {"base64", "hex"}) {
    WriteFile(file, bytes);
    const CliRun enc = Qz(std::string(cmd) + " encode '" + file + "'");
    ASSERT_EQ(enc.status, 0) << cmd << enc.err;
    const CliRun dec = Qz(std::string(cmd) + " decode", enc.out);
    ASSERT_EQ(dec.status, 0) << cmd << dec.err;
    EXPECT_EQ(dec.out, bytes) << cmd;
  }
  std::remove(file.c_str());
}

TEST(CliCoding, Help) {
  for (const char* args : {"base64 --help", "hex decode -h"}) {
    const CliRun r = Qz(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_NE(r.out.find("usage: qz "), std::string::npos) << args;
  }
  const CliRun tool = Qz("--help");
  EXPECT_EQ(tool.status, 0);
  EXPECT_NE(tool.out.find("base64"), std::string::npos);
  EXPECT_NE(tool.out.find("hex"), std::string::npos);
}

}  // namespace
