// Behaviour of the big-integer functions at their edges: signs, zero, sizes, messages, and the
// temporaries. The random-operand comparison with GMP is in gtmath_gmp_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "bigint/GiantSupport.h"
#include "bigint/QZGtMath.h"

namespace qz::test {
namespace {

// Runs `f`, expecting EGiantIntError with exactly `message`.
void ExpectGiantError(const std::function<void()>& f, const std::string& message) {
  // A normal return from f reaches ADD_FAILURE, which does not throw, so the calling test goes on
  // to its next check. An exception of another type is not caught here and ends the test as a
  // failure.
  try {
    f();
    ADD_FAILURE() << "no exception, expected \"" << message << "\"";
  } catch (const EGiantIntError& e) {
    EXPECT_EQ(std::string(e.what()), message);
    // Handlers written for EMathError must receive these errors too, so the class relation is
    // checked with each message.
    EXPECT_NE(dynamic_cast<const EMathError*>(&e), nullptr);
  }
}

TEST(GiantInt, RecordLayout) {
  // Four bytes of size followed by 1024 digits of four bytes: 4 + 4096 = 4100.
  EXPECT_EQ(sizeof(TGiantInt), 4100u);
  EXPECT_EQ(offsetof(TGiantInt, SignedSize), 0u);
  EXPECT_EQ(offsetof(TGiantInt, Digits), 4u);
  GiantInt g = NewGiantInt();
  EXPECT_EQ(g->SignedSize, 0);
  EXPECT_TRUE(WellFormed(g));
  FreeGiantInt(g);
  FreeGiantInt(nullptr);
}

// Digits are written as eight characters, so 1 becomes 00000001. With addZero, "00" goes in front
// just when the top bit of the first digit is set: 80000000 gets it, 1 does not. Zero, negative
// values and a null pointer give the empty string, so the text cannot tell these apart.
TEST(GiantInt, HexText) {
  struct Case {
    const char* value;
    bool addZero;
    const char* text;
  } cases[] = {
      {"1", false, "00000001"},
      {"1", true, "00000001"},
      {"80000000", false, "80000000"},
      {"80000000", true, "0080000000"},
      {"100000000", false, "0000000100000000"},
      {"0", false, ""},
      {"0", true, ""},
      {"-5", false, ""},
      {"-80000000", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Giant g(c.value);
    EXPECT_EQ(GiantIntToHex(g, c.addZero), c.text);
  }
  EXPECT_EQ(GiantIntToHex(nullptr, true), "");

  Giant g;
  // Ten characters would span two digits, but the upper one is zero and must not be counted, so
  // the size is 1.
  HexToGiantInt("00000000FF", g);
  EXPECT_EQ(g->SignedSize, 1);
  EXPECT_EQ(g->Digits[0], 255u);
  HexToGiantInt("1", g);
  EXPECT_EQ(g.Hex(), "1");
  HexToGiantInt("abc", g);  // odd length: a "0" in front; either case
  EXPECT_EQ(g.Hex(), "ABC");
  HexToGiantInt("", g);
  EXPECT_EQ(g->SignedSize, 0);
  EXPECT_TRUE(WellFormed(g));
}

TEST(GiantInt, HexTextRoundTripAndLimits) {
  // 8192 hex characters are 4096 bytes or 1024 digits, the largest value a record can hold.
  const std::string full(8192, 'F');
  Giant g;
  HexToGiantInt(full, g);
  EXPECT_EQ(g->SignedSize, kGiantIntDigits);
  EXPECT_EQ(GiantIntToHex(g, false), full);
  EXPECT_EQ(GiantIntToHex(g, true), "00" + full);
  // One character too many. Padded to an even length it stands for 4097 bytes, and the refusal has
  // to come before the target is touched.
  ExpectGiantError([&] { HexToGiantInt(full + "0", g); }, "Assignment overflow in HexToGiantInt");
  EXPECT_EQ(g->SignedSize, kGiantIntDigits);  // unchanged

  Giant h("1234");
  try {
    // The bad character sits in the second pair. A conversion that wrote into h as it went could
    // already have changed it, so h must still read 1234 afterwards, and the message must show the
    // rejected pair.
    HexToGiantInt("12G4", h);
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("G4"), std::string::npos) << e.what();
  }
  EXPECT_EQ(h.Hex(), "1234");
}

TEST(GiantInt, BytesInAndOut) {
  const uint8_t two[] = {0x01, 0x02};
  Giant g;
  // The last argument gives the byte order. With false the first byte is the lowest, so 01 02
  // reads as 0x201; with true the first byte is the highest and the value is 0x102. gtopb uses the
  // same flag.
  pbtog(two, 2, g, false);
  EXPECT_EQ(g.Hex(), "201");
  pbtog(two, 2, g, true);
  EXPECT_EQ(g.Hex(), "102");
  pbtog(two, 0, g, true);
  EXPECT_EQ(g->SignedSize, 0);

  // The buffer starts as 0xEE so that the padding is seen to be written: a value shorter than the
  // requested length is filled up with zeros at its high end, which is the front in big-endian
  // order and the back otherwise.
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  Giant v("102");
  gtopb(v, out, 4, true);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0, 0, 1, 2}));
  gtopb(v, out, 4, false);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{2, 1, 0, 0}));
  Giant neg("-102");  // the sign is not written
  gtopb(neg, out, 2, true);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 2), (std::vector<uint8_t>{1, 2}));

  // One byte more than a record holds. The first 4096 bytes test the full size, and the extra one
  // tests the refusal in both directions; as gtopb's target it must still be 0xA5 at the end.
  std::vector<uint8_t> big(4097, 0xA5);
  pbtog(big.data(), 4096, g, true);
  EXPECT_EQ(g->SignedSize, kGiantIntDigits);
  std::vector<uint8_t> back(4096);
  gtopb(g, back.data(), 4096, true);
  EXPECT_EQ(back, std::vector<uint8_t>(4096, 0xA5));
  ExpectGiantError([&] { pbtog(big.data(), 4097, g, false); }, "Assignment overflow in pbtog");
  ExpectGiantError([&] { gtopb(g, big.data(), 4097, false); }, "Assignment overflow in gtopb");
  EXPECT_EQ(big[4096], 0xA5);
}

TEST(GiantInt, SmallConversions) {
  Giant g;
  itog(-5, g);
  EXPECT_EQ(gtoi(g), -5);
  // The magnitude 2^31 does not fit a positive int32_t, but it fits an unsigned digit. The sign is
  // carried by SignedSize alone.
  itog(INT32_MIN, g);
  EXPECT_EQ(g->SignedSize, -1);
  EXPECT_EQ(g->Digits[0], 0x80000000u);
  utog(0xFFFFFFFFu, g);
  EXPECT_EQ(gtoi(g), -1);  // a digit of 2^31 or more wraps
  itog(0, g);
  EXPECT_EQ(gtoi(g), 0);
  EXPECT_EQ(g->SignedSize, 0);
  // 2^32 needs a second digit. gtoi refuses that, whereas a single digit of 2^31 or more is let
  // through and wraps.
  Giant two32("100000000");
  ExpectGiantError([&] { gtoi(two32); }, "Giant too large for gtoi");

  const uint32_t words[] = {7, 0, 0};
  // The sign of the count becomes the sign of the number, and its magnitude is the number of
  // words. The two high zero words are trimmed, so a count of -3 ends as a size of -1.
  pdwtog(words, -3, g);
  EXPECT_EQ(g->SignedSize, -1);
  EXPECT_EQ(g.Hex(), "-7");
}

TEST(GiantInt, CopyClearsTheOldDigits) {
  Giant five("1000000000000000000000000000000000000000");  // five digits
  Giant one("9");
  // The source comes first and the target second, as in the other two-operand functions. Writing
  // just the one new digit would leave four old ones above it.
  gtog(one, five);
  EXPECT_EQ(five.Hex(), "9");
  EXPECT_TRUE(WellFormed(five));
  // With one record as source and target, clearing the target before copying would destroy the
  // value.
  gtog(five, five);
  EXPECT_EQ(five.Hex(), "9");
}

TEST(GiantInt, Inspection) {
  Giant minusOne("-1"), minusThree("-3"), zero;
  // isone respects the sign, so -1 is not one, while isodd looks at the magnitude, so -3 is odd.
  EXPECT_FALSE(isone(minusOne));
  EXPECT_TRUE(isodd(minusThree));
  EXPECT_FALSE(isodd(zero));
  EXPECT_TRUE(iszero(zero));
  Giant hollow;  // size 2, all digits zero
  // The size is set by hand without any digit behind it. signg and iszero must therefore look at
  // the digits and not trust the size; justg then trims it to 0.
  hollow->SignedSize = 2;
  EXPECT_EQ(signg(hollow), 0);
  EXPECT_TRUE(iszero(hollow));
  justg(hollow);
  EXPECT_EQ(hollow->SignedSize, 0);
  EXPECT_EQ(signg(minusThree), -1);
  absg(minusThree);
  EXPECT_EQ(minusThree.Hex(), "3");
  negg(minusThree);
  EXPECT_EQ(minusThree.Hex(), "-3");
  negg(zero);
  EXPECT_EQ(zero->SignedSize, 0);

  Giant v("-180000000");
  EXPECT_EQ(bitlen(v), 33);
  EXPECT_EQ(bytelen(v), 5);
  EXPECT_EQ(bitlen(zero), 0);
  EXPECT_EQ(bytelen(zero), 0);
  // bitval returns the bit in its place within the digit, not 0 or 1. Bit 31 comes back as
  // 0x80000000, a negative int32_t, and bit 32 as 1 because it is the lowest bit of the second
  // digit. Callers should compare with zero, not with 1 or by sign.
  EXPECT_EQ(bitval(v, 31), static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(bitval(v, 32), 1);
  EXPECT_EQ(bitval(v, 30), 0);
  // 32767 is the last valid index. Positions above the value but inside the record read as 0, and
  // the error starts at 32768.
  EXPECT_EQ(bitval(v, 32767), 0);
  ExpectGiantError([&] { bitval(v, 32768); }, "Bit index out of range in bitval");
  ExpectGiantError([&] { bitval(v, -1); }, "Bit index out of range in bitval");

  // A size beyond the record is refused, not followed out of it.
  Giant damaged("5");
  // One past the 1024 digits of the record, with a negative sign so that the check has to go by
  // the magnitude.
  damaged->SignedSize = -1025;
  ExpectGiantError([&] { addg(damaged, v); }, "Invalid GiantInt size");
  ExpectGiantError([&] { gtog(damaged, v); }, "Invalid GiantInt size");
  EXPECT_EQ(v.Hex(), "-180000000");
  // Gives the record a valid size again before it goes out of scope.
  damaged->SignedSize = 1;
}

TEST(GiantInt, Temporaries) {
  // Counts are compared with this starting value because enclosing code may already hold
  // temporaries.
  const int32_t base = GiantIntTemporariesInUse();
  GiantInt a = popg();
  EXPECT_TRUE(iszero(a));
  // Fills 25 digits, so that a record handed out again without being cleared would show it.
  HexToGiantInt(std::string(200, 'F'), a);
  pushg(1);
  GiantInt again = popg();
  EXPECT_EQ(again, a);  // reused, not reallocated
  EXPECT_TRUE(WellFormed(again));
  EXPECT_EQ(again->SignedSize, 0);
  std::vector<GiantInt> many;
  // With the one already held this makes 41 above the base.
  for (int i = 0; i < 40; ++i) many.push_back(popg());  // grows the stack past 16 slots
  EXPECT_EQ(GiantIntTemporariesInUse(), base + 41);
  pushg(41);
  // The count is clamped, not taken below zero, but this also gives back what was in use before
  // the test began. The loop at the end takes that number out again. A negative argument, tried
  // next, changes nothing.
  pushg(1000);  // more than in use: the count stays at 0
  EXPECT_EQ(GiantIntTemporariesInUse(), 0);
  pushg(-3);
  EXPECT_EQ(GiantIntTemporariesInUse(), 0);
  for (int i = 0; i < base; ++i) popg();  // restore what enclosing code held
}

// A given-back temporary keeps nothing of what it held: what an operation left there (a prime
// under test, a key's residues) is gone as soon as the operation returns, not at the next popg.
TEST(GiantInt, GivenBackTemporariesAreCleared) {
  GiantInt a = popg();
  GiantInt b = popg();
  HexToGiantInt(std::string(256, 'E'), a);
  HexToGiantInt(std::string(64, 'D'), b);
  b->SignedSize = 100;  // counted digits past the value, as randg leaves them
  pushg(2);
  // The records are read through pointers kept from before pushg. That works because the stack
  // keeps them allocated for reuse; the clearing has to be visible here, before another popg.
  for (GiantInt g : {a, b}) {
    EXPECT_EQ(g->SignedSize, 0);
    EXPECT_TRUE(WellFormed(g));
  }
  // The same after an operation that raised in the middle of its work.
  Giant x(std::string(300, '7'));
  const int32_t base = GiantIntTemporariesInUse();
  // 0x10000 is 2^16, so the power would be 2^48000, well past the 32768 bits of a record. The
  // overflow therefore comes after some multiplications, while temporaries are in use.
  EXPECT_THROW(powerg(0x10000, 3000, x), EGiantIntError);
  GiantInt t = popg();
  // Just the one taken by this popg is counted, so the exception gave back all that powerg had
  // taken.
  EXPECT_EQ(GiantIntTemporariesInUse(), base + 1);
  EXPECT_TRUE(WellFormed(t));
  EXPECT_EQ(t->SignedSize, 0);
  pushg(1);
}

TEST(GiantInt, TemporariesBalancedWhenAnOperationRaises) {
  Giant x("10"), e("3"), zero;
  {
    // The inner block ends the life of this object before the popg below changes the count.
    BalancedTemporaries balance;
    EXPECT_THROW(powermodg(x, e, zero), EGiantIntError);
    EXPECT_THROW(powerg(0x10000, 3000, x), EGiantIntError);
  }
  // A temporary given back by an exception is handed out clean.
  GiantInt t = popg();
  EXPECT_TRUE(WellFormed(t));
  EXPECT_EQ(t->SignedSize, 0);
  pushg(1);
}

// ---- Addition, subtraction, multiplication -----------------------------------------------------

struct BinaryCase {
  const char* a;
  const char* b;
  const char* result;
};

// The operation reads a and replaces b with the result, so for subg and divg the order is b - a
// and b / a: subg(-5, 3) gives 3 - (-5) = 8. Each case builds its own operands, and no result
// feeds the next.
void RunBinary(const char* name, void (*op)(const TGiantInt*, GiantInt), const std::vector<BinaryCase>& cases) {
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(std::string(name) + "(" + c.a + ", " + c.b + ")");
    BalancedTemporaries balance;
    Giant a(c.a), b(c.b);
    op(a, b);
    EXPECT_EQ(b.Hex(), c.result);
    EXPECT_TRUE(WellFormed(b));
    // Compared with a newly parsed copy, not with the text, so the spelling in the table does not
    // matter.
    EXPECT_EQ(a.Hex(), Giant(c.a).Hex());  // the read-only argument is unchanged
  }
}

TEST(GiantInt, AddSubtractMultiply) {
  RunBinary("addg", addg,
            {{"-5", "3", "-2"},
             {"1", "FFFFFFFF", "100000000"},
             {"10000000000000005", "1", "10000000000000006"},
             {"-10000000000000007", "5", "-10000000000000002"},
             {"5", "-5", "0"},
             {"0", "-5", "-5"},
             {"-5", "0", "-5"}});
  RunBinary("subg", subg,
            {{"-5", "3", "8"},
             {"1", "100000000", "FFFFFFFF"},
             {"10000000000000007", "5", "-10000000000000002"},
             {"5", "10000000000000007", "10000000000000002"},
             {"-3", "-5", "-2"},
             {"-5", "-3", "2"},
             {"5", "0", "-5"}});
  // The last row drives the carries: (2^64 - 1)(2^32 - 1) = 2^96 - 2^64 - 2^32 + 1, and two
  // negative factors give a positive product.
  RunBinary("mulg", mulg,
            {{"-3", "4", "-C"},
             {"0", "-4", "0"},
             {"-4", "0", "0"},
             {"-FFFFFFFFFFFFFFFF", "-FFFFFFFF", "FFFFFFFEFFFFFFFF00000001"}});
  Giant one("1"), s("100000000");
  subg(one, s);
  EXPECT_EQ(s->SignedSize, 1);
}

// Here the argument declared read-only changes while the result is written, so an operation must
// not read a digit again after overwriting it.
TEST(GiantInt, SameRecordAsBothArguments) {
  struct Case {
    const char* v;
    const char* twice;
    const char* square;
  } cases[] = {{"7", "E", "31"},
               {"-7", "-E", "31"},
               {"FFFFFFFFFFFFFFFF", "1FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFE0000000000000001"},
               {"-FFFFFFFF", "-1FFFFFFFE", "FFFFFFFE00000001"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    Giant a(c.v), z(c.v), sq(c.v), sq2(c.v);
    addg(a, a);
    EXPECT_EQ(a.Hex(), c.twice);
    subg(z, z);
    EXPECT_EQ(z->SignedSize, 0);
    mulg(sq, sq);
    squareg(sq2);
    EXPECT_EQ(sq.Hex(), c.square);
    EXPECT_EQ(sq2.Hex(), c.square);
  }
}

TEST(GiantInt, CapacityOfSumsAndProducts) {
  const std::string max(8192, 'F');
  Giant big(max), one("1"), minusOne("-1");
  ExpectGiantError([&] { addg(one, big); }, "Addition overflow");
  EXPECT_EQ(GiantIntToHex(big, false), max);  // unchanged
  // Subtracting -1 is the same as adding 1, hence the message about addition.
  ExpectGiantError([&] { subg(minusOne, big); }, "Addition overflow");
  ExpectGiantError([&] { iaddg(1, big); }, "Addition overflow");
  addg(minusOne, big);  // a sum that gets smaller is fine
  EXPECT_EQ(bitlen(big), kGiantIntBits);

  Giant half(std::string(4096, 'F'));  // 512 digits: the square needs all 1024
  squareg(half);
  EXPECT_EQ(half->SignedSize, kGiantIntDigits);
  const std::string zeros(4096, '0');
  Giant two16383("8" + zeros.substr(1));  // 512 digits
  Giant p("1" + zeros);                   // 2^16384, 513 digits: the product 2^32767 fits
  // The sizes add up to 1025 digits, yet the product has 32768 bits and fits. Refusing on the sum
  // of the sizes alone would be too strict.
  mulg(two16383, p);
  EXPECT_EQ(bitlen(p), kGiantIntBits);
  Giant q("F" + zeros);  // 15 * 2^16384: the product needs 1025 digits
  ExpectGiantError([&] { mulg(two16383, q); }, "Multiplication overflow");
  EXPECT_EQ(q.Hex(), "F" + zeros);
  ExpectGiantError([&] { squareg(q); }, "Multiplication overflow");
  ExpectGiantError(
      [] {
        Giant g;
        powerg(65536, 3000, g);
      },
      "Multiplication overflow");
}

TEST(GiantInt, Shifts) {
  struct Case {
    const char* op;
    // A negative count shifts the other way: shl by -4 turns 0x20 into 2. Right shifts cut the
    // magnitude, so -3 shifted by 1 is -1 and not -2. The third letter of op selects the function
    // in the loop.
    int bits;
    const char* value;
    const char* result;
  } cases[] = {
      {"shl", 1, "80000000", "100000000"},
      {"shr", 1, "-3", "-1"},
      {"shr", 64, "FFFFFFFFFFFFFFFF", "0"},
      {"shl", -4, "20", "2"},
      {"shr", -4, "2", "20"},
      {"shl", 0, "-5", "-5"},
      {"shl", 32, "-5", "-500000000"},
      {"shr", 32, "-500000001", "-5"},
      {"shl", 36, "F", "F000000000"},
      {"shr", 36, "F000000001", "F"},
      {"shl", 100, "0", "0"},
      {"shr", 1, "1", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.bits) + " " + c.value);
    Giant g(c.value);
    (c.op[2] == 'l' ? shlg : shrg)(c.bits, g);
    EXPECT_EQ(g.Hex(), c.result);
    EXPECT_TRUE(WellFormed(g));
  }
  Giant g;
  HexToGiantInt(std::string(8000, 'A'), g);  // 1000 digits
  const std::string before = g.Hex();
  // shlg wants a digit to spare: 1000 + 24 = 1024 digits is already refused, while 23 digits,
  // tried below, is accepted. The value must survive the refusal.
  ExpectGiantError([&] { shlg(24 * 32, g); }, "Left shift overflow");
  ExpectGiantError([&] { shlg(24 * 32 + 5, g); }, "Left shift overflow");
  EXPECT_EQ(g.Hex(), before);
  shlg(23 * 32, g);
  EXPECT_EQ(g->SignedSize, 1023);
  shrg(INT32_MAX, g);
  EXPECT_EQ(g->SignedSize, 0);
}

TEST(GiantInt, CompareTrailingZerosPower) {
  EXPECT_EQ(compg(Giant("-2"), Giant("-3")), 1);
  EXPECT_EQ(compg(Giant("-1"), Giant("1")), -1);
  EXPECT_EQ(compg(Giant("0"), Giant("-1")), 1);
  EXPECT_EQ(compg(Giant("100000000"), Giant("FFFFFFFF")), 1);
  EXPECT_EQ(compg(Giant("-100000000"), Giant("-FFFFFFFF")), -1);
  EXPECT_EQ(compg(Giant("ABC"), Giant("ABC")), 0);
  // 2^40 has a whole zero digit below its set bit, so the count must go on into the next one: 32 +
  // 8. Zero has no set bit and is defined to give 0.
  EXPECT_EQ(numtrailzeros(Giant("10000000000")), 40);
  EXPECT_EQ(numtrailzeros(Giant("80000000")), 31);
  EXPECT_EQ(numtrailzeros(Giant("C")), 2);
  EXPECT_EQ(numtrailzeros(Giant("0")), 0);
  Giant g;
  powerg(3, 5, g);
  EXPECT_EQ(g.Hex(), "F3");
  powerg(-2, 3, g);
  EXPECT_EQ(g.Hex(), "-8");
  powerg(7, 0, g);
  EXPECT_EQ(g.Hex(), "1");
  powerg(2, 100, g);
  EXPECT_EQ(g.Hex(), "1" + std::string(25, '0'));
  Giant b("-7");
  iaddg(10, b);
  EXPECT_EQ(b.Hex(), "3");
  // 3 - 2^31 = -0x7FFFFFFD. The addend cannot be negated as an int32_t, so its magnitude has to be
  // taken as unsigned.
  iaddg(INT32_MIN, b);
  EXPECT_EQ(b.Hex(), "-7FFFFFFD");
}

// ---- Division and modular arithmetic -----------------------------------------------------------

TEST(GiantInt, Division) {
  // divg rounds towards zero and modg takes the sign of the dividend, as / and % do in C++: -7 / 3
  // is -2 with remainder -1.
  RunBinary("divg", divg, {{"3", "-7", "-2"}, {"7", "-7", "-1"}, {"8", "7", "0"}, {"1", "-5", "-5"}});
  RunBinary("modg", modg, {{"3", "-7", "-1"}, {"3", "-2", "-2"}, {"3", "7", "1"}, {"7", "7", "0"}, {"7", "-7", "0"}});
  Giant n("7"), zero, neg("-3");
  ExpectGiantError([&] { divg(zero, n); }, "Zero division in divg");
  ExpectGiantError([&] { divg(neg, n); }, "Negative divisor is not enabled in divg");
  ExpectGiantError([&] { modg(zero, n); }, "Zero division in modg");
  ExpectGiantError([&] { modg(neg, n); }, "Negative divisor is not enabled in modg");
  EXPECT_EQ(n.Hex(), "7");

  Giant g("7");
  // idivg leaves the quotient in g and returns the magnitude of the remainder. It is 1 for -7 / 3
  // as well, where modg gives -1, so the sign must be taken from the dividend if it matters.
  EXPECT_EQ(idivg(-3, g), 1);
  EXPECT_EQ(g.Hex(), "-2");
  Giant h("-7");
  EXPECT_EQ(idivg(3, h), 1);
  EXPECT_EQ(h.Hex(), "-2");
  Giant k("-7");
  EXPECT_EQ(idivg(-3, k), 1);
  EXPECT_EQ(k.Hex(), "2");
  Giant small("2");
  EXPECT_EQ(idivg(-3, small), 2);
  EXPECT_EQ(small->SignedSize, 0);  // a zero quotient has no sign
  EXPECT_EQ(imodg(1, Giant("12345")), 0);
  EXPECT_EQ(imodg(-1000, Giant("-12345")), 565);  // 74565 mod 1000
  // imodg ignores both signs, and INT32_MIN counts as 2^31. 2^48 is a multiple of 2^31, so 2^48 -
  // 1 leaves 2^31 - 1.
  EXPECT_EQ(imodg(INT32_MIN, Giant("FFFFFFFFFFFF")), 0x7FFFFFFF);
  ExpectGiantError([&] { idivg(0, g); }, "Divide by zero");
  ExpectGiantError([&] { imodg(0, g); }, "Divide by zero");

  // bdivg gives the highest power of two within the quotient: 100 / 3 is 33, so the result is 32
  // (0x20). A quotient of 0 stays 0.
  RunBinary("bdivg", bdivg, {{"3", "64", "20"}, {"3", "2", "0"}, {"3", "3", "1"}, {"3", "5", "1"}, {"3", "6", "2"}});
}

TEST(GiantInt, PreparedDivisor) {
  BalancedTemporaries balance;
  // The prepared divisor is shared state: modgnext and divgnext take no divisor and use the last
  // one set here.
  gtodivisor(Giant("61"));  // 97
  struct Case {
    const char* n;
    const char* mod;
    // 10000 = 97 * 103 + 9. For -10000 the remainder is lifted into 0..96, giving 97 - 9 = 88
    // (0x58), but the quotient is still cut to -103. For negative numbers the two results
    // therefore do not recombine to the dividend.
    const char* div;
  } cases[] = {{"2710", "9", "67"}, {"-2710", "58", "-67"}, {"-25E4", "0", "-64"}, {"0", "0", "0"},
               {"60", "60", "0"},   {"61", "0", "1"},       {"-1", "60", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    Giant m(c.n), d(c.n);
    modgnext(m);
    divgnext(d);
    EXPECT_EQ(m.Hex(), c.mod);
    EXPECT_EQ(d.Hex(), c.div);
    EXPECT_TRUE(WellFormed(m));
    EXPECT_TRUE(WellFormed(d));
  }
  // Far above the divisor's square the results are still exact.
  Giant huge(std::string(8192, 'F'));
  modgnext(huge);
  // 32768 = 48 * 682 + 32, and 2^32 mod 97 is 35, which leaves 34 or 0x22.
  EXPECT_EQ(huge.Hex(), "22");  // 2^32768 - 1 = 2^32 - 1 mod 97 (2 has order 48)

  ExpectGiantError([] { gtodivisor(Giant("0")); }, "Zero division in divg");
  ExpectGiantError([] { gtodivisor(Giant("-5")); }, "Negative divisor is not enabled in divg");
  Giant n("10");
  // The refused calls above do not leave the earlier 97 in force: with no valid divisor prepared,
  // modgnext raises.
  ExpectGiantError([&] { modgnext(n); }, "Negative divisor is not enabled in modgnext");
  // b = bitlen(D - 1) of 16368 or more cannot be prepared (2^(2b) passes the capacity).
  Giant tooBig("1" + std::string(4092, '0'));  // 2^16368: D - 1 has 16368 bits
  // 2b is 32736 bits or 1023 whole digits. Moving a one that far needs 1024 digits, the size that
  // shlg refuses.
  ExpectGiantError([&] { gtodivisor(tooBig); }, "Left shift overflow");
  Giant fits("1" + std::string(4090, '0') + "1");  // 2^16364 + 1: D - 1 has 16365 bits
  gtodivisor(fits);
  Giant sq = fits;
  // The square has 32729 bits, close to the capacity, and as a multiple of the divisor must leave
  // 0.
  squareg(sq);
  modgnext(sq);
  EXPECT_EQ(sq->SignedSize, 0);
}

TEST(GiantInt, ModularExponentiation) {
  BalancedTemporaries balance;
  struct Case {
    const char* x;
    const char* e;
    const char* m;
    // In the Mersenne case 2 has order 127 and 65537 = 127 * 516 + 5, so the result is 2^5 = 0x20.
    // The base 0x1F5 is 501 = 497 + 4 and so repeats the first row.
    const char* result;
  } cases[] = {
      {"4", "D", "1F1", "1BD"},                                                              // 4^13 mod 497 = 445
      {"4", "0", "1F1", "1"},                                                                // E = 0 gives 1
      {"4", "0", "1", "1"},                                                                  // even modulo 1
      {"4", "5", "1", "0"},       {"2", "10001", "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "20"},  // 2^65537 mod (2^127 - 1)
      {"-2", "3", "B", "3"},       // (-8) mod 11, non-negative
      {"4", "-D", "1F1", "1BD"},   // the exponent's magnitude
      {"1F5", "D", "1F1", "1BD"},  // a base above the modulus
      {"3", "5", "64", "2B"},      // even modulus: 243 mod 100
      {"0", "5", "7", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "^" + c.e + " mod " + c.m);
    Giant x(c.x), e(c.e), m(c.m);
    powermodg(x, e, m);
    EXPECT_EQ(x.Hex(), c.result);
    EXPECT_TRUE(WellFormed(x));
  }
  // The modulus is left prepared for modgnext.
  Giant x("4"), e("D"), m("1F1");
  powermodg(x, e, m);
  Giant r("3E8");  // 1000 mod 497 = 6
  // powermodg replaces whatever divisor was prepared before. A caller that relies on its own
  // gtodivisor has to call it again afterwards.
  modgnext(r);
  EXPECT_EQ(r.Hex(), "6");
  // A zero modulus raises from the division, with X already 1.
  Giant zero;
  ExpectGiantError([&] { powermodg(x, e, zero); }, "Zero division in divg");
  // x held 0x1BD from the call above and is not restored, so a caller that needs the base after an
  // error must keep a copy.
  EXPECT_EQ(x.Hex(), "1");
  // The result may share a record with the modulus or the exponent.
  Giant same("1F1");
  Giant base("4");
  gtog(base, same);
  Giant mod("1F1");
  // Since the base is overwritten with 1 early on, the exponent has to be saved before that when
  // both are one record.
  powermodg(same, same, mod);  // 4^4 mod 497
  EXPECT_EQ(same.Hex(), "100");
}

TEST(GiantInt, GcdAndInverses) {
  BalancedTemporaries balance;
  // Two nonzero operands give a positive result, but a zero operand returns the other one with its
  // sign, so gcdg(0, -5) is -5. Two zeros give 1.
  RunBinary("gcdg", gcdg,
            {{"C", "12", "6"},
             {"0", "0", "1"},
             {"0", "-5", "-5"},
             {"-4", "0", "-4"},
             {"10000000000", "1800000000", "800000000"},
             {"-C", "-12", "6"}});
  // The modulus is 40, and 3 * 27 = 81 = 2 * 40 + 1, so the inverse of 3 is 0x1B. For 6 there is
  // none: invmodg and binvg then leave the gcd 2 in x, while mod_inverse leaves x as it was.
  Giant n("28");
  struct Case {
    bool (*fn)(const TGiantInt*, GiantInt);
    const char* x;
    bool ok;
    const char* result;
  } cases[] = {{invmodg, "3", true, "1B"}, {invmodg, "6", false, "2"},     {binvg, "3", true, "1B"},
               {binvg, "6", false, "2"},   {mod_inverse, "3", true, "1B"}, {mod_inverse, "6", false, "6"},
               {invmodg, "29", true, "1"}, {mod_inverse, "53", true, "1B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Giant x(c.x);
    EXPECT_EQ(c.fn(n, x), c.ok);
    EXPECT_EQ(x.Hex(), c.result);
  }
}

// ---- Random numbers and primality ----------------------------------------------------------------

TEST(GiantInt, RandomNumbers) {
  Giant g;
  for (int i = 0; i < 20; ++i) {
    clearg(g);
    randg(g, 33, false, false);
    // randg sets the size from the requested length, so the number may have a zero top digit until
    // justg trims it.
    EXPECT_EQ(g->SignedSize, 2);  // counted even when the top digit is zero
    EXPECT_LE(g->Digits[1], 1u);
    clearg(g);
    randg(g, 33, true, false);
    EXPECT_EQ(bitlen(g), 33);
    clearg(g);
    randg(g, 1024, true, true);
    EXPECT_EQ(bitlen(g), 1024);
    EXPECT_TRUE(isodd(g));
    clearg(g);
    randg(g, 1, false, true);
    EXPECT_EQ(g.Hex(), "1");
  }
  Giant a, b;
  randg(a, 256, false, false);
  randg(b, 256, false, false);
  EXPECT_NE(compg(a, b), 0);
  randg(a, 32768, true, true);
  EXPECT_EQ(bitlen(a), 32768);
  ExpectGiantError([&] { randg(a, 0, false, false); }, "Bit count out of range in randg");
  ExpectGiantError([&] { randg(a, 32769, false, false); }, "Bit count out of range in randg");
}

// Every length from 1 to 65 bits and the longest, with each pair of forced bits: the size counts
// exactly (Bits + 31) / 32 digits, no bit at or above Bits is ever set, the forced bits always
// are, and every free bit is seen both ways. Then bit counts over 2000 free 96-bit numbers: each
// bit is set 1000 +- 150 times (6.7 standard deviations), so a stuck or biased bit shows while a
// correct source fails about once in 10^9 runs.
TEST(GiantInt, RandomNumbersCoverTheirRangeEvenly) {
  Giant g;
  std::vector<int> lengths;
  for (int bits = 1; bits <= 65; ++bits) lengths.push_back(bits);
  lengths.insert(lengths.end(), {kGiantIntBits - 1, kGiantIntBits});
  for (const int bits : lengths) {
    for (int flags = 0; flags < 4; ++flags) {
      const bool top = flags & 1, bottom = flags & 2;
      SCOPED_TRACE(std::to_string(bits) + " bits, top " + std::to_string(top) + ", bottom " + std::to_string(bottom));
      // With 64 draws a free bit comes out the same each time with a chance of 2^-63. Lengths
      // above 64 bits get three draws, which test the size, the range and the forced bits but not
      // the spread.
      const int draws = bits > 64 ? 3 : 64;
      std::vector<int> ones(bits, 0);
      for (int i = 0; i < draws; ++i) {
        clearg(g);
        randg(g, bits, top, bottom);
        ASSERT_EQ(g->SignedSize, (bits + 31) / 32);
        ASSERT_LE(bitlen(g), bits);
        if (top) {
          ASSERT_EQ(bitlen(g), bits);
        }
        if (bottom) {
          ASSERT_TRUE(isodd(g));
        }
        if (bits <= 64)
          for (int b = 0; b < bits; ++b) ones[b] += bitval(g, b) != 0;
      }
      if (bits > 64) continue;
      for (int b = 0; b < bits; ++b) {
        // At a length of one bit, both flags force the same bit.
        const bool forced = (top && b == bits - 1) || (bottom && b == 0);
        if (forced) {
          EXPECT_EQ(ones[b], draws) << "bit " << b;
        } else {
          EXPECT_TRUE(ones[b] > 0 && ones[b] < draws) << "bit " << b << " set " << ones[b] << " of " << draws;
        }
      }
    }
  }
  std::vector<int> ones(96, 0);
  for (int i = 0; i < 2000; ++i) {
    randg(g, 96, false, false);
    for (int b = 0; b < 96; ++b) ones[b] += bitval(g, b) != 0;
  }
  for (int b = 0; b < 96; ++b) EXPECT_NEAR(ones[b], 1000, 150) << "bit " << b;
}

TEST(GiantInt, SmallPrimality) {
  // The last two are strong pseudoprimes, to the bases 2, 3, 5, 7 and to the nine primes up to 23,
  // so a test with too few fixed bases would accept them.
  for (int64_t n :
       {0LL, 1LL, 4LL, 9LL, 25LL, 4294967295LL, -7LL, 1LL << 62, 4294967297LL, 3215031751LL, 3825123056546413051LL})
    EXPECT_FALSE(IntIsPrime(n)) << n;
  // These lie on both sides of 2^32 and end with the largest prime below 2^63, where a product of
  // two residues no longer fits 64 bits.
  for (int64_t n : {2LL, 3LL, 5LL, 2147483647LL, 4294967291LL, 4294967311LL, 9223372036854775783LL})
    EXPECT_TRUE(IntIsPrime(n)) << n;
}

TEST(GiantInt, Primality) {
  BalancedTemporaries balance;
  Giant m7("-7");
  EXPECT_TRUE(isprime(m7, 5));
  // isprime makes its argument positive in place, so the caller's -7 is 7 afterwards.
  EXPECT_EQ(m7.Hex(), "7");
  EXPECT_FALSE(isprime(Giant("0"), 5));
  EXPECT_FALSE(isprime(Giant("1"), 5));
  EXPECT_TRUE(isprime(Giant("2"), 5));
  // Called alone, MillerRabinPrimeTest turns down a prime factor of 210, so it cannot stand in for
  // isprime on such small numbers.
  EXPECT_FALSE(MillerRabinPrimeTest(Giant("7"), 5));  // 7 divides 210
  EXPECT_TRUE(isprime(Giant("7"), 5));
  EXPECT_FALSE(MillerRabinPrimeTest(Giant("1"), 5));
  EXPECT_FALSE(isprime(Giant("10000000000000001"), 0));  // 2^64 + 1, at the Fermat step
  // 294409 is a Carmichael number prime to 210: only random bases expose it.
  EXPECT_TRUE(MillerRabinPrimeTest(Giant("47E09"), 0));
  EXPECT_FALSE(MillerRabinPrimeTest(Giant("47E09"), 20));
  // A prime never fails a round: no base is N itself (for 11 that was a draw in sixteen).
  for (const char* p : {"B", "D", "11", "13", "17", "1D", "61", "FB", "101"})
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(MillerRabinPrimeTest(Giant(p), 20)) << p;
  // 2^127 - 1 and 2^521 - 1 (Mersenne primes); 2^128 + 1 (composite Fermat number).
  EXPECT_TRUE(isprime(Giant("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), 10));
  EXPECT_TRUE(isprime(Giant("1" + std::string(130, 'F')), 5));
  EXPECT_FALSE(isprime(Giant("100000000000000000000000000000001"), 10));
}

}  // namespace
}  // namespace qz::test
