// Differential test of the big-integer functions against GMP: random signed operands of 1 to
// 1024 digits with the shapes where carries and normalisation break (zeros, powers of two,
// all-ones digits, equal values), each result checked for value and for a clean record.
#include <gmp.h>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bigint/GiantSupport.h"
#include "bigint/QZGtMath.h"
#include "bigint/internal/QZMpWords.h"
#include "core/internal/CpuFeatures.h"

namespace qz::mp {
// Test names and failure messages show the kernel's name, not its bytes.
void PrintTo(Kernel k, std::ostream* os) { *os << KernelName(k); }
}  // namespace qz::mp

namespace qz::test {
namespace {

class Mpz {
 public:
  Mpz() { mpz_init(z_); }
  ~Mpz() { mpz_clear(z_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return z_; }
  operator mpz_ptr() { return z_; }    // NOLINT
  mpz_ptr operator->() { return z_; }  // for the GMP macros (mpz_sgn, mpz_odd_p)
  std::string Str() const {
    char* s = mpz_get_str(nullptr, 16, z_);
    std::string out(s);
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, out.size() + 1);
    return out;
  }

 private:
  mpz_t z_;
};

class GmpDiff : public ::testing::Test {
 protected:
  std::mt19937_64 rng{0x5EED1234u};

  uint32_t Word() { return static_cast<uint32_t>(rng()); }
  int Below(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }

  // A digit count from 1 to maxDigits, favouring the small and the edges.
  int Digits(int maxDigits) {
    switch (Below(4)) {
      case 0:
        return 1 + Below(std::min(maxDigits, 4));
      case 1:
        return maxDigits - Below(std::min(maxDigits, 3));
      default:
        return 1 + Below(maxDigits);
    }
  }

  // A signed number of exactly `digits` digits (or zero now and then), in g and z.
  void Make(int digits, GiantInt g, mpz_ptr z, bool allowNegative = true) {
    clearg(g);
    const int shape = Below(10);
    if (shape == 0) {  // zero
      mpz_set_ui(z, 0);
      return;
    }
    for (int i = 0; i < digits; ++i) {
      switch (shape) {
        case 1:
          g->Digits[i] = 0xFFFFFFFFu;
          break;  // all ones
        case 2:
          g->Digits[i] = i == digits - 1 ? 1u << Below(32) : 0;
          break;  // power of two
        case 3:
          g->Digits[i] = Below(3) ? (Below(2) ? 0xFFFFFFFFu : 0) : Word();
          break;  // runs
        default:
          g->Digits[i] = Word();
      }
    }
    if (g->Digits[digits - 1] == 0) g->Digits[digits - 1] = 1;
    g->SignedSize = digits;
    if (allowNegative && Below(2)) negg(g);
    ToMpz(g, z);
  }

  // a and b, with b sometimes equal to a or to -a.
  void MakePair(int an, int bn, GiantInt a, mpz_ptr za, GiantInt b, mpz_ptr zb, bool allowNegative = true) {
    Make(an, a, za, allowNegative);
    const int r = Below(8);
    if (r == 0) {
      gtog(a, b);
      mpz_set(zb, za);
    } else if (r == 1 && allowNegative) {
      gtog(a, b);
      negg(b);
      mpz_neg(zb, za);
    } else {
      Make(bn, b, zb, allowNegative);
    }
  }

  // want := x^|e| mod m, and 1 for e = 0 (as powermodg gives it, also for m = 1).
  static void PowmWant(mpz_ptr want, mpz_ptr x, mpz_ptr e, mpz_ptr m) {
    if (mpz_sgn(e) == 0) return mpz_set_ui(want, 1);
    Mpz ae;
    mpz_abs(ae, e);
    mpz_powm(want, x, ae, m);
  }

  ::testing::AssertionResult Same(const TGiantInt* g, mpz_ptr z) {
    ::testing::AssertionResult wf = WellFormed(g);
    if (!wf) return wf;
    Mpz got;
    ToMpz(g, got);
    if (mpz_cmp(got, z) != 0) {
      Mpz w;
      mpz_set(w, z);
      return ::testing::AssertionFailure() << "got " << got.Str() << "\nwant " << w.Str();
    }
    return ::testing::AssertionSuccess();
  }
};

// The text and byte forms against GMP's: the hex text keeps every counted digit in full (and
// the "00" sign byte only when asked for and missing); the reader takes leading zeros, either
// case and an odd digit count; the byte forms are GMP's big- and little-endian exports, padded
// to a fixed width on request. Each form one digit or byte under its capacity, at it, and past
// it, where the target is left as it was.
TEST_F(GmpDiff, TextAndBytesMatchGmp) {
  Giant g, back;
  Mpz z, zabs;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const int digits = i < 3 ? 1024 - i : Digits(1024);
    Make(digits, g, z);
    mpz_abs(zabs, z);
    std::string hex = zabs.Str();
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (mpz_sgn(z) <= 0) {
      EXPECT_EQ(GiantIntToHex(g, false), "");
      EXPECT_EQ(GiantIntToHex(g, true), "");
    } else {
      const std::string full = std::string(8 * digits - hex.size(), '0') + hex;
      EXPECT_EQ(GiantIntToHex(g, false), full);
      EXPECT_EQ(GiantIntToHex(g, true), full.compare(0, 2, "00") == 0 ? full : "00" + full);
    }
    // Read back from GMP's text with leading zeros up to the 8192-digit limit, in mixed case.
    std::string text = mpz_sgn(zabs) ? hex : "";
    text.insert(0, static_cast<size_t>(Below(static_cast<int>(8193 - text.size()))), '0');
    for (char& c : text)
      if (Below(2)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    HexToGiantInt(text, back);
    EXPECT_TRUE(Same(back, zabs)) << text.size() << " digits";
    // Bytes: exactly as many as the magnitude needs, and a fixed width of up to 4096.
    const int len = bytelen(g);
    const int width = std::min(4096, len + Below(9));
    std::vector<uint8_t> be(width + 1, 0xEE), le(width + 1, 0xEE), want(width, 0);
    gtopb(g, be.data(), width, true);
    gtopb(g, le.data(), width, false);
    size_t count = 0;
    mpz_export(want.data() + (width - len), &count, 1, 1, 0, 0, zabs);
    EXPECT_EQ(std::vector<uint8_t>(be.begin(), be.end() - 1), want);
    EXPECT_EQ(be[width], 0xEE);  // nothing written past Count
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(std::vector<uint8_t>(le.begin(), le.end() - 1), want);
    pbtog(be.data(), width, back, true);
    EXPECT_TRUE(Same(back, zabs));
    pbtog(le.data(), width, back, false);
    EXPECT_TRUE(Same(back, zabs));
  }
  // One under, at and past the capacity: 8191, 8192 and 8193 hex digits, 4095, 4096 and 4097
  // bytes.
  Giant before("ABCDEF");
  for (const int n : {8191, 8192, 8193}) {
    SCOPED_TRACE(n);
    gtog(before, g);
    const std::string text = "1" + std::string(n - 1, '0');
    if (n > 8192) {
      EXPECT_THROW(HexToGiantInt(text, g), EGiantIntError);
      EXPECT_EQ(g.Hex(), "ABCDEF");
    } else {
      HexToGiantInt(text, g);
      EXPECT_EQ(bitlen(g), 4 * (n - 1) + 1);
      EXPECT_TRUE(WellFormed(g));
    }
  }
  for (const int n : {4095, 4096, 4097}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> bytes(n + 1, 0);
    bytes[0] = 0x80;  // big-endian: the top bit of the number
    gtog(before, g);
    if (n > 4096) {
      EXPECT_THROW(pbtog(bytes.data(), n, g, true), EGiantIntError);
      EXPECT_EQ(g.Hex(), "ABCDEF");
      EXPECT_THROW(gtopb(before, bytes.data(), n, true), EGiantIntError);
      EXPECT_EQ(bytes[0], 0x80);
    } else {
      pbtog(bytes.data(), n, g, true);
      EXPECT_EQ(bitlen(g), 8 * n);
      EXPECT_TRUE(WellFormed(g));
      gtopb(before, bytes.data(), n, true);
      EXPECT_EQ(bytes[n - 3], 0xAB);
      EXPECT_EQ(bytes[n], 0);  // nothing past Count
    }
  }
}

TEST_F(GmpDiff, AddSubCompare) {
  BalancedTemporaries balance;
  Giant a, b;
  Mpz za, zb, want;
  for (int i = 0; i < 400; ++i) {
    const int an = Digits(1024), bn = Digits(1024);
    MakePair(an, bn, a, za, b, zb);
    SCOPED_TRACE(i);
    EXPECT_EQ(compg(a, b), mpz_cmp(za, zb) > 0 ? 1 : (mpz_cmp(za, zb) < 0 ? -1 : 0));
    const int op = i % 2;
    mpz_set(want, zb);
    (op ? mpz_sub : mpz_add)(want, want, za);
    if (mpz_sizeinbase(want, 2) > 32768 && mpz_sgn(want) != 0) {
      EXPECT_THROW((op ? subg : addg)(a, b), EGiantIntError);
      EXPECT_TRUE(Same(b, zb));  // unchanged
      continue;
    }
    (op ? subg : addg)(a, b);
    EXPECT_TRUE(Same(b, want));
    EXPECT_TRUE(Same(a, za));
  }
}

TEST_F(GmpDiff, MultiplySquareShift) {
  BalancedTemporaries balance;
  Giant a, b;
  Mpz za, zb, want;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const int an = Digits(1000);
    const int bn = Digits(1024 - an);
    MakePair(an, bn, a, za, b, zb);
    mpz_mul(want, zb, za);
    if (mpz_sizeinbase(want, 2) > 32768) {  // b was made equal to a: no room for the square
      EXPECT_THROW(mulg(a, b), EGiantIntError);
      continue;
    }
    mulg(a, b);
    EXPECT_TRUE(Same(b, want));
    // Squaring through the same record.
    mpz_mul(want, za, za);
    if (mpz_sizeinbase(want, 2) <= 32768) {
      squareg(a);
      EXPECT_TRUE(Same(a, want));
    }
    // Shifts of b both ways.
    Make(Digits(1024), b, zb);
    const int bits = Below(2) ? Below(70) : Below(33000);
    const int digits = std::abs(b->SignedSize);
    if (digits != 0 && digits + bits / 32 + 1 > 1024) {
      EXPECT_THROW(shlg(bits, b), EGiantIntError);
    } else {
      mpz_mul_2exp(want, zb, bits);
      shlg(bits, b);
      EXPECT_TRUE(Same(b, want));
      ToMpz(b, zb);
    }
    mpz_tdiv_q_2exp(want, zb, bits);  // toward zero, sign kept
    shrg(bits, b);
    EXPECT_TRUE(Same(b, want));
  }
}

TEST_F(GmpDiff, Division) {
  BalancedTemporaries balance;
  Giant d, n, q, r;
  Mpz zd, zn, want;
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    const int nn = Digits(1024);
    MakePair(Below(3) ? Digits(nn) : Digits(1024), nn, d, zd, n, zn);
    if (mpz_sgn(zd) == 0) continue;
    absg(d);
    mpz_abs(zd, zd);
    gtog(n, q);
    divg(d, q);
    mpz_tdiv_q(want, zn, zd);
    EXPECT_TRUE(Same(q, want));
    gtog(n, r);
    modg(d, r);
    mpz_tdiv_r(want, zn, zd);
    EXPECT_TRUE(Same(r, want));
    // By the prepared divisor: the same quotient; the remainder made non-negative.
    // A divisor whose predecessor has 16368 bits or more is copied but cannot be prepared;
    // the reductions by it stay exact.
    mpz_sub_ui(want, zd, 1);
    if (mpz_sizeinbase(want, 2) >= 16368 && mpz_sgn(want) != 0)
      EXPECT_THROW(gtodivisor(d), EGiantIntError);
    else
      gtodivisor(d);
    gtog(n, q);
    divgnext(q);
    mpz_tdiv_q(want, zn, zd);
    EXPECT_TRUE(Same(q, want));
    gtog(n, r);
    modgnext(r);
    mpz_fdiv_r(want, zn, zd);
    EXPECT_TRUE(Same(r, want));
  }
}

TEST_F(GmpDiff, WordDivision) {
  Giant n;
  Mpz zn, zw, want, rem;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    Make(Digits(1024), n, zn);
    int32_t w = static_cast<int32_t>(Word());
    if (Below(3) == 0) w = Below(2) ? INT32_MIN : -(1 + Below(3));
    if (w == 0) w = 7;
    mpz_set_si(zw, w);
    mpz_tdiv_qr(want, rem, zn, zw);
    mpz_abs(rem, rem);
    EXPECT_EQ(imodg(w, n), static_cast<int32_t>(mpz_get_ui(rem)));
    EXPECT_EQ(idivg(w, n), static_cast<int32_t>(mpz_get_ui(rem)));
    EXPECT_TRUE(Same(n, want));
  }
}

TEST_F(GmpDiff, GcdAndInverses) {
  BalancedTemporaries balance;
  Giant a, b, x;
  Mpz za, zb, want;
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const int digits = Digits(i < 145 ? 40 : 300);
    MakePair(digits, Digits(digits), a, za, b, zb);
    gtog(b, x);
    gcdg(a, x);
    if (mpz_sgn(za) == 0 && mpz_sgn(zb) == 0)
      mpz_set_ui(want, 1);
    else if (mpz_sgn(za) == 0)
      mpz_set(want, zb);
    else if (mpz_sgn(zb) == 0)
      mpz_set(want, za);
    else
      mpz_gcd(want, za, zb);
    EXPECT_TRUE(Same(x, want));

    // Inverses: modulus positive, value non-negative.
    absg(a);
    mpz_abs(za, za);
    absg(b);
    mpz_abs(zb, zb);
    if (mpz_sgn(za) == 0) continue;
    const bool invertible = mpz_invert(want, zb, za) != 0;
    Mpz g;
    mpz_gcd(g, zb, za);
    Mpz bmod;
    mpz_mod(bmod, zb, za);
    for (int fn = 0; fn < 3; ++fn) {
      SCOPED_TRACE(fn);
      gtog(b, x);
      const bool ok = fn == 0 ? invmodg(a, x) : fn == 1 ? binvg(a, x) : mod_inverse(a, x);
      EXPECT_EQ(ok, invertible);
      if (invertible) {
        // invmodg and binvg leave 1 when X mod N is 1, even modulo 1.
        if (mpz_cmp_ui(za, 1) == 0 && fn < 2 && mpz_cmp_ui(bmod, 1) == 0) continue;
        EXPECT_TRUE(Same(x, want));
      } else if (fn < 2) {
        // The gcd of N and X mod N (the reduced value's gcd with N).
        Mpz gg;
        mpz_gcd(gg, bmod, za);
        EXPECT_TRUE(Same(x, gg));
      } else {
        EXPECT_TRUE(Same(x, zb));  // unchanged
      }
    }
  }
}

// The same differential cases on every multiply-accumulate kernel, forced one after the
// other; a kernel this processor cannot run is skipped by name.
class GmpDiffKernel : public GmpDiff, public ::testing::WithParamInterface<mp::Kernel> {
 protected:
  void SetUp() override {
    if (!mp::KernelAvailable(GetParam())) GTEST_SKIP() << mp::KernelName(GetParam()) << " path: not on this processor";
    mask_ = std::make_unique<cpu::ScopedMask>(GetParam() == mp::Kernel::Portable ? cpu::kBMI2 | cpu::kADX : 0);
    if (mp::ActiveKernel() != GetParam()) GTEST_SKIP() << mp::KernelName(GetParam()) << " path: masked (QZ_CPU_MASK)";
  }
  void TearDown() override { mask_.reset(); }

 private:
  std::unique_ptr<cpu::ScopedMask> mask_;
};

INSTANTIATE_TEST_SUITE_P(Kernels, GmpDiffKernel, ::testing::Values(mp::Kernel::Portable, mp::Kernel::Adx),
                         [](const auto& info) { return info.param == mp::Kernel::Adx ? "Adx" : "Portable"; });

TEST_P(GmpDiffKernel, Multiply) {
  Giant a, b;
  Mpz za, zb, want;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    // First the lengths with rows of their own (8 to 64 limbs, whole or with a half limb), then
    // those as balanced products (read in place on BMI2/ADX, Karatsuba from 32 limbs).
    static const int kRowSizes[] = {15, 16, 31, 32, 47, 48, 63, 64, 95, 96, 127, 128};
    const int an = i < 24 ? kRowSizes[i % 12] : Digits(i % 4 ? 80 : 512);
    MakePair(an, i < 12 ? Digits(1024 - an) : i < 24 ? kRowSizes[i % 12] : Digits(1024 - an), a, za, b, zb);
    mpz_mul(want, zb, za);
    if (mpz_sizeinbase(want, 2) > 32768) continue;
    mulg(a, b);
    EXPECT_TRUE(Same(b, want));
    mpz_mul(want, za, za);  // and the square, through the same record
    squareg(a);
    EXPECT_TRUE(Same(a, want));
  }
}

TEST_P(GmpDiffKernel, ModularExponentiation) {
  BalancedTemporaries balance;
  Giant x, e, m;
  Mpz zx, ze, zm, want;
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    // Full-size exponents for moduli up to 2048 bits, short ones for large moduli.
    const bool large = i % 10 == 9;
    // The first ones at the sizes with rows of their own (512 to 4096 bits).
    const int mn = i < 4 ? 16 << i : large ? 100 + Below(400) : Digits(64);
    Make(mn, m, zm, false);
    if (mpz_sgn(zm) == 0) continue;
    if (i % 3 && !mpz_odd_p(zm)) {  // mostly odd moduli, as RSA and the prime test use
      iaddg(1, m);
      mpz_add_ui(zm, zm, 1);
    }
    Make(Below(4) ? Digits(mn) : Digits(mn + 4), x, zx);
    if (i % 7 == 3) {  // the base 2, raised by doublings
      itog(2, x);
      mpz_set_ui(zx, 2);
    }
    Make(large ? 1 + Below(2) : Digits(mn), e, ze);
    powermodg(x, e, m);
    PowmWant(want, zx, ze, zm);
    EXPECT_TRUE(Same(x, want));
    // Again under the same modulus (its Montgomery constant is kept from the call before).
    Make(Digits(mn), x, zx);
    powermodg(x, e, m);
    PowmWant(want, zx, ze, zm);
    EXPECT_TRUE(Same(x, want));
    // The modulus stays prepared.
    Make(Digits(2 * mn < 1024 ? 2 * mn : 1024), x, zx);
    modgnext(x);
    mpz_fdiv_r(want, zx, zm);
    EXPECT_TRUE(Same(x, want));
  }
}

// The exponentiation without the divisor's preparation gives powermodg's results, also for the
// moduli of 16368 bits and more that the preparation refuses (the longest RSA keys take this
// path), odd and even, with the base above the modulus or negative; the thread's prepared
// divisor is left as it was.
TEST_P(GmpDiffKernel, ExponentiationWithoutPreparation) {
  BalancedTemporaries balance;
  Giant x, e, m, y, probe;
  Mpz zx, ze, zm, want;
  Giant prepared("61");  // 97
  gtodivisor(prepared);
  for (int i = 0; i < 24; ++i) {
    static const int kBits[] = {16368, 16383, 16384, 16367, 20000, 32768, 1024, 2047};
    const int bits = kBits[i % 8];
    SCOPED_TRACE(testing::Message() << bits << " bits, case " << i);
    // A modulus of exactly `bits` bits; odd but for every fourth.
    clearg(m);
    for (int d = 0; d < (bits + 31) / 32; ++d) m->Digits[d] = Word();
    m->SignedSize = (bits + 31) / 32;
    if (bits % 32) m->Digits[bits / 32] &= (1u << (bits % 32)) - 1;
    m->Digits[(bits - 1) / 32] |= 1u << ((bits - 1) % 32);
    if (i % 4)
      m->Digits[0] |= 1;
    else
      m->Digits[0] &= ~1u;
    justg(m);
    ToMpz(m, zm);
    Make(Below(3) ? m->SignedSize : std::min(m->SignedSize + 2, 1024), x, zx);  // negative half the time
    Make(1 + Below(2), e, ze);  // short exponents: the long moduli make every step costly
    gtog(x, y);
    powermodg_pub(x, e, m);
    PowmWant(want, zx, ze, zm);
    EXPECT_TRUE(Same(x, want));
    if (bits < 16368) {  // the same as powermodg where the preparation takes the modulus
      powermodg(y, e, m);
      EXPECT_EQ(compg(x, y), 0);
      gtodivisor(prepared);
    }
    itog(10000, probe);
    modgnext(probe);
    EXPECT_EQ(gtoi(probe), 9);  // still 97
  }
  // A zero or negative modulus is refused before X changes.
  itog(5, x);
  itog(3, e);
  for (int32_t bad : {0, -7}) {
    itog(bad, m);
    EXPECT_THROW(powermodg_pub(x, e, m), EGiantIntError);
    EXPECT_EQ(gtoi(x), 5);
  }
}

// Both exponentiations at the moduli where a Montgomery row's carries run longest: all-ones
// limbs, a top limb of ones over zeros, 2^(k-1) + 1, and m[0] = 1 (so every row's multiplier is
// minus the running low limb), at the sizes with unrolled rows of their own and one padded
// size, with the bases M-1, M-2, 2^k-1 mod M and 2, and exponents of all ones, M-1, 2 and 2^64-1.
TEST_P(GmpDiffKernel, MontgomeryCarryEdges) {
  BalancedTemporaries balance;
  Giant x, e, m;
  Mpz zx, ze, zm, want;
  for (const int digits : {16, 30, 32, 48, 64, 96, 128}) {
    for (int shape = 0; shape < 5; ++shape) {
      mpz_set_ui(zm, 0);
      switch (shape) {
        case 0:
          mpz_setbit(zm, 32 * digits);
          mpz_sub_ui(zm, zm, 1);
          break;  // all ones
        case 1:   // the top limb all ones over zero limbs, and the lowest bit
          mpz_setbit(zm, 32 * digits);
          mpz_set_ui(zx, 0);
          mpz_setbit(zx, 32 * digits - 64);
          mpz_sub(zm, zm, zx);
          mpz_add_ui(zm, zm, 1);
          break;
        case 2:
          mpz_setbit(zm, 32 * digits - 1);
          mpz_add_ui(zm, zm, 1);
          break;  // 2^(k-1) + 1
        case 3:   // all ones but the lowest limb, which is 1
          mpz_setbit(zm, 32 * digits);
          mpz_sub_ui(zm, zm, 1);
          mpz_tdiv_q_2exp(zm, zm, 64);
          mpz_mul_2exp(zm, zm, 64);
          mpz_add_ui(zm, zm, 1);
          break;
        default:  // random, top bit set
          for (int i = 0; i < digits; ++i) {
            mpz_mul_2exp(zm, zm, 32);
            mpz_add_ui(zm, zm, Word());
          }
          mpz_setbit(zm, 32 * digits - 1);
          mpz_setbit(zm, 0);
      }
      FromMpz(zm, m);
      for (int b = 0; b < 4; ++b) {
        if (b == 0)
          mpz_sub_ui(zx, zm, 1);
        else if (b == 1)
          mpz_sub_ui(zx, zm, 2);
        else if (b == 2) {
          mpz_set_ui(zx, 0);
          mpz_setbit(zx, 32 * digits);
          mpz_sub_ui(zx, zx, 1);
          mpz_mod(zx, zx, zm);
        } else
          mpz_set_ui(zx, 2);  // raised by doublings instead of products
        for (int k = 0; k < 4; ++k) {
          // Full-size exponents up to 2048 bits, fewer of them from 1024 bits on (each one is
          // thousands of products).
          if (k < 2 && digits > 64) continue;
          if (k == 0 && digits > 32) continue;
          if (k < 2 && b == 1 && digits > 16) continue;
          if (k == 0) {
            mpz_set_ui(ze, 0);
            mpz_setbit(ze, 32 * digits);
            mpz_sub_ui(ze, ze, 1);
          } else if (k == 1)
            mpz_sub_ui(ze, zm, 1);
          else if (k == 2)
            mpz_set_ui(ze, 2);
          else {
            mpz_set_ui(ze, 0);
            mpz_setbit(ze, 64);
            mpz_sub_ui(ze, ze, 1);
          }  // 2^64 - 1
          SCOPED_TRACE(::testing::Message()
                       << digits << " digits, shape " << shape << ", base " << b << ", exponent " << k);
          mpz_powm(want, zx, ze, zm);
          FromMpz(ze, e);
          FromMpz(zx, x);
          powermodg(x, e, m);
          EXPECT_TRUE(Same(x, want));
          // The constant-time one always runs the modulus's length of windows, so past 2048
          // bits once per modulus.
          if (digits > 64 && (b != 0 || k != 3)) continue;
          FromMpz(zx, x);
          powermodg_sec(x, e, m);
          EXPECT_TRUE(Same(x, want));
        }
      }
    }
  }
}

// X := X^|E| mod M in constant time, against GMP's mpz_powm_sec: random odd moduli of 1 to
// 64 digits and a few larger, the edge bases 0, 1, M-1, M and bases longer than M or negative,
// exponents 0, 1, short, full-size and longer than M, and every aliasing of the arguments.
TEST_P(GmpDiffKernel, ConstantTimeExponentiation) {
  BalancedTemporaries balance;
  Giant x, e, m, d;
  Mpz zx, ze, zm, zd, want, ae;
  // A prepared divisor that the exponentiation must leave alone.
  Make(7, d, zd, false);
  iaddg(12345, d);
  mpz_add_ui(zd, zd, 12345);
  gtodivisor(d);
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    const int mn = i < 4 ? 16 << i : i % 40 == 39 ? 100 + Below(150) : Digits(64);
    Make(mn, m, zm, false);
    if (mpz_sgn(zm) == 0 || !mpz_odd_p(zm)) {
      if (mpz_sgn(zm) == 0)
        itog(1, m);
      else
        iaddg(1, m);
      ToMpz(m, zm);
    }
    switch (i % 8) {
      case 0:
        itog(0, x);
        break;
      case 1:
        itog(1, x);
        break;
      case 2:
        gtog(m, x);
        iaddg(-1, x);
        break;  // M - 1
      case 3:
        gtog(m, x);
        break;  // M itself: 0 unless E = 0
      case 4:
        Make(Digits(mn + 6), x, zx);
        break;  // longer than M, either sign
      default:
        Make(Digits(mn), x, zx);
    }
    ToMpz(x, zx);
    switch (i % 5) {
      case 0:
        itog(0, e);
        break;
      case 1:
        itog(i % 2 ? 1 : -1, e);
        break;
      case 2:
        Make(1 + Below(2), e, ze);
        break;
      case 3:
        Make(mn + 1 + Below(3), e, ze);
        break;  // longer than the modulus
      default:
        Make(mn, e, ze);
    }
    ToMpz(e, ze);
    mpz_abs(ae, ze);
    mpz_powm_sec(want, zx, mpz_sgn(ae) ? ae : zm, zm);  // GMP wants a positive exponent
    if (mpz_sgn(ae) == 0) mpz_set_ui(want, mpz_cmp_ui(zm, 1) == 0 ? 0 : 1);
    const int alias = i % 3;
    if (alias == 0) {
      powermodg_sec(x, e, m);
      EXPECT_TRUE(Same(x, want));
    } else if (alias == 1) {  // X is also the exponent
      Giant y(x);
      gtog(x, e);
      ToMpz(e, ae);
      mpz_abs(ae, ae);
      mpz_powm_sec(want, zx, mpz_sgn(ae) ? ae : zm, zm);
      if (mpz_sgn(ae) == 0) mpz_set_ui(want, mpz_cmp_ui(zm, 1) == 0 ? 0 : 1);
      powermodg_sec(x, x, m);
      EXPECT_TRUE(Same(x, want));
    } else {  // X is also the modulus: M^E mod M
      gtog(m, x);
      mpz_set_ui(want, mpz_sgn(ae) == 0 && mpz_cmp_ui(zm, 1) != 0 ? 1 : 0);
      powermodg_sec(x, e, x);
      EXPECT_TRUE(Same(x, want));
    }
    EXPECT_TRUE(Same(m, zm));
    // The fast exponentiation agrees on the same numbers.
    if (alias == 0 && mpz_sgn(ae) != 0) {
      FromMpz(zx, x);
      powermodg(x, e, m);
      EXPECT_TRUE(Same(x, want));
      gtodivisor(d);
    }
  }
  // The prepared divisor is still d.
  Make(12, x, zx, false);
  modgnext(x);
  mpz_fdiv_r(want, zx, zd);
  EXPECT_TRUE(Same(x, want));
}

TEST(GtMathSec, RefusesWhatItCannotDoWithoutChangingX) {
  Giant x(5), e(3);
  const struct {
    int32_t m;
    const char* message;
  } cases[] = {{0, "Zero division in powermodg_sec"},
               {-7, "Negative divisor is not enabled in powermodg_sec"},
               {10, "Even modulus in powermodg_sec"}};
  for (const auto& c : cases) {
    Giant m(c.m);
    try {
      powermodg_sec(x, e, m);
      ADD_FAILURE() << "no error for " << c.m;
    } catch (const EGiantIntError& err) {
      EXPECT_STREQ(err.what(), c.message);
    }
    EXPECT_EQ(gtoi(x), 5);
  }
  // The textbook case and 2^65537 mod (2^127 - 1).
  Giant m(497);
  itog(13, e);
  itog(4, x);
  powermodg_sec(x, e, m);
  EXPECT_EQ(gtoi(x), 445);
  Giant p("7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
  itog(65537, e);
  itog(2, x);
  powermodg_sec(x, e, p);
  EXPECT_EQ(gtoi(x), 32);
}

TEST_F(GmpDiff, PrimalityOfKnownNumbers) {
  BalancedTemporaries balance;
  // Carmichael numbers and strong pseudoprimes to small bases, all composite.
  const char* composites[] = {
      "561",
      "1105",
      "1729",
      "294409",
      "56052361",
      "118901521",
      "172947529",
      "216821881",
      "3215031751",
      "2152302898747",
      "3474749660383",
      "341550071728321",
      "3825123056546413051",
      "318665857834031151167461",      // strong pseudoprime to the bases up to 37
      "3317044064679887385961981",     // strong pseudoprime to the bases up to 37
      "1590231231043178376951698401",  // Carmichael, 3 prime factors
  };
  Giant g;
  Mpz z;
  for (const char* c : composites) {
    SCOPED_TRACE(c);
    mpz_set_str(z, c, 10);
    FromMpz(z, g);
    EXPECT_FALSE(isprime(g, 20));
  }
  // Products of two random primes of 256 bits, and primes of GMP's choosing near random
  // starts, from 33 to 2048 bits.
  Mpz p, q;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const int bits = i < 4 ? 33 + Below(100) : i < 10 ? 200 + Below(400) : 1024 + Below(1025);
    Giant r;
    randg(r, bits, true, false);
    ToMpz(r, p);
    mpz_nextprime(p, p);
    FromMpz(p, g);
    EXPECT_TRUE(isprime(g, 5)) << p.Str();
    if (bits <= 600) {
      randg(r, bits, true, false);
      ToMpz(r, q);
      mpz_nextprime(q, q);
      mpz_mul(z, p, q);
      FromMpz(z, g);
      EXPECT_FALSE(isprime(g, 5));
    }
  }
}

// The decisions that the Fermat step alone cannot make, against GMP and OpenSSL: Mersenne primes
// and composite Mersenne numbers (2^1277 - 1 has no known factor), the primes next to powers of
// two and the odd numbers between them, Carmichael numbers of Chernick's form (6k+1)(12k+1)(18k+1)
// with large factors, which pass the base-210 step and fall only to the random rounds, prime
// squares and cubes, safe primes of OpenSSL's making, and random odd numbers of every length.
TEST_F(GmpDiff, PrimalityOfStructuredAndRandomNumbers) {
  BalancedTemporaries balance;
  Giant g;
  Mpz z, p, q, k;
  auto qzPrime = [&](mpz_ptr v, int rounds) {
    FromMpz(v, g);
    return isprime(g, rounds);
  };
  for (const int e : {61, 89, 107, 127, 521, 607, 1279}) {
    mpz_set_ui(z, 0);
    mpz_setbit(z, e);
    mpz_sub_ui(z, z, 1);
    EXPECT_TRUE(qzPrime(z, 3)) << "2^" << e << " - 1";
  }
  for (const int e : {67, 257, 1277}) {
    mpz_set_ui(z, 0);
    mpz_setbit(z, e);
    mpz_sub_ui(z, z, 1);
    EXPECT_FALSE(qzPrime(z, 3)) << "2^" << e << " - 1";
  }
  for (const int bits : {32, 33, 63, 64, 65, 96, 128, 255, 512, 1024}) {
    SCOPED_TRACE(bits);
    mpz_set_ui(z, 0);
    mpz_setbit(z, bits);
    mpz_nextprime(p, z);
    EXPECT_TRUE(qzPrime(p, 3)) << p.Str();
    mpz_sub_ui(q, z, 1);
    while (!mpz_probab_prime_p(q, 30)) {
      EXPECT_FALSE(qzPrime(q, 3)) << q.Str();
      mpz_sub_ui(q, q, 2);
    }
    EXPECT_TRUE(qzPrime(q, 3)) << q.Str();
    for (mpz_add_ui(z, z, 1); mpz_cmp(z, p) < 0; mpz_add_ui(z, z, 2)) EXPECT_FALSE(qzPrime(z, 3)) << z.Str();
  }
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 210);
  for (const int bits : {30, 64, 120}) {  // bits of k: Carmichael numbers of about 3 * bits + 11 bits
    SCOPED_TRACE(bits);
    mpz_urandomb(k, state, bits);
    for (;; mpz_add_ui(k, k, 1)) {
      mpz_mul_ui(p, k, 6);
      mpz_add_ui(p, p, 1);
      mpz_mul_ui(q, k, 12);
      mpz_add_ui(q, q, 1);
      mpz_mul_ui(z, k, 18);
      mpz_add_ui(z, z, 1);
      if (mpz_probab_prime_p(p, 30) && mpz_probab_prime_p(q, 30) && mpz_probab_prime_p(z, 30)) break;
    }
    mpz_mul(z, z, p);
    mpz_mul(z, z, q);
    FromMpz(z, g);
    EXPECT_TRUE(MillerRabinPrimeTest(g, 0)) << z.Str();  // a Fermat liar to every base prime to it
    EXPECT_FALSE(MillerRabinPrimeTest(g, 20)) << z.Str();
    EXPECT_FALSE(isprime(g, 20));
  }
  for (int i = 0; i < 20; ++i) {
    mpz_urandomb(p, state, 17 + Below(200));
    mpz_setbit(p, 16);
    mpz_nextprime(p, p);
    mpz_mul(z, p, p);
    EXPECT_FALSE(qzPrime(z, 3)) << "square of " << p.Str();
    mpz_mul(z, z, p);
    EXPECT_FALSE(qzPrime(z, 3)) << "cube of " << p.Str();
  }
  for (int i = 0; i < 300; ++i) {
    mpz_urandomb(z, state, 2 + (i < 150 ? Below(63) : Below(700)));
    mpz_setbit(z, 0);
    if (i % 3 == 0) mpz_nextprime(z, z);
    const bool prime = mpz_probab_prime_p(z, 40) != 0;
    EXPECT_EQ(qzPrime(z, 2), prime) << z.Str();
    if (mpz_sizeinbase(z, 2) < 63) {
      EXPECT_EQ(IntIsPrime(static_cast<int64_t>(mpz_get_ui(z))), prime) << z.Str();
    }
  }
  gmp_randclear(state);

  // Safe primes p = 2q + 1 of OpenSSL's making: both p and q are prime here too.
  BIGNUM* bp = BN_new();
  for (const int bits : {64, 160, 256}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(BN_generate_prime_ex(bp, bits, 1, nullptr, nullptr, nullptr), 1);
    char* hex = BN_bn2hex(bp);
    mpz_set_str(z, hex, 16);
    OPENSSL_free(hex);
    EXPECT_TRUE(qzPrime(z, 5)) << z.Str();
    mpz_tdiv_q_2exp(q, z, 1);
    EXPECT_TRUE(qzPrime(q, 5)) << q.Str();
  }
  BN_free(bp);
}

}  // namespace
}  // namespace qz::test
