// Big integers beside GMP (multiplication, modular exponentiation, also constant-time) and
// OpenSSL (BN_mod_exp), and the prime generator beside OpenSSL's BN_generate_prime_ex, in the
// same run. The exponentiations all work on the same numbers: a full-size odd modulus with its
// top bit set, a full-size exponent and a base below the modulus.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>

#include <cstdint>
#include <memory>
#include <random>

#include "bigint/QZGtMath.h"
#include "random/QZPrimes.h"

namespace {

using Owned = qz::TGiantIntPtr;

Owned Random(int bits, bool top, bool odd, uint64_t seed) {
  Owned g(qz::NewGiantInt());
  std::mt19937_64 rng(seed);
  const int digits = (bits + 31) / 32;
  for (int i = 0; i < digits; ++i) g->Digits[i] = static_cast<uint32_t>(rng());
  if (bits % 32) g->Digits[digits - 1] &= (1u << (bits % 32)) - 1;
  if (top) g->Digits[(bits - 1) / 32] |= 1u << ((bits - 1) % 32);
  if (odd) g->Digits[0] |= 1;
  g->SignedSize = digits;
  qz::justg(g.get());
  return g;
}

void ToMpz(const qz::TGiantInt* g, mpz_t z) {
  mpz_import(z, static_cast<size_t>(g->SignedSize), -1, 4, 0, 0, g->Digits);
}

// --- multiplication ---

void BM_QZ_mulg(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned a = Random(bits, true, false, 1), b = Random(bits, true, false, 2);
  Owned r(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(b.get(), r.get());
    qz::mulg(a.get(), r.get());
    benchmark::DoNotOptimize(r->Digits);
  }
}
BENCHMARK(BM_QZ_mulg)->Arg(1024)->Arg(2048);

void BM_GMP_mpz_mul(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned a = Random(bits, true, false, 1), b = Random(bits, true, false, 2);
  mpz_t za, zb, zr;
  mpz_inits(za, zb, zr, nullptr);
  ToMpz(a.get(), za);
  ToMpz(b.get(), zb);
  mpz_realloc2(zr, 2 * bits + 64);
  for (auto _ : state) {
    mpz_mul(zr, za, zb);
    benchmark::DoNotOptimize(zr->_mp_d);
  }
  mpz_clears(za, zb, zr, nullptr);
}
BENCHMARK(BM_GMP_mpz_mul)->Arg(1024)->Arg(2048);

// The operation mulg performs, B := B * A with B reset first, as GMP does it: a copy into the
// destination, then a product over one of its own operands (which GMP copies aside first, as
// mulg copies B). The row above writes a fresh destination and copies nothing.
void BM_GMP_mpz_mul_inplace(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned a = Random(bits, true, false, 1), b = Random(bits, true, false, 2);
  mpz_t za, zb, zr;
  mpz_inits(za, zb, zr, nullptr);
  ToMpz(a.get(), za);
  ToMpz(b.get(), zb);
  mpz_realloc2(zr, 2 * bits + 64);
  for (auto _ : state) {
    mpz_set(zr, zb);
    mpz_mul(zr, zr, za);
    benchmark::DoNotOptimize(zr->_mp_d);
  }
  mpz_clears(za, zb, zr, nullptr);
}
BENCHMARK(BM_GMP_mpz_mul_inplace)->Arg(1024)->Arg(2048);

// --- modular exponentiation, full-size exponent, odd modulus (the RSA operation) ---

void BM_QZ_powermodg(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned m = Random(bits, true, true, 3), e = Random(bits, true, false, 4), base = Random(bits - 1, true, false, 5);
  Owned x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(base.get(), x.get());
    qz::powermodg(x.get(), e.get(), m.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_powermodg)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The base 2 (the prime search's first test), raised by doublings.
void BM_QZ_powermodg_base2(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned m = Random(bits, true, true, 3), e = Random(bits, true, false, 4);
  Owned x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::itog(2, x.get());
    qz::powermodg(x.get(), e.get(), m.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_powermodg_base2)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_QZ_powermodg_sec(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned m = Random(bits, true, true, 3), e = Random(bits, true, false, 4), base = Random(bits - 1, true, false, 5);
  Owned x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(base.get(), x.get());
    qz::powermodg_sec(x.get(), e.get(), m.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_powermodg_sec)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

BIGNUM* ToBN(const qz::TGiantInt* g) {
  return BN_lebin2bn(reinterpret_cast<const unsigned char*>(g->Digits), 4 * g->SignedSize, nullptr);
}

void BM_OpenSSL_BN_mod_exp(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned m = Random(bits, true, true, 3), e = Random(bits, true, false, 4), base = Random(bits - 1, true, false, 5);
  BIGNUM *bm = ToBN(m.get()), *be = ToBN(e.get()), *bb = ToBN(base.get()), *br = BN_new();
  BN_CTX* ctx = BN_CTX_new();
  for (auto _ : state) {
    BN_mod_exp(br, bb, be, bm, ctx);
    benchmark::DoNotOptimize(br);
  }
  BN_CTX_free(ctx);
  BN_free(bm);
  BN_free(be);
  BN_free(bb);
  BN_free(br);
}
BENCHMARK(BM_OpenSSL_BN_mod_exp)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

template <bool Sec>
void GmpPowm(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  Owned m = Random(bits, true, true, 3), e = Random(bits, true, false, 4), base = Random(bits - 1, true, false, 5);
  mpz_t zm, ze, zb, zr;
  mpz_inits(zm, ze, zb, zr, nullptr);
  ToMpz(m.get(), zm);
  ToMpz(e.get(), ze);
  ToMpz(base.get(), zb);
  for (auto _ : state) {
    if (Sec)
      mpz_powm_sec(zr, zb, ze, zm);
    else
      mpz_powm(zr, zb, ze, zm);
    benchmark::DoNotOptimize(zr->_mp_d);
  }
  mpz_clears(zm, ze, zb, zr, nullptr);
}
void BM_GMP_mpz_powm(benchmark::State& state) { GmpPowm<false>(state); }
void BM_GMP_mpz_powm_sec(benchmark::State& state) { GmpPowm<true>(state); }
BENCHMARK(BM_GMP_mpz_powm)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GMP_mpz_powm_sec)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);

// --- probable primes of 1024 bits: a random search each time, so the median of 50 runs ---

void BM_QZ_PrimeGenerator(benchmark::State& state) {
  qz::TQZ_PrimeGenerator gen(nullptr);
  Owned p(qz::NewGiantInt());
  for (auto _ : state) {
    gen.GenerateRandom(p.get(), static_cast<int32_t>(state.range(0)));
    benchmark::DoNotOptimize(p->Digits);
  }
}
BENCHMARK(BM_QZ_PrimeGenerator)
    ->Arg(1024)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_OpenSSL_BN_generate_prime_ex(benchmark::State& state) {
  BIGNUM* p = BN_new();
  for (auto _ : state) {
    BN_generate_prime_ex(p, static_cast<int>(state.range(0)), 0, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(p);
  }
  BN_free(p);
}
BENCHMARK(BM_OpenSSL_BN_generate_prime_ex)
    ->Arg(1024)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
