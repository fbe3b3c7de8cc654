// The tool's refusals: each bad use or bad input, its exit status, and the words its message must
// hold (the option or the file at fault, what was given, what is allowed).
#include <gtest/gtest.h>

#include <string>

#include "support/Cli.h"

namespace qz {
namespace {

struct ErrorCase {
  const char* args;   // shell words after "qz"; $DIR is a scratch directory
  const char* input;  // standard input
  int status;
  const char* says;  // a part of standard error
};

const ErrorCase kErrorCases[] = {
    // The option syntax every command shares.
    {"enc -e --cipher des --key 0123456789ABCDEF --colour red", "", 2, "unknown option '--colour'"},
    {"enc -e --cipher des --key", "", 2, "--key needs a value"},
    {"enc -e --cipher=des --key=0123456789ABCDEF --cipher des", "", 2, "--cipher is given more than once"},
    {"enc -e -d --cipher des --key 0123456789ABCDEF", "", 2, "both -e and -d"},
    {"dgst --sha1=yes", "", 2, "--sha1 takes no value"},
    {"prime --bits=x", "", 2, "--bits must be a number from 16 to 4096, not 'x'"},
    {"rand --bits 8 extra", "", 2, "unexpected argument 'extra'"},
    {"base64 encode --in a b", "", 2, "more than one input"},
    {"nosuchcommand", "", 2, "unknown command 'nosuchcommand'"},
    // Files: the message names the path.
    {"base64 encode $DIR/missing", "", 1, "$DIR/missing"},
    {"hex encode --in $DIR", "", 1, "Cannot open file \"$DIR\". Is a directory"},
    {"dgst --md5 $DIR", "", 1, "$DIR"},
    {"enc -e --cipher des --key 0123456789ABCDEF --out $DIR/no/such/dir", "x", 1, "$DIR/no/such/dir"},
};

std::string Expand(std::string s, const std::string& dir) {
  for (size_t at; (at = s.find("$DIR")) != std::string::npos;) s.replace(at, 4, dir);
  return s;
}

TEST(CliErrors, EachRefusalHasItsStatusAndNamesTheCulprit) {
  const std::string dir = test::CliTemp("qz_cli_errors_", "dir");
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  for (const ErrorCase& c : kErrorCases) {
    const std::string args = Expand(c.args, dir), says = Expand(c.says, dir);
    SCOPED_TRACE(args);
    const test::CliRun r = test::RunQz(args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(CliErrors, VersionAndEqualsForms) {
  const test::CliRun v = test::RunQz("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("qz ", 0), 0u) << v.out;
  const test::CliRun a = test::RunQz("enc -e --cipher=des --key=0123456789ABCDEF --mode=cfb", "abc");
  const test::CliRun b = test::RunQz("enc -e --cipher des --key 0123456789ABCDEF --mode cfb", "abc");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.out.size(), 3u);
}

}  // namespace
}  // namespace qz
