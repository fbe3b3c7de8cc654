#include <gtest/gtest.h>
#include <openssl/objects.h>

#include <string>

#include "coding/QZUtilsText.h"
#include "framework/Random.h"
#include "framework/SysUtils.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

std::string Hex(const std::string& bytes) { return test::ToHex(bytes); }
std::string Bytes(const std::string& hex) { return test::FromHex(hex); }

TEST(OIDStr, TextToContent) {
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      {"1.2.840.113549.1.1.1", "2A864886F70D010101"},
      {"1.2.840.", "2A8648"},  // a final dot is accepted
      {"1.2.840", "2A8648"},
      {"1.2.", "2A"},            // two arcs and a dot give the first octet only
      {"001.002.0003", "2A03"},  // leading zeros
      {"2.5.4.3", "550403"},
      {"0.0.0", "0000"},
      {"2.47.1", "7F01"},    // the largest one-octet first subidentifier
      {"2.48.1", "810001"},  // X.690: the first subidentifier goes base 128 too
      {"1.2.2147483647", "2A87FFFFFF7F"},
      {"1.2.128", "2A8100"},
      {"1.2.127", "2A7F"},
      // Not identifiers.
      {"", ""},
      {"1.2", ""},
      {"1", ""},
      {"1.", ""},
      {"1..2", ""},
      {"1.2..3", ""},
      {"1.2.3..", ""},
      {"1.2.x", ""},
      {"1.2.3a", ""},
      {".1.2.3", ""},
      {" 1.2.3", ""},
      {"1.2.3 ", ""},
      {"abc", ""},
      {"-1.2.3", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OIDStrToHexStr(c.text), c.hex);
    EXPECT_EQ(IsOIDStr(c.text), c.hex[0] != 0 || c.text[0] == 0);
  }
}

TEST(OIDStr, ArcAbove32BitSignedRaisesConversionError) {
  EXPECT_THROW(OIDStrToHexStr("1.2.2147483648"), EConvertError);
  EXPECT_THROW(OIDStrToHexStr("2147483648.1.2"), EConvertError);
  EXPECT_THROW(IsOIDStr("1.2.3.99999999999999999999999"), EConvertError);
  try {
    OIDStrToHexStr("1.2.4294967296");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'4294967296' is not a valid integer value");
  }
}

TEST(OIDStr, ContentToText) {
  const struct {
    const char* hex;
    const char* text;
  } cases[] = {
      {"2A864886F70D010101", "1.2.840.113549.1.1.1"},
      {"2B0686", "1.3.6"},  // the unfinished last arc is dropped
      {"2B", "1.3"},
      {"00", "0.0"},
      {"27", "0.39"},
      {"28", "1.0"},
      {"4F", "1.39"},
      {"50", "2.0"},
      {"7F01", "2.47.1"},
      {"810001", "2.48.1"},
      {"2A808001", "1.2.1"},  // non-minimal digits still decode
      {"2A8FFFFFFF7F", "1.2.4294967295"},
      {"2A9080808000", "1.2.4294967296"},  // beyond 32 bits: exact, not wrapped
      {"86", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::string b = Bytes(c.hex);
    EXPECT_EQ(BytesToOIDStr(b.data(), static_cast<int32_t>(b.size())), c.text);
  }
  EXPECT_EQ(BytesToOIDStr(nullptr, 5), "");
  EXPECT_EQ(BytesToOIDStr("\x2A", 0), "");
  EXPECT_EQ(BytesToOIDStr("\x2A", -1), "");
}

// OpenSSL's own conversions as the oracle, over random identifiers and the UUID form whose arcs
// exceed 64 bits.
TEST(OIDStr, AgreesWithOpenSSL) {
  auto viaOpenSSL = [](const std::string& text) {
    ASN1_OBJECT* obj = OBJ_txt2obj(text.c_str(), 1);
    EXPECT_NE(obj, nullptr) << text;
    if (obj == nullptr) return std::string();
    std::string content(reinterpret_cast<const char*>(OBJ_get0_data(obj)), OBJ_length(obj));
    ASN1_OBJECT_free(obj);
    return content;
  };
  for (int i = 0; i < 2000; ++i) {
    const int arc1 = static_cast<int>(RandomBelow(3));
    std::string text = std::to_string(arc1) + "." + std::to_string(RandomBelow(arc1 < 2 ? 40 : 48));
    const int more = 1 + static_cast<int>(RandomBelow(6));
    for (int k = 0; k < more; ++k) {
      const uint32_t bits = RandomBelow(32);
      text += "." + std::to_string((RandomWord() >> (31 - bits)) & 0x7FFFFFFF);
    }
    SCOPED_TRACE(text);
    const std::string content = viaOpenSSL(text);
    EXPECT_EQ(OIDStrToHexStr(text), Hex(content));
    EXPECT_EQ(BytesToOIDStr(content.data(), static_cast<int32_t>(content.size())), text);
  }
  const std::string uuid = "2.25.329800735698586629295641978511506172918";
  const std::string content = viaOpenSSL(uuid);
  EXPECT_EQ(BytesToOIDStr(content.data(), static_cast<int32_t>(content.size())), uuid);
  const std::string bigFirst = "2.100000000000000000000000";
  const std::string content2 = viaOpenSSL(bigFirst);
  EXPECT_EQ(BytesToOIDStr(content2.data(), static_cast<int32_t>(content2.size())), bigFirst);
}

TEST(TimeStr, Parse) {
  int32_t y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1;
  ASSERT_TRUE(StrToYMDHNS("011231235958Z", y, mo, d, h, mi, s));
  EXPECT_EQ((std::vector<int32_t>{y, mo, d, h, mi, s}), (std::vector<int32_t>{1, 12, 31, 23, 59, 58}));
  ASSERT_TRUE(StrToYMDHNS("991399999999z", y, mo, d, h, mi, s));  // no range checks
  EXPECT_EQ((std::vector<int32_t>{y, mo, d, h, mi, s}), (std::vector<int32_t>{99, 13, 99, 99, 99, 99}));
  for (const char* bad : {"011231235958", "011231235958ZZ", "0112312359580", "01123123595aZ", "", "20011231235958Z",
                          "01123123595 Z", "-11231235958Z"}) {
    SCOPED_TRACE(bad);
    y = mo = d = h = mi = s = 7;
    EXPECT_FALSE(StrToYMDHNS(bad, y, mo, d, h, mi, s));
    EXPECT_EQ((std::vector<int32_t>{y, mo, d, h, mi, s}), (std::vector<int32_t>(6, 7)));
  }
}

TEST(TimeStr, Format) {
  EXPECT_EQ(YMDHNSToStr(1, 12, 31, 23, 59, 58), "011231235958Z");
  EXPECT_EQ(YMDHNSToStr(2001, 12, 31, 23, 59, 58), "20011231235958Z");
  EXPECT_EQ(YMDHNSToStr(0, 0, 0, 0, 0, 0), "000000000000Z");
}

TEST(CopyUntil, Table) {
  EXPECT_EQ(CopyUntil("CN=Name, O=Org", 4, ','), "Name");
  EXPECT_EQ(CopyUntil("abc", 1, 'x'), "abc");  // to the end when the stop character is absent
  EXPECT_EQ(CopyUntil("abc", 2, 'b'), "");
  EXPECT_EQ(CopyUntil("abc", 4, 'b'), "");
  EXPECT_EQ(CopyUntil("abc", 0, 'c'), "ab");
  EXPECT_EQ(CopyUntil("", 1, 'c'), "");
}

}  // namespace
}  // namespace qz
