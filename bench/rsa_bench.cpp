// RSA beside OpenSSL and GMP in the same run, on one 2048-bit key: the private operation without
// the CRT (as the component computes it from n' and d alone) beside mpz_powm_sec on the same
// numbers, the public operation (e = 65537) beside RSA_public_encrypt, the private operation
// through the CRT beside RSA_private_encrypt, the public operation on the longest moduli beside
// BN_mod_exp, and key generation beside RSA_generate_key_ex and Crypto++'s InvertibleRSAFunction.
#define OPENSSL_SUPPRESS_DEPRECATED  // RSA_public_encrypt and kin: the peers named for this bench
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>

#include <memory>
#include <string>

#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSACore.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "bigint/QZGtMath.h"
#include "random/QZPrimes.h"

namespace {

using Owned = qz::TGiantIntPtr;

Owned FromHex(const std::string& hex) {
  Owned g(qz::NewGiantInt());
  qz::HexToGiantInt(hex, g.get());
  return g;
}

std::string Bn(const EVP_PKEY* k, const char* name) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(k, name, &bn);
  char* hex = BN_bn2hex(bn);
  std::string out(hex);
  OPENSSL_free(hex);
  BN_free(bn);
  return out;
}

// One key for every benchmark, and an input below n.
struct Key {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  RSA* rsa = EVP_PKEY_get1_RSA(pkey);
  std::string n = Bn(pkey, OSSL_PKEY_PARAM_RSA_N), e = Bn(pkey, OSSL_PKEY_PARAM_RSA_E),
              d = Bn(pkey, OSSL_PKEY_PARAM_RSA_D), p = Bn(pkey, OSSL_PKEY_PARAM_RSA_FACTOR1),
              q = Bn(pkey, OSSL_PKEY_PARAM_RSA_FACTOR2);
  std::string input = "5A" + std::string(510, 'C');  // 256 bytes, below n (whose top bit is set)
};
const Key& K() {
  static Key k;
  return k;
}

void ToMpz(const std::string& hex, mpz_t z) { mpz_set_str(z, hex.c_str(), 16); }

// ---- private operation without the CRT -------------------------------------------------------

void BM_QZ_RSAPrivateOp_NoCrt(benchmark::State& state) {
  Owned n = FromHex(K().n), d = FromHex(K().d), in = FromHex(K().input), x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(in.get(), x.get());
    qz::RSAPrivateOp(x.get(), d.get(), n.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_RSAPrivateOp_NoCrt)->Unit(benchmark::kMicrosecond);

void BM_GMP_mpz_powm_sec_NoCrt(benchmark::State& state) {
  mpz_t n, d, in, r;
  mpz_inits(n, d, in, r, nullptr);
  ToMpz(K().n, n);
  ToMpz(K().d, d);
  ToMpz(K().input, in);
  for (auto _ : state) {
    mpz_powm_sec(r, in, d, n);
    benchmark::DoNotOptimize(r->_mp_d);
  }
  mpz_clears(n, d, in, r, nullptr);
}
BENCHMARK(BM_GMP_mpz_powm_sec_NoCrt)->Unit(benchmark::kMicrosecond);

// The plain, variable-time exponentiation on the same numbers, for the constant-time cost.
void BM_QZ_powermodg_NoCrt(benchmark::State& state) {
  Owned n = FromHex(K().n), d = FromHex(K().d), in = FromHex(K().input), x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(in.get(), x.get());
    qz::powermodg(x.get(), d.get(), n.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_powermodg_NoCrt)->Unit(benchmark::kMicrosecond);

// ---- private operation through the CRT --------------------------------------------------------

void BM_QZ_RSAPrivateOp_Crt(benchmark::State& state) {
  Owned n = FromHex(K().n), d = FromHex(K().d), e = FromHex(K().e), p = FromHex(K().p), q = FromHex(K().q);
  Owned in = FromHex(K().input), x(qz::NewGiantInt());
  qz::TRSAPrivateEngine engine;
  engine.Prepare(n.get(), d.get(), p.get(), q.get(), e.get());
  if (!engine.UsesCrt()) state.SkipWithError("the key's primes were not taken");
  for (auto _ : state) {
    qz::gtog(in.get(), x.get());
    engine.Apply(x.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_RSAPrivateOp_Crt)->Unit(benchmark::kMicrosecond);

// The component's whole signing (digest, block, CRT, check) of a short message.
void BM_QZ_Component_SignString_Crt(benchmark::State& state) {
  qz::TQZ_RSACryptography rsa(nullptr);
  qz::TRSAKeyParts parts;
  parts.N = K().n, parts.E = K().e, parts.D = K().d, parts.P = K().p, parts.Q = K().q;
  qz::AssignRSAKeyParts(rsa, parts);
  for (auto _ : state) rsa.SignString("message");
}
BENCHMARK(BM_QZ_Component_SignString_Crt)->Unit(benchmark::kMicrosecond);

// The component's signing with a key it generated itself (SmallPublicExp 65537), 2048 bits.
void BM_QZ_Component_SignString_Generated(benchmark::State& state) {
  qz::TQZ_PrimeGenerator gen(nullptr);
  qz::TQZ_RSACryptography rsa(nullptr);
  rsa.SetPrimeGenerator(&gen);
  rsa.SetSmallPublicExp(65537);
  rsa.GenerateKeys(256);
  for (auto _ : state) rsa.SignString("message");
}
BENCHMARK(BM_QZ_Component_SignString_Generated)->Unit(benchmark::kMicrosecond);

void BM_OpenSSL_RSA_private_encrypt(benchmark::State& state) {
  const std::string in = std::string(1, '\x5A') + std::string(255, '\xCC');
  unsigned char out[256];
  for (auto _ : state) {
    RSA_private_encrypt(256, reinterpret_cast<const unsigned char*>(in.data()), out, K().rsa, RSA_NO_PADDING);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_OpenSSL_RSA_private_encrypt)->Unit(benchmark::kMicrosecond);

// ---- public operation, e = 65537 --------------------------------------------------------------

void BM_QZ_RSAPublicOp(benchmark::State& state) {
  Owned n = FromHex(K().n), e = FromHex(K().e), in = FromHex(K().input), x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(in.get(), x.get());
    qz::RSAPublicOp(x.get(), e.get(), n.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_RSAPublicOp)->Unit(benchmark::kMicrosecond);

void BM_OpenSSL_RSA_public_encrypt(benchmark::State& state) {
  const std::string in = std::string(1, '\x5A') + std::string(255, '\xCC');
  unsigned char out[256];
  for (auto _ : state) {
    RSA_public_encrypt(256, reinterpret_cast<const unsigned char*>(in.data()), out, K().rsa, RSA_NO_PADDING);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_OpenSSL_RSA_public_encrypt)->Unit(benchmark::kMicrosecond);

// ---- public operation on the longest moduli: either side of 16368 bits, e = 65537 ---------------

// A random odd modulus of exactly `bits` bits, a base below it, e = 65537, the same for both.
struct LongCase {
  BIGNUM *n = BN_new(), *x = BN_new(), *e = BN_new();
  explicit LongCase(int bits) {
    BN_rand(n, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD);
    BN_rand_range(x, n);
    BN_set_word(e, 65537);
  }
  ~LongCase() {
    BN_free(n);
    BN_free(x);
    BN_free(e);
  }
  static Owned Giant(const BIGNUM* b) {
    char* hex = BN_bn2hex(b);
    Owned g = FromHex(hex);
    OPENSSL_free(hex);
    return g;
  }
};

void BM_QZ_RSAPublicOp_Long(benchmark::State& state) {
  LongCase c(static_cast<int>(state.range(0)));
  Owned n = LongCase::Giant(c.n), e = LongCase::Giant(c.e), in = LongCase::Giant(c.x), x(qz::NewGiantInt());
  for (auto _ : state) {
    qz::gtog(in.get(), x.get());
    qz::RSAPublicOp(x.get(), e.get(), n.get());
    benchmark::DoNotOptimize(x->Digits);
  }
}
BENCHMARK(BM_QZ_RSAPublicOp_Long)->Arg(16320)->Arg(16368)->Arg(16384)->Unit(benchmark::kMillisecond);

void BM_OpenSSL_BN_mod_exp_Long(benchmark::State& state) {
  LongCase c(static_cast<int>(state.range(0)));
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* r = BN_new();
  for (auto _ : state) {
    BN_mod_exp(r, c.x, c.e, c.n, ctx);
    benchmark::DoNotOptimize(r);
  }
  BN_free(r);
  BN_CTX_free(ctx);
}
BENCHMARK(BM_OpenSSL_BN_mod_exp_Long)->Arg(16320)->Arg(16368)->Arg(16384)->Unit(benchmark::kMillisecond);

// ---- key generation, 2048 bits: random searches with a wide spread, so the median of 200 runs --

void BM_QZ_Component_GenerateKeys2048(benchmark::State& state) {
  qz::TQZ_PrimeGenerator gen(nullptr);
  qz::TQZ_RSACryptography rsa(nullptr);
  rsa.SetPrimeGenerator(&gen);
  rsa.SetSmallPublicExp(65537);
  for (auto _ : state) rsa.GenerateKeys(256);
}
BENCHMARK(BM_QZ_Component_GenerateKeys2048)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_QZ_RSAGenerateKeyParts2048(benchmark::State& state) {
  qz::TQZ_PrimeGenerator gen(nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(qz::RSAGenerateKeyParts(2048, 65537, gen));
}
BENCHMARK(BM_QZ_RSAGenerateKeyParts2048)
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The tool's key generation (qz rsa genkey): the key-prime search.
void BM_QZ_RSAGenerateKeyParts2048_KeyPrimeSearch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qz::RSAGenerateKeyParts(2048, 65537));
}
BENCHMARK(BM_QZ_RSAGenerateKeyParts2048_KeyPrimeSearch)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_OpenSSL_RSA_generate_key_ex2048(benchmark::State& state) {
  BIGNUM* e = BN_new();
  BN_set_word(e, 65537);
  for (auto _ : state) {
    RSA* r = RSA_new();
    RSA_generate_key_ex(r, 2048, e, nullptr);
    RSA_free(r);
  }
  BN_free(e);
}
BENCHMARK(BM_OpenSSL_RSA_generate_key_ex2048)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_CryptoPP_InvertibleRSAFunction2048(benchmark::State& state) {
  CryptoPP::AutoSeededRandomPool rng;
  for (auto _ : state) {
    CryptoPP::InvertibleRSAFunction key;
    key.Initialize(rng, 2048, CryptoPP::Integer(65537));
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_CryptoPP_InvertibleRSAFunction2048)
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
