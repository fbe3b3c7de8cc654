// The option syntax every command shares, and the tool's version. (Its refusals are in
// cli_errors_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "core/QZResStr.h"
#include "support/Cli.h"

namespace qz {
namespace {

TEST(CliOptions, VersionAndEqualsForms) {
  const test::CliRun v = test::RunQz("--version");
  EXPECT_EQ(v.status, 0);
  // The tool and the library's about information tell the same version.
  EXPECT_EQ(v.out, "qz " + sVersion.Text() + "\n");
  const test::CliRun a =
      test::RunQz("enc -e --cipher=des --key=0123456789ABCDEF --iv=0011223344556677 --mode=cfb", "abc");
  const test::CliRun b = test::RunQz("enc -e -cipher des -key 0123456789ABCDEF -iv 0011223344556677 -mode cfb", "abc");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.out.size(), 3u);
}

}  // namespace
}  // namespace qz
