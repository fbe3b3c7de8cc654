// Helpers of the big-integer tests: an owning handle, text forms, the invariants, and GMP
// conversions for the differential tests.
#pragma once

#include <gmp.h>
#include <gtest/gtest.h>

#include <string>

#include "bigint/QZGtMath.h"

namespace qz::test {

// An owned TGiantInt.
class Giant {
 public:
  Giant() : g_(NewGiantInt()) {}
  explicit Giant(int32_t v) : Giant() { itog(v, g_); }
  // Signed hex text: "-1F" or "1F".
  explicit Giant(const std::string& signedHex) : Giant() { Set(signedHex); }
  ~Giant() { FreeGiantInt(g_); }
  Giant(const Giant& o) : Giant() { gtog(o.g_, g_); }
  Giant& operator=(const Giant& o) {
    gtog(o.g_, g_);
    return *this;
  }
  void Set(const std::string& signedHex) {
    const bool neg = !signedHex.empty() && signedHex[0] == '-';
    HexToGiantInt(neg ? signedHex.substr(1) : signedHex, g_);
    if (neg) negg(g_);
  }
  operator GiantInt() const { return g_; }  // NOLINT: used where the API takes a GiantInt
  GiantInt operator->() const { return g_; }
  // Signed hex without leading zeros: "0", "-1F".
  std::string Hex() const {
    mpz_t z;
    mpz_init(z);
    mpz_import(z, static_cast<size_t>(std::abs(g_->SignedSize)), -1, 4, 0, 0, g_->Digits);
    if (g_->SignedSize < 0) mpz_neg(z, z);
    char* s = mpz_get_str(nullptr, 16, z);
    std::string out(s);
    void (*freefunc)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &freefunc);
    freefunc(s, out.size() + 1);
    mpz_clear(z);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }

 private:
  GiantInt g_;
};

// Normalised, clean tail, no negative zero.
inline ::testing::AssertionResult WellFormed(const TGiantInt* g) {
  const int32_t n = g->SignedSize < 0 ? -g->SignedSize : g->SignedSize;
  if (n > kGiantIntDigits) return ::testing::AssertionFailure() << "size " << g->SignedSize;
  if (n > 0 && g->Digits[n - 1] == 0) return ::testing::AssertionFailure() << "not normalised";
  for (int32_t i = n; i < kGiantIntDigits; ++i)
    if (g->Digits[i] != 0) return ::testing::AssertionFailure() << "dirty digit " << i;
  return ::testing::AssertionSuccess();
}

inline void ToMpz(const TGiantInt* g, mpz_t z) {
  mpz_import(z, static_cast<size_t>(std::abs(g->SignedSize)), -1, 4, 0, 0, g->Digits);
  if (g->SignedSize < 0) mpz_neg(z, z);
}

// g := z (g must be clean: cleared or at most as long as z).
inline void FromMpz(const mpz_t z, GiantInt g) {
  clearg(g);
  size_t count = 0;
  mpz_export(g->Digits, &count, -1, 4, 0, 0, z);
  g->SignedSize = static_cast<int32_t>(count) * (mpz_sgn(z) < 0 ? -1 : 1);
}

inline bool Equal(const TGiantInt* g, const mpz_t z) {
  mpz_t t;
  mpz_init(t);
  ToMpz(g, t);
  const bool eq = mpz_cmp(t, z) == 0;
  mpz_clear(t);
  return eq;
}

// Checks that the temporaries of the unit are all given back when the scope ends.
class BalancedTemporaries {
 public:
  BalancedTemporaries() : before_(GiantIntTemporariesInUse()) {}
  ~BalancedTemporaries() { EXPECT_EQ(GiantIntTemporariesInUse(), before_) << "popg/pushg unbalanced"; }

 private:
  int32_t before_;
};

}  // namespace qz::test
