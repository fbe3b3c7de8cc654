/*
 * Exercises the free Base64 functions: sizes, coding over buffers, and coding over hex strings.
 * Most tests go through the Encode and Decode helpers, which size the output first, code into a
 * guarded buffer of exactly that size, and check the result flag, the byte count and the guards
 * before returning the bytes. Expected results come from a vector file, literal tables and
 * OpenSSL. The random generators have fixed seeds, so a failing input comes back on the next run.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "support/VectorFile.h"

namespace qz {
namespace {

using test::FromHex;
using test::ToHex;

// The free functions over a std::string, through a buffer with guard bytes on both sides so
// that a write outside [0, capacity) shows.
struct Guarded {
  static constexpr size_t kGuard = 16;
  std::string buf;
  // For a capacity of 4 the buffer holds 36 bytes: guard at 0 to 15, usable room at 16 to 19,
  // guard at 20 to 35.
  explicit Guarded(size_t capacity) : buf(capacity + 2 * kGuard, '\xEE') {}
  char* data() { return buf.data() + kGuard; }
  // Pass the capacity given to the constructor: the second substr runs to the end of the buffer,
  // so another value gives a tail of the wrong length and the comparison fails.
  bool GuardsIntact(size_t capacity) const {
    return buf.substr(0, kGuard) == std::string(kGuard, '\xEE') &&
           buf.substr(kGuard + capacity) == std::string(kGuard, '\xEE');
  }
};

std::string Encode(const std::string& bytes) {
  const uint32_t n = Base64EncodedSize(static_cast<uint32_t>(bytes.size()));
  Guarded out(n);
  // A start value that no test size matches, so a call that forgets to set the count is noticed,
  // also for empty input where 0 is expected.
  uint32_t produced = 12345;
  EXPECT_TRUE(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data(), n, produced));
  EXPECT_EQ(produced, n);
  EXPECT_TRUE(out.GuardsIntact(n));
  return std::string(out.data(), n);
}

std::string Decode(const std::string& text) {
  uint32_t padding;
  // The exact size is passed on as the capacity, so the decoder gets no slack. The padding count
  // is only needed to make the call.
  const uint32_t n = Base64DecodedSize(text.data(), static_cast<uint32_t>(text.size()), padding);
  Guarded out(n);
  uint32_t produced = 12345;
  EXPECT_TRUE(Base64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data(), n, produced));
  EXPECT_EQ(produced, n);
  EXPECT_TRUE(out.GuardsIntact(n));
  return std::string(out.data(), produced);
}

// CR LF after every `width` characters and after the last line.
std::string BreakLines(const std::string& text, size_t width) {
  std::string out;
  // substr clamps the last piece, so the final line may be short: "Zg==" at width 3 becomes "Zg=",
  // CR LF, "=", CR LF. Empty text gives no line at all.
  for (size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + "\r\n";
  return out;
}

TEST(Base64, StandardVectorsBothWays) {
  const int n = test::ForEachVector("base64.txt", [](const test::VectorRecord& r) {
    const std::string bytes = r.Bytes("in");
    const std::string text = r.Text("b64");
    EXPECT_EQ(Encode(bytes), text);
    // Compared as hex so that a mismatch in binary data prints readably.
    EXPECT_EQ(ToHex(Decode(text)), ToHex(bytes));
    EXPECT_EQ(ToHex(Decode(BreakLines(text, 4))), ToHex(bytes));
    EXPECT_EQ(Base64EncodeHexString(ToHex(bytes)), text);
    EXPECT_EQ(Base64DecodeString(text), ToHex(bytes));
  });
  // Without this bound a vector file that yields no records would let the test pass with nothing
  // checked.
  EXPECT_GE(n, 7);
}

TEST(Base64, Sizes) {
  // Each started group of 3 bytes takes 4 characters, so 7 bytes are 3 groups and 12 characters.
  // The last row is the largest input whose result fits 32 bits: 1073741823 groups give
  // 4294967292. One byte more would need 2^32 and must throw.
  const struct {
    uint32_t in, out;
  } enc[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {6, 8}, {7, 12}, {3221225469u, 4294967292u}};
  for (const auto& c : enc) EXPECT_EQ(Base64EncodedSize(c.in), c.out) << c.in;
  EXPECT_THROW(Base64EncodedSize(3221225470u), ErrorBase64);

  // In each row the size is the number of data characters times 6 bits, divided by 8 and rounded
  // down, with whitespace and "=" left out: "Zm9" has 18 bits and gives 2, a lone "Z" has 6 and
  // gives 0. The padding is the number of "=" signs, even when whitespace stands between them.
  const struct {
    const char* text;
    uint32_t size, padding;
  } dec[] = {
      {"", 0, 0},           {"Zg==", 1, 2}, {"Zm8=", 2, 1}, {"Zm9v", 3, 0},         {"Zm9vYg==\r\n", 4, 2},
      {" Z m\t9v\n", 3, 0}, {"====", 0, 4}, {"= =", 0, 2},  {"Zg=\r\n=\r\n", 1, 2}, {"Zg", 1, 0},
      {"Zm9", 2, 0},        {"Z", 0, 0},
  };
  for (const auto& c : dec) {
    uint32_t padding = 99;
    EXPECT_EQ(Base64DecodedSize(c.text, static_cast<uint32_t>(std::string(c.text).size()), padding), c.size) << c.text;
    EXPECT_EQ(padding, c.padding) << c.text;
  }
  uint32_t padding = 99;
  // Null text counts as empty whatever length is passed, and the padding is still reset from 99 to
  // 0.
  EXPECT_EQ(Base64DecodedSize(nullptr, 8, padding), 0u);
  EXPECT_EQ(padding, 0u);
}

// Unpadded and partial final groups: the bits that do not fill a byte are dropped.
TEST(Base64, DecodesPartialFinalGroups) {
  // "Zg" and "Zh" differ only in the 4 bits left over after the first byte, so both give 66. In
  // "Zm9vY" the last character brings 6 bits, too few for a byte, and adds nothing.
  const struct {
    const char* text;
    const char* hex;
  } cases[] = {
      {"Zg", "66"},    {"Zm8", "666F"}, {"Zh", "66"}, {"Zm9vY", "666F6F"},   {"Zm9vY=", "666F6F"},
      {"Zg= =", "66"}, {"====", ""},    {"=", ""},    {" \r\n= = \r\n", ""}, {"\r\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(Decode(c.text)), c.hex) << c.text;
}

TEST(Base64, WhitespaceAnywhereIsIgnored) {
  std::mt19937 rng(11);
  // 700 is 3 * 233 + 1, so the text ends in "==" and the noise below can also fall inside the
  // padding.
  std::string bytes(700, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  const std::string text = Encode(bytes);
  EXPECT_EQ(Decode(BreakLines(text, 64)), bytes);
  EXPECT_EQ(Decode(BreakLines(text, 76) + " \t\r\n"), bytes);
  // Every byte from 0x00 to 0x20 is whitespace, wherever it stands (padding included).
  for (int round = 0; round < 20; ++round) {
    std::string noisy;
    for (const char c : text) {
      while (rng() % 4 == 0) noisy += static_cast<char>(rng() % 0x21);
      noisy += c;
    }
    // Ends every round with trailing whitespace. The NUL is built by count because a "\0" literal
    // would be taken as an empty string.
    noisy += std::string(1, '\0') + " ";
    ASSERT_EQ(Decode(noisy), bytes) << round;
  }
}

// Against OpenSSL over every length up to a few blocks of the 8-character steps.
TEST(Base64, MatchesOpenSSL) {
  std::mt19937 rng(5);
  for (int size = 0; size < 400; ++size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    // EVP_EncodeBlock also writes a terminating NUL that its return value leaves out, hence the
    // extra byte here and the resize afterwards.
    std::string expect(Base64EncodedSize(size) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expect.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), size);
    expect.resize(n);
    ASSERT_EQ(Encode(bytes), expect) << size;
    ASSERT_EQ(Decode(expect), bytes) << size;
    // From a misaligned text.
    const std::string shifted = "\n" + expect;
    ASSERT_EQ(Decode(shifted.substr(1)), bytes) << size;
  }
}

TEST(Base64, InvalidCharacterNamesItsCode) {
  const struct {
    // Bytes above 0x7F must be reported as two hex digits, as 0xC3 is, without sign extension. For
    // "Zg==Zg==" the code named is that of the padding, not of the data after it.
    std::string text;
    const char* message;
  } cases[] = {
      {"Zm9v*mFy", "Invalid base64 character code: 0x2A"},
      {"Zm9vYmFy\xC3", "Invalid base64 character code: 0xC3"},
      {"Zm-v", "Invalid base64 character code: 0x2D"},
      {"Zm_v", "Invalid base64 character code: 0x5F"},
      {"Zm9v\x7F", "Invalid base64 character code: 0x7F"},
      {"Zg==Zg==", "Invalid base64 character code: 0x3D"},  // padding with data after it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out(64, '\0');
    uint32_t produced;
    try {
      // 64 bytes is more than any of these texts decodes to, so lack of room cannot be what stops
      // the call.
      Base64Decode(c.text.data(), static_cast<uint32_t>(c.text.size()), out.data(), 64, produced);
      ADD_FAILURE() << "no exception";
    } catch (const ErrorBase64& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_THROW(Base64DecodeString(c.text), ErrorBase64);
  }
}

// The groups before an invalid byte stay written, in the fast and in the slow path.
TEST(Base64, InvalidCharacterLeavesEarlierGroupsWritten) {
  // In both texts 16 valid characters, worth 12 bytes, come before the bad one. The second text
  // has whitespace between its groups.
  for (const std::string text : {"Zm9vYmFyZm9vYmFy*AAA", "Zm9v YmFy\nZm9vYmFy!"}) {
    std::string out(32, 'x');
    uint32_t produced;
    EXPECT_THROW(Base64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data(), 32, produced), ErrorBase64);
    EXPECT_EQ(out.substr(0, 12), "foobarfoobar") << text;
    EXPECT_EQ(out.substr(12), std::string(20, 'x')) << text;
  }
}

TEST(Base64, TooSmallBufferWritesNothing) {
  const std::string bytes = "any carnal pleasure.";
  const std::string text = Encode(bytes);
  for (const std::string& t : {text, BreakLines(text, 8), BreakLines(text, 3) + "\r\n\r\n"}) {
    uint32_t padding;
    const uint32_t need = Base64DecodedSize(t.data(), static_cast<uint32_t>(t.size()), padding);
    ASSERT_EQ(need, bytes.size());
    Guarded out(need - 1);
    uint32_t produced = 0;
    // Lack of room is reported by a false result, not an exception, and the count then holds the
    // size that is needed.
    EXPECT_FALSE(Base64Decode(t.data(), static_cast<uint32_t>(t.size()), out.data(), need - 1, produced));
    EXPECT_EQ(produced, need);
    // Compares the usable room as well as the guards, so even a partial write fails.
    EXPECT_EQ(out.buf, std::string(out.buf.size(), '\xEE'));
    // Exactly enough room, with whitespace making the text longer than the bound.
    Guarded exact(need);
    EXPECT_TRUE(Base64Decode(t.data(), static_cast<uint32_t>(t.size()), exact.data(), need, produced));
    EXPECT_EQ(std::string(exact.data(), need), bytes);
    EXPECT_TRUE(exact.GuardsIntact(need));
  }
  Guarded out(text.size() - 1);
  uint32_t produced = 0;
  EXPECT_FALSE(Base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data(),
                            static_cast<uint32_t>(text.size() - 1), produced));
  EXPECT_EQ(produced, text.size());
  EXPECT_EQ(out.buf, std::string(out.buf.size(), '\xEE'));
  // An empty input needs no room at all.
  EXPECT_TRUE(Base64Encode(bytes.data(), 0, nullptr, 0, produced));
  // The count still held the 28 from the failed call above, so the empty call must have set it.
  EXPECT_EQ(produced, 0u);
}

TEST(Base64, OverHexStrings) {
  EXPECT_EQ(Base64EncodeHexString(""), "");
  EXPECT_EQ(Base64DecodeString(""), "");
  EXPECT_EQ(Base64DecodeString("//4="), "FFFE");
  EXPECT_EQ(Base64EncodeHexString("fffe"), "//4=");
  // FFF is read as FFF0: the bits 111111 111111 000000 give "//A" and one "=".
  EXPECT_EQ(Base64EncodeHexString("FFF"), "//A=");  // odd length reads as if a "0" followed
  EXPECT_THROW(Base64EncodeHexString("FG"), EConvertError);
  std::mt19937 rng(3);
  for (int size = 1; size < 100; ++size) {
    std::string hex;
    for (int i = 0; i < size; ++i) hex += "0123456789abcdefABCDEF"[rng() % 22];
    // An odd text would come back one digit longer, so the length is made even before the round
    // trip.
    if (hex.size() % 2) hex += 'a';
    ASSERT_EQ(Base64DecodeString(Base64EncodeHexString(hex)), UpperCase(hex));
  }
}

}  // namespace
}  // namespace qz
