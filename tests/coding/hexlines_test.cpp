#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "0123456789abcdef"[i % 16];
  return s;
}

std::vector<std::string> Lines(const TStrings& s) { return s.Lines(); }

TEST(HexLines, SplitsIntoLinesOfPairs) {
  const struct {
    std::string hex;
    int per_line;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 16, {}},
      {"0a1B", 16, {"0a 1B"}},
      {"ABC", 16, {"AB C"}},
      {"0123456789", 2, {"01 23", "45 67", "89"}},
      {"01234567", 2, {"01 23", "45 67"}},
      {"zz x", 1, {"zz", " x"}},  // taken as they stand
  };
  TStringList list;
  for (const auto& c : cases) {
    list.Add("stale");
    HexStrToHexStrings(c.hex, list, c.per_line);
    EXPECT_EQ(Lines(list), c.lines) << c.hex;
  }
  for (const int per_line : {16, 0, -3}) {
    HexStrToHexStrings(Digits(40), list, per_line);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "01 23 45 67 89 ab cd ef 01 23 45 67 89 ab cd ef");
    EXPECT_EQ(list[1], "01 23 45 67");
  }
  const std::string bytes = test::FromHex("00FFab");
  BytesToHexStrings(bytes.data(), 3, list, 2);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"00 FF", "AB"}));
  BytesToHexStrings(bytes.data(), 0, list);
  EXPECT_EQ(list.Count(), 0);
}

TEST(HexLines, ReadingKeepsLettersAndDigits) {
  TStringList list;
  list.Add("0a 1b");
  list.Add("2C:3d");
  EXPECT_EQ(HexStringsToHexStr(list), "0a1b2C3d");
  EXPECT_TRUE(AreHexLines(list));
  list.Add("0x1b, zz!");
  EXPECT_EQ(HexStringsToHexStr(list), "0a1b2C3d0x1bzz");
  EXPECT_FALSE(AreHexLines(list));

  const struct {
    std::string line;
    bool hex;
  } cases[] = {
      {"", true},      {"\t01 \x01\x1F: AF af", true},  {"0G", false},
      {"-", false},    {std::string("01\0", 3), false}, {"\x7F", false},
      {"\xC1", false},
  };
  for (const auto& c : cases) {
    TStringList one;
    one.Add(c.line);
    EXPECT_EQ(AreHexLines(one), c.hex) << test::ToHex(c.line);
  }
  EXPECT_TRUE(AreHexLines(TStringList()));
}

TEST(HexLines, Streams) {
  const std::string bytes = test::FromHex("000102030405060708090A0B0C0D0E0F10");
  TMemoryStream m;
  m.WriteString("head");
  BytesToHexStream(bytes.data(), 17, true, m);
  EXPECT_EQ(m.ToString(), "head10 0F 0E 0D 0C 0B 0A 09 08 07 06 05 04 03 02 01\r\n00\r\n");
  // From the current position to the end, whatever precedes it.
  m.SetPosition(4);
  EXPECT_EQ(HexStreamToHexStr(m), "100F0E0D0C0B0A09080706050403020100");
  // The whole content, from wherever the stream stands.
  EXPECT_EQ(StreamToHexStr(m), test::ToHex(m.ToString()));
  EXPECT_EQ(m.GetPosition(), m.GetSize());

  TMemoryStream h;
  HexStrToHexStream(h, "abc");
  EXPECT_EQ(h.ToString(), "ab c\r\n");

  TMemoryStream b;
  b.WriteString("xy");
  HexStrToStream(b, "0aFf");
  EXPECT_EQ(b.ToString(), "xy\x0a\xff");
  EXPECT_THROW(HexStrToStream(b, "00112G"), EConvertError);
  EXPECT_EQ(b.ToString(), "xy\x0a\xff");
}

TEST(HexLines, Files) {
  const std::string dir = testing::TempDir();
  const std::string bin = dir + "qz_hexlines_" + std::to_string(getpid()) + ".bin";
  const std::string hex = dir + "qz_hexlines_" + std::to_string(getpid()) + ".hex";
  const std::string value = Digits(34);  // 17 bytes
  SaveHexStrToFile(bin, value);
  EXPECT_EQ(LoadFileToString(bin), test::FromHex(value));
  EXPECT_EQ(LoadHexStrFromFile(bin), UpperCase(value));
  SaveHexStrToHexFile(hex, value);
  EXPECT_EQ(LoadFileToString(hex), "01 23 45 67 89 ab cd ef 01 23 45 67 89 ab cd ef\r\n01\r\n");
  EXPECT_EQ(LoadHexStrFromHexFile(hex), value);
  // An invalid value leaves an existing file as it was.
  EXPECT_THROW(SaveHexStrToFile(bin, "0G"), EConvertError);
  EXPECT_EQ(LoadFileToString(bin), test::FromHex(value));
  std::remove(bin.c_str());
  std::remove(hex.c_str());
  EXPECT_THROW(LoadHexStrFromFile(bin), EFOpenError);
  EXPECT_THROW(LoadHexStrFromHexFile(hex), EFOpenError);
}

}  // namespace
}  // namespace qz
