// End-to-end runs of the command-line tool's dgst command.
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

// Runs `qz dgst ARGS` with `input` on standard input.
CliRun Dgst(const std::string& args, const std::string& input = "") { return RunQz("dgst " + args, input); }

std::string Temp(const std::string& tag) { return qz::test::CliTemp("qz_cli_dgst_", tag); }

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

TEST(CliDgst, FilesInOrderAndAnUnreadableOneReported) {
  const std::string a = Temp("a"), empty = Temp("empty"), missing = Temp("missing");
  WriteFile(a, "abc");
  WriteFile(empty, "");
  const CliRun r = Dgst("--md5 '" + a + "' '" + missing + "' - '" + empty + "'", "abc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "900150983CD24FB0D6963F7D28E17F72  " + a +
                       "\n"
                       "900150983CD24FB0D6963F7D28E17F72  -\n"
                       "D41D8CD98F00B204E9800998ECF8427E  " +
                       empty + "\n");
  EXPECT_NE(r.err.find("qz dgst: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  std::remove(a.c_str());
  std::remove(empty.c_str());
}

TEST(CliDgst, BadUsage) {
  for (const char* args : {"", "--md5 --sha1", "--sha3", "-x"}) {
    SCOPED_TRACE(args);
    const CliRun r = Dgst(args, "abc");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: qz dgst"), std::string::npos) << r.err;
  }
}

TEST(CliDgst, DoubleDashEndsTheOptions) {
  const CliRun r = Dgst("--sha1 -- --sha1");  // a file named "--sha1", which does not exist
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

}  // namespace
