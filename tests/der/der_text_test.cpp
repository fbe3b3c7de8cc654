// One-line texts of DER elements: the node text a viewer shows, and the same value text whatever
// pieces the content arrives in.
#include <gtest/gtest.h>

#include <string>

#include "der/QZDER.h"
#include "der/QZDERText.h"

namespace qz {
namespace {

std::string Whole(uint32_t cls, uint32_t tag, const std::string& c) {
  return DERValueText(cls, tag, reinterpret_cast<const uint8_t*>(c.data()), c.size());
}

TEST(DERText, NodeTexts) {
  TDERNode root;
  root.SetDERCode(
      // clang-format off
      "302A"
      "0603550403"                  // OID commonName
      "0C06C3A9E282AC0A"             // UTF8String "é€" and a line feed
      "020200FE"                     // INTEGER 254
      "170D3235303130313030303030305A"  // UTCTime
      "0101FF"                       // BOOLEAN TRUE
      "A003020105"                   // [0] { INTEGER 5 }
      // clang-format on
      "0500");  // NULL
  const char* expected[] = {"OBJECT IDENTIFIER  2.5.4.3 (commonName)",
                            "UTF8String  \xC3\xA9\xE2\x82\xAC\\x0A",
                            "INTEGER  254 (0x00FE)",
                            "UTCTime  250101000000Z",
                            "BOOLEAN  TRUE",
                            "[0]",
                            "NULL"};
  EXPECT_EQ(DERNodeText(root), "SEQUENCE");
  ASSERT_EQ(root.GetChildCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(DERNodeText(*root.GetChild(i)), expected[i]) << i;
  EXPECT_EQ(DERNodeText(*root.GetChild(5)->GetChild(0)), "INTEGER  5 (0x05)");
  // Long contents: the start and the size.
  EXPECT_EQ(Whole(0, 4, std::string(40, '\x11')), std::string(64, '1') + "... (40 bytes)");
  EXPECT_EQ(Whole(2, 7, "\x01\x02"), "0102");
  EXPECT_EQ(Whole(0, 6, "\x2A\x86"), "invalid identifier 2A86");
  EXPECT_EQ(DERTagName(0, 40), "UNIVERSAL 40");
  EXPECT_EQ(DERTagName(3, 31), "[PRIVATE 31]");
}

TEST(DERText, EveryTwoPiecesGiveTheWholeText) {
  const struct {
    uint32_t tag;
    std::string content;
  } cases[] = {
      {12, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},                     // UTF-8 of 2, 3 and 4 bytes
      {12, "\xE2\x82\xC3\xA9\xF0\x9F\x98\xE2\x82\xAC\\"},                 // cut-short and bad sequences among good ones
      {12, "x\xF0\x9F"},                                                  // ends inside a sequence
      {30, std::string("\x00\x41\xD8\x3D\xDE\x00\x20\xAC\xD8\x3D", 10)},  // BMP: a pair, then a lone high surrogate
      {30, std::string("\x00\x41\x00", 3)},                               // not whole units: hex
      {28, std::string("\x00\x01\xF6\x00\x00\x00\x00\x07", 8)},
      {19, "Plain \x01 text\xFF"},
      {6, "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B"},
      {2, std::string("\xFF\xFE", 2)},
      {3, std::string("\x04\xF0", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string whole = Whole(0, c.tag, c.content);
    const auto* p = reinterpret_cast<const uint8_t*>(c.content.data());
    for (size_t i = 0; i <= c.content.size(); ++i)
      for (size_t j = i; j <= c.content.size(); ++j) {
        TDERValueText t(0, c.tag, c.content.size());
        std::string out;
        t.Update(p, i, out);
        t.Update(p + i, j - i, out);
        t.Update(p + j, c.content.size() - j, out);
        t.Finish(out);
        ASSERT_EQ(out, whole) << "cut at " << i << ", " << j;
      }
  }
  EXPECT_EQ(Whole(0, 30, std::string("\x00\x41\xD8\x3D\xDE\x00", 6)), "A\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace qz
