// The tool's whole-text PEM reader: blocks found as RFC 7468 frames them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/SysUtils.h"
#include "qz/PemBlocks.h"

namespace qz {
namespace {

TEST(PemBlocks, FoundAsRFC7468FramesThem) {
  const std::string text =
      "leading text\r\n"
      "-----BEGIN FIRST-----  \r\n"
      "AAEC\r\n"
      "-----END first-----\r\n"
      "between\n"
      "-----BEGIN SECOND-----\n"
      "/w==\n"
      "-----END SECOND-----\n";
  const std::vector<cli::PemBlock> one = cli::FindPemBlocks(text, "t", false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].label, "FIRST");
  EXPECT_EQ(one[0].bytes, std::string("\x00\x01\x02", 3));
  EXPECT_EQ(one[0].line, 2u);
  const std::vector<cli::PemBlock> both = cli::FindPemBlocks(text, "t", true);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].label, "SECOND");
  EXPECT_EQ(both[1].bytes, "\xFF");
  EXPECT_EQ(both[1].line, 6u);
  // A broken second block matters only when every block is asked for.
  const std::string broken = text + "-----BEGIN THIRD-----\nAAAA\n";
  EXPECT_EQ(cli::FindPemBlocks(broken, "t", false).size(), 1u);
  EXPECT_THROW(cli::FindPemBlocks(broken, "t", true), EConvertError);
  EXPECT_TRUE(cli::FindPemBlocks("no blocks\n-----BEGIN-----\n", "t", true).empty());
}

}  // namespace
}  // namespace qz
