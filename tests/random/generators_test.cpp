// The random and prime generator components: properties, the four requests, the event order,
// the custom generation, and the prime search with its candidates, messages and stop.
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bigint/GiantSupport.h"
#include "framework/Application.h"
#include "framework/Persistence.h"
#include "random/QZPrimes.h"
#include "random/QZRndGen.h"

namespace qz::test {
namespace {

TEST(RandomGenerator, Defaults) {
  TQZ_RandomGenerator gen(nullptr);
  EXPECT_TRUE(gen.GetBitTop1());
  EXPECT_TRUE(gen.GetBitBottom1());
  EXPECT_EQ(gen.GetLengthBits(), 1024);
  EXPECT_EQ(gen.GetAbout().GetProductName(), "Random Generator");
  EXPECT_EQ(gen.GetRandomHex(), "");
  for (const char* name :
       {"BitTop1", "BitBottom1", "LengthBits", "OnBeforeGenRandom", "OnCustomGenRandom", "OnAfterGenRandom"})
    EXPECT_NE(gen.ClassType().FindProperty(name), nullptr) << name;

  TQZ_PrimeGenerator primes(nullptr);
  EXPECT_EQ(primes.GetAbout().GetProductName(), "Prime Generator");
  EXPECT_FALSE(primes.GetStopSearch());
  EXPECT_NE(primes.ClassType().FindProperty("OnTryRandomPrime"), nullptr);
  EXPECT_EQ(primes.ClassType().FindProperty("BitTop1"), nullptr);  // forced, so not published
  EXPECT_EQ(primes.ClassType().FindProperty("BitBottom1"), nullptr);
}

TEST(RandomGenerator, PublishedPropertiesPersist) {
  TQZ_RandomGenerator gen(nullptr);
  gen.SetName("Gen1");
  EXPECT_EQ(ComponentToText(gen).find("LengthBits"), std::string::npos);  // defaults are not written
  gen.SetLengthBits(512);
  gen.SetBitTop1(false);
  const std::string text = ComponentToText(gen);
  std::unique_ptr<TComponent> back(TextToComponent(text, nullptr));
  auto* copy = dynamic_cast<TQZ_RandomGenerator*>(back.get());
  ASSERT_NE(copy, nullptr) << text;
  EXPECT_EQ(copy->GetLengthBits(), 512);
  EXPECT_FALSE(copy->GetBitTop1());
  EXPECT_TRUE(copy->GetBitBottom1());

  TQZ_PrimeGenerator primes(nullptr);
  primes.SetName("Primes1");
  primes.SetLengthBits(768);
  std::unique_ptr<TComponent> p(TextToComponent(ComponentToText(primes), nullptr));
  ASSERT_NE(dynamic_cast<TQZ_PrimeGenerator*>(p.get()), nullptr);
  EXPECT_EQ(static_cast<TQZ_PrimeGenerator*>(p.get())->GetLengthBits(), 768);
}

TEST(RandomGenerator, LengthBitsIsHeldToItsRange) {
  TQZ_RandomGenerator gen(nullptr);
  for (auto [set, read] : {std::pair{10, 16}, {5000, 4096}, {512, 512}, {16, 16}, {4096, 4096}, {-3, 16}}) {
    gen.SetLengthBits(set);
    EXPECT_EQ(gen.GetLengthBits(), read) << set;
  }
}

TEST(RandomGenerator, Requests) {
  TQZ_RandomGenerator gen(nullptr);
  gen.GenerateRandom();
  const std::string hex = gen.GetRandomHex();
  ASSERT_EQ(hex.size(), 256u);
  EXPECT_GE(hex[0], '8');
  EXPECT_NE(std::string("13579BDF").find(hex.back()), std::string::npos) << hex;
  EXPECT_EQ(bitlen(gen.GetRandomNumber()), 1024);

  Giant rnd("123456789ABCDEF123456789ABCDEF");  // a longer old value is cleared first
  gen.GenerateRandom(rnd, 8);                   // below the property's limit
  EXPECT_EQ(bitlen(rnd), 8);
  EXPECT_TRUE(WellFormed(rnd));
  gen.GenerateRandom(rnd);
  EXPECT_EQ(bitlen(rnd), 1024);

  // Without the forced bits, some of 64 numbers are shorter and some even.
  gen.SetBitTop1(false);
  gen.SetBitBottom1(false);
  bool shorter = false, even = false;
  for (int i = 0; i < 64; ++i) {
    gen.GenerateRandom(rnd);
    shorter |= bitlen(rnd) < 1024;
    even |= !isodd(rnd);
    EXPECT_LE(bitlen(rnd), 1024);
  }
  EXPECT_TRUE(shorter);
  EXPECT_TRUE(even);
  gen.GenerateRandom(rnd, 100, true, true);  // the arguments, not the properties
  EXPECT_EQ(bitlen(rnd), 100);
  EXPECT_TRUE(isodd(rnd));
  EXPECT_THROW(gen.GenerateRandom(rnd, 40000), EGiantIntError);  // arithmetic errors propagate
}

TEST(RandomGenerator, EventsAroundTheGeneration) {
  TQZ_RandomGenerator gen(nullptr);
  std::vector<std::string> log;
  Giant rnd("77");
  auto record = [&](const char* name) {
    return [&, name](TObject* sender, GiantInt g, int32_t bits, bool top1, bool bottom1) {
      EXPECT_EQ(sender, &gen);
      EXPECT_EQ(g, static_cast<GiantInt>(rnd));
      log.push_back(std::string(name) + " " + std::to_string(bits) + (top1 ? " T" : " F") + (bottom1 ? "T" : "F") +
                    " " +
                    (iszero(g)        ? "0"
                     : bitlen(g) == 7 ? "old"
                                      : "new"));
    };
  };
  gen.OnBeforeGenRandom = record("before");
  gen.OnAfterGenRandom = record("after");
  gen.GenerateRandom(rnd, 300, false, true);
  EXPECT_EQ(log, (std::vector<std::string>{"before 300 FT old", "after 300 FT new"}));

  // A custom generation replaces DoGenRandom; one that does nothing leaves zero.
  log.clear();
  itog(0x77, rnd);
  gen.OnCustomGenRandom = record("custom");
  gen.GenerateRandom(rnd, 64);
  EXPECT_EQ(log, (std::vector<std::string>{"before 64 TT old", "custom 64 TT 0", "after 64 TT 0"}));
  EXPECT_TRUE(iszero(rnd));
}

TEST(PrimeGenerator, NumberOfPrimeChecks) {
  TQZ_PrimeGenerator gen(nullptr);
  const std::pair<int, int> table[] = {{1024, 3}, {512, 6}, {149, 27}, {150, 18}, {1300, 2}, {1299, 3},
                                       {850, 3},  {849, 4}, {650, 4},  {550, 5},  {450, 6},  {400, 7},
                                       {350, 8},  {300, 9}, {250, 12}, {200, 15}, {16, 27},  {40000, 2}};
  for (auto [bits, rounds] : table) EXPECT_EQ(gen.NumberOfPrimeChecks(bits), rounds) << bits;
}

TEST(PrimeGenerator, ProbablePrimesOfTheLength) {
  BalancedTemporaries balance;
  TQZ_PrimeGenerator gen(nullptr);
  Giant p;
  for (int bits : {16, 31, 32, 33, 64, 100, 512}) {
    SCOPED_TRACE(bits);
    gen.GenerateRandom(p, bits);
    EXPECT_GE(bitlen(p), bits);
    EXPECT_LE(bitlen(p), bits + 1);
    mpz_t z;
    mpz_init(z);
    ToMpz(p, z);
    EXPECT_NE(mpz_probab_prime_p(z, 30), 0);
    // OpenSSL's test agrees.
    char* hex = mpz_get_str(nullptr, 16, z);
    BIGNUM* bn = nullptr;
    ASSERT_GT(BN_hex2bn(&bn, hex), 0);
    free(hex);
    EXPECT_EQ(BN_check_prime(bn, nullptr, nullptr), 1);
    BN_free(bn);
    mpz_clear(z);
  }
  gen.SetLengthBits(256);
  gen.GenerateRandom();
  EXPECT_EQ(gen.GetRandomHex().size(), 64u);
  // The test prepared every candidate as the thread's divisor; the prime found is not left
  // there once the search is over (the divisor is zero, as at start-up).
  Giant n("10000");
  EXPECT_THROW(modgnext(n), EGiantIntError);
}

TEST(PrimeGenerator, EveryCandidateIsReportedAndProcessesMessages) {
  TQZ_PrimeGenerator gen(nullptr);
  int candidates = 0, messages = 0;
  Giant last;
  gen.OnTryRandomPrime = [&](TObject*, GiantInt rnd, int32_t bits, bool top1, bool bottom1) {
    EXPECT_EQ(bits, 512);
    EXPECT_TRUE(top1 && bottom1);
    EXPECT_EQ(messages, candidates);  // the event comes before the message processing
    if (candidates > 0) {
      Giant step = last;
      iaddg(2, step);
      EXPECT_EQ(compg(step, rnd), 0);  // the climb by 2, no candidate skipped
    }
    gtog(rnd, last);
    ++candidates;
  };
  SetProcessMessagesHook([&] { ++messages; });
  Giant p;
  gen.GenerateRandom(p, 512, false, false);  // top1 and bottom1 forced anyway
  SetProcessMessagesHook(nullptr);
  EXPECT_EQ(candidates, messages);
  EXPECT_GE(candidates, 1);
  EXPECT_EQ(compg(last, p), 0);
  EXPECT_EQ(bitlen(p), 512);
}

TEST(PrimeGenerator, ClimbsPastTheLength) {
  // A handler may change the candidate: from 65523 the climb reaches 65537, of 17 bits.
  TQZ_PrimeGenerator gen(nullptr);
  bool first = true;
  gen.OnTryRandomPrime = [&](TObject*, GiantInt rnd, int32_t, bool, bool) {
    if (first) itog(65523, rnd);
    first = false;
  };
  Giant p;
  gen.GenerateRandom(p, 16);
  EXPECT_EQ(gtoi(p), 65537);
  // The same from a start of many digits whose residues must follow the handler's change. The
  // search first gets a start whose next three odd numbers are composite as well, so it is still
  // on at the fourth try whatever the random start was.
  Giant start("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");  // 2^256 - 1
  mpz_t run;
  mpz_init_set_str(run, "8000000000000000000000000000000000000000000000000000000000000001", 16);
  for (;;) {
    bool composite = true;
    for (int k = 0; k < 4 && composite; ++k) {
      mpz_t c;
      mpz_init(c);
      mpz_add_ui(c, run, 2 * k);
      composite = mpz_probab_prime_p(c, 40) == 0;
      mpz_clear(c);
    }
    if (composite) break;
    mpz_add_ui(run, run, 2);
  }
  char* runHex = mpz_get_str(nullptr, 16, run);
  const Giant runStart(runHex);
  free(runHex);
  mpz_clear(run);
  int calls = 0;
  gen.OnTryRandomPrime = [&](TObject*, GiantInt rnd, int32_t, bool, bool) {
    if (calls == 0) gtog(runStart, rnd);
    if (calls++ == 3) gtog(start, rnd);
  };
  gen.GenerateRandom(p, 256);
  mpz_t z, want;
  mpz_init(z);
  mpz_init_set_str(want, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 16);
  mpz_nextprime(want, want);
  ToMpz(p, z);
  EXPECT_EQ(mpz_cmp(z, want), 0);
  EXPECT_EQ(bitlen(p), 257);
  mpz_clear(z);
  mpz_clear(want);
}

TEST(PrimeGenerator, StopSearch) {
  TQZ_PrimeGenerator gen(nullptr);
  int candidates = 0;
  gen.OnTryRandomPrime = [&](TObject* sender, GiantInt, int32_t, bool, bool) {
    ++candidates;
    static_cast<TQZ_CustomPrimeGenerator*>(sender)->SetStopSearch(true);
  };
  Giant p("1234");
  gen.GenerateRandom(p, 1024);
  EXPECT_EQ(candidates, 1);
  EXPECT_EQ(p->SignedSize, 0);
  EXPECT_TRUE(WellFormed(p));
  EXPECT_FALSE(gen.GetStopSearch());

  // A stop requested from the message processing works the same; one set between searches is
  // forgotten when the next search starts.
  gen.OnTryRandomPrime = nullptr;
  int messages = 0;
  SetProcessMessagesHook([&] {
    if (++messages == 5) gen.SetStopSearch(true);
  });
  gen.SetStopSearch(true);
  gen.GenerateRandom(p, 2048);
  SetProcessMessagesHook(nullptr);
  EXPECT_EQ(iszero(p), messages == 5);  // stopped at the fifth candidate unless a prime came first
  EXPECT_FALSE(gen.GetStopSearch());
}

TEST(PrimeGenerator, CustomGenerationSkipsTheSearch) {
  TQZ_PrimeGenerator gen(nullptr);
  bool tried = false, after = false;
  gen.OnTryRandomPrime = [&](TObject*, GiantInt, int32_t, bool, bool) { tried = true; };
  gen.OnCustomGenRandom = [](TObject*, GiantInt, int32_t, bool, bool) {};
  gen.OnAfterGenRandom = [&](TObject*, GiantInt, int32_t, bool, bool) { after = true; };
  gen.GenerateRandom();
  EXPECT_FALSE(tried);
  EXPECT_TRUE(after);
  EXPECT_EQ(gen.GetRandomHex(), "");
}

}  // namespace
}  // namespace qz::test
