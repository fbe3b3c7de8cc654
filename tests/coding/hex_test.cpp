/*
 * Tests the hex conversions and the small byte routines: integer reading, comparison, reversed
 * copy and rotation. The hex functions are checked in forward and reversed byte order, against
 * literal tables and against the hex coder of the test support code, so an error shared by both
 * directions would still show. Failing input is checked for the exception and also for what was
 * already written to the buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "coding/QZUtils.h"
#include "framework/SysUtils.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

std::string Reversed(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

TEST(HexStr, ConvertsBothWaysInBothOrders) {
  struct Case {
    const char* hex;  // as read
    bool reverse;
    const char* bytes;    // hex of the buffer, first byte first
    const char* written;  // what BytesToHexStr gives back for the buffer
  };
  // An odd digit count is filled up with a zero whose place depends on the order. Forward, ABC is
  // read as ABC0. Reversed, it is read as 0ABC and stored last byte first, as BC 0A, so writing it
  // back reversed gives 0ABC.
  const Case cases[] = {
      {"", false, "", ""},
      {"01AB", false, "01AB", "01AB"},
      {"01ab", false, "01AB", "01AB"},
      {"01AB", true, "AB01", "01AB"},
      {"ABC", false, "ABC0", "ABC0"},
      {"ABC", true, "BC0A", "0ABC"},
      {"F", false, "F0", "F0"},
      {"f", true, "0F", "0F"},
      {"00ff10Ee", false, "00FF10EE", "00FF10EE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hex) + (c.reverse ? " reversed" : ""));
    // Two hex digits in the table stand for one byte. An odd number of digits rounds up, so ABC
    // needs 2 bytes.
    EXPECT_EQ(HexStrNeedsBytes(c.hex), static_cast<int32_t>(std::string(c.bytes).size() / 2));
    const std::string bytes = HexStrToStr(c.hex, c.reverse);
    EXPECT_EQ(ToHex(bytes), c.bytes);
    EXPECT_EQ(BytesToHexStr(bytes.data(), static_cast<int32_t>(bytes.size()), c.reverse), c.written);
    EXPECT_EQ(StrToHexStr(bytes, c.reverse), c.written);
  }
}

TEST(HexStr, NullOrEmptyArgumentsGiveNothing) {
  const char b = 1;
  EXPECT_EQ(BytesToHexStr(nullptr, 4), "");
  EXPECT_EQ(BytesToHexStr(&b, 0), "");
  EXPECT_EQ(BytesToHexStr(&b, -1), "");
  EXPECT_EQ(BytesToStr(nullptr, 3), "");
  EXPECT_EQ(BytesToStr(&b, -2), "");
  // The null destination ends the call before the digits are looked at, so the invalid "zz" raises
  // nothing.
  EXPECT_NO_THROW(HexStrToBytes("zz", nullptr));
  char untouched = 'x';
  HexStrToBytes("", &untouched);
  EXPECT_EQ(untouched, 'x');
}

// Random buffers of every size around the 8-pair blocks, against the tests' own hex coder.
TEST(HexStr, RoundTripsRandomBuffers) {
  std::mt19937 rng(7);
  for (int size = 0; size < 300; ++size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    SCOPED_TRACE(size);
    const std::string hex = StrToHexStr(bytes);
    ASSERT_EQ(hex, ToHex(bytes));
    // Reversal applies to whole bytes; the two digits of a byte keep their order.
    ASSERT_EQ(StrToHexStr(bytes, true), ToHex(Reversed(bytes)));
    ASSERT_EQ(HexStrToStr(LowerCase(hex)), bytes);
    ASSERT_EQ(HexStrToStr(hex, true), Reversed(bytes));
    ASSERT_EQ(BytesToStr(bytes.data(), size, true), Reversed(bytes));
  }
}

// An invalid pair raises the conversion error naming it, after writing exactly the bytes before
// it; checked at several positions so the block path and the tail path both see one.
TEST(HexStr, InvalidPairRaisesAfterWritingTheBytesBeforeIt) {
  // The characters just outside each digit range, and a byte with the high bit set.
  const std::string pairs[] = {"0G",
                               "g0",
                               "/1",
                               "9:",
                               "@a",
                               "F`",
                               "\xC6"
                               "1"};
  for (const bool reverse : {false, true}) {
    for (const std::string& pair : pairs) {
      // With 20 pairs and blocks of 8, positions 0 and 7 are the ends of the first block, 8 and 12
      // lie in the second, and 19 is the last pair of the 4-pair tail.
      for (const int bad : {0, 3, 7, 8, 12, 19}) {
        SCOPED_TRACE(std::to_string(bad) + (reverse ? " reversed " : " ") + ToHex(pair));
        std::string hex;
        for (int i = 0; i < 20; ++i) hex += i == bad ? pair : "a5";
        std::string out(20, 'x');
        try {
          HexStrToBytes(hex, out.data(), reverse);
          ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
          // The pair is quoted in the order it has in the text, also when the bytes are stored
          // reversed.
          EXPECT_EQ(e.Message(), "'" + pair + "' is not a valid integer value");
        }
        std::string expect(20, 'x');
        // Reversed output fills from the end: with the bad pair at 3, the bytes at 19, 18 and 17
        // are written and the other 17 keep their "x".
        for (int i = 0; i < bad; ++i) expect[reverse ? 19 - i : i] = '\xA5';
        EXPECT_EQ(ToHex(out), ToHex(expect));
      }
    }
  }
  // No whitespace, sign, "0x" prefix or line end is tolerated, and in "ABG" the lone last digit is
  // checked too.
  const char* invalid[] = {"G0",
                           "0 ",
                           " 1",
                           "1-",
                           "0x1F",
                           "AB\n",
                           "ABG",
                           "\xC1"
                           "0"};
  for (const char* h : invalid) {
    SCOPED_TRACE(ToHex(h));
    EXPECT_THROW(HexStrToStr(h), EConvertError);
    EXPECT_THROW(HexStrToStr(h, true), EConvertError);
  }
}

TEST(HexStr, IsHexStr) {
  // Empty text and an odd number of digits both count as hex.
  for (const char* s : {"", "0", "0123456789abcdefABCDEF", "ABC"}) EXPECT_TRUE(IsHexStr(s)) << s;
  for (const char* s : {" ", "0A 1B", "0x1F", "G", "AB\r\n", "-1"}) EXPECT_FALSE(IsHexStr(s)) << s;
  // The explicit length keeps the embedded NUL in the string, so the check has to look past it and
  // reject it.
  EXPECT_FALSE(IsHexStr(std::string("A\0B", 3)));
}

TEST(ByteRoutines, BytesToInt) {
  // The first byte is the most significant. With more than four bytes the earlier ones are shifted
  // out, so 0102030405 gives 02030405.
  const struct {
    const char* bytes;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"7F", 0x7F},
      {"0102", 0x0102},
      {"01020304", 0x01020304},
      {"0102030405", 0x02030405},
      {"FFFFFFFE", -2},
      {"80000000", INT32_MIN},
  };
  for (const auto& c : cases) {
    const std::string b = FromHex(c.bytes);
    EXPECT_EQ(BytesToInt(b.data(), static_cast<int32_t>(b.size())), c.value) << c.bytes;
  }
  EXPECT_EQ(BytesToInt(nullptr, 4), 0);
}

TEST(ByteRoutines, CompareBytesIsUnsigned) {
  // Only the first count bytes matter: 01FF and 0102 are equal for a count of 1. A count of zero
  // or less compares nothing and gives 0. As signed values 80 would be below 7F, but here it must
  // be greater.
  const struct {
    const char* a;
    const char* b;
    int count;
    int result;
  } cases[] = {
      {"01FF", "0102", 2, 1}, {"0102", "01FF", 2, -1}, {"80", "7F", 1, 1},  {"0102", "0102", 2, 0},
      {"01FF", "0102", 1, 0}, {"01", "02", 0, 0},      {"01", "02", -1, 0},
  };
  for (const auto& c : cases) {
    const std::string a = FromHex(c.a), b = FromHex(c.b);
    EXPECT_EQ(CompareBytes(a.data(), b.data(), c.count), c.result) << c.a << " " << c.b;
  }
  EXPECT_EQ(CompareBytes(nullptr, "a", 1), 0);
}

TEST(ByteRoutines, CopyReverse) {
  const std::string src = FromHex("0102030405");
  // One "x" (hex 78) on each side of the 5 copied bytes shows a write that runs over at either
  // end.
  std::string dst(7, 'x');
  CopyReverse(src.data(), dst.data() + 1, 5);
  EXPECT_EQ(ToHex(dst),
            "780504030201"
            "78");
  // A null destination and a zero count must both do nothing.
  CopyReverse(src.data(), nullptr, 5);
  CopyReverse(src.data(), dst.data(), 0);
  EXPECT_EQ(dst[0], 'x');
}

TEST(ByteRoutines, Rotations) {
  const uint32_t v = 0x80000001u;
  EXPECT_EQ(ROTATE_LEFT(v, 1), 0x00000003u);
  EXPECT_EQ(ROTATE_LEFT(v, 0), v);
  EXPECT_EQ(ROTATE_LEFT(v, 32), v);
  EXPECT_EQ(ROTATE_LEFT(0x12345678u, 8), 0x34567812u);
  EXPECT_EQ(ROTATE_RIGHT(0x12345678u, 8), 0x78123456u);
  // The count wraps at the word size: 33 acts as 1, moving the low bit of 80000001 to the top and
  // giving C0000000.
  EXPECT_EQ(ROTATE_RIGHT(v, 33), 0xC0000000u);
  // The bit that leaves the top of the 16 must come back at the bottom, with nothing left above
  // bit 15: 8001 becomes 0003.
  EXPECT_EQ(ROTATE_L16(0x8001, 1), 0x0003);
  EXPECT_EQ(ROTATE_L16(0x8001, 0), 0x8001);
  EXPECT_EQ(ROTATE_L16(0x8001, 16), 0x8001);
  EXPECT_EQ(ROTATE_L16(0x1234, 4), 0x2341);
  EXPECT_EQ(ROTATE_R16(0x1234, 4), 0x4123);
  EXPECT_EQ(ROTATE_R16(0x1234, 16), 0x1234);
}

}  // namespace
}  // namespace qz
