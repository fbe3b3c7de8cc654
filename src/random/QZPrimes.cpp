#include "random/QZPrimes.h"

#include <array>

#include "framework/Application.h"
#include "framework/SecureMem.h"
#include "random/internal/SmallPrimes.h"

namespace qz {

QZ_IMPLEMENT_COMPONENT(TQZ_CustomPrimeGenerator, TQZ_CustomRandomGenerator) {}

QZ_IMPLEMENT_COMPONENT(TQZ_PrimeGenerator, TQZ_CustomPrimeGenerator) {
  using T = TQZ_PrimeGenerator;
  b.Integer("LengthBits", static_cast<int32_t (T::*)() const>(&T::GetLengthBits),
            static_cast<void (T::*)(int32_t)>(&T::SetLengthBits), 1024)
      .Doc =
      "Bit length of the primes GenerateRandom produces without an explicit length, 16 to 4096; "
      "a value outside is stored as the nearer limit. Default 1024.";
  b.Event("OnBeforeGenRandom", static_cast<TGenRandomEvent T::*>(&T::OnBeforeGenRandom));
  b.Event("OnCustomGenRandom", static_cast<TGenRandomEvent T::*>(&T::OnCustomGenRandom));
  b.Event("OnAfterGenRandom", static_cast<TGenRandomEvent T::*>(&T::OnAfterGenRandom));
  b.Event("OnTryRandomPrime", static_cast<TGenRandomEvent T::*>(&T::OnTryRandomPrime));
}

namespace {

using primes::kSievePrimes;
using primes::kSmall;

// The candidate's residues modulo the small primes, kept up to date as the search climbs by 2.
// A candidate above 2^32 that one of them divides is composite; the others go to isprime.
// The residues follow a copy of the candidate, so that a handler changing the number (the
// candidate events pass it) is noticed and the residues recomputed.
class CandidateSieve {
 public:
  CandidateSieve() : shadow_(MakeGiantInt()) {}
  ~CandidateSieve() { SecureWipe(residue_.data(), sizeof residue_); }  // the prime's residues
  CandidateSieve(const CandidateSieve&) = delete;
  CandidateSieve& operator=(const CandidateSieve&) = delete;

  bool MayBePrime(const TGiantInt* rnd) {
    if (rnd->SignedSize < 2) {  // one digit (decided exactly by isprime), zero or negative
      valid_ = false;
      return true;
    }
    if (!valid_ || compg(rnd, shadow_.get()) != 0) Recompute(rnd);
    bool clear = true;
    for (int i = 0; i < kSievePrimes; ++i) clear &= residue_[i] != 0;
    return clear;
  }

  // The candidate went up by 2.
  void Advance() {
    if (!valid_) return;
    for (int i = 0; i < kSievePrimes; ++i) {
      const uint16_t r = static_cast<uint16_t>(residue_[i] + 2);  // below 2 * 17881 < 2^16
      residue_[i] = r >= kSmall.p[i] ? static_cast<uint16_t>(r - kSmall.p[i]) : r;
    }
    iaddg(2, shadow_.get());
  }

 private:
  void Recompute(const TGiantInt* rnd) {
    gtog(rnd, shadow_.get());
    // Two primes below 2^16 at a time: their product fits one digit division.
    for (int i = 0; i < kSievePrimes; i += 2) {
      const uint32_t a = kSmall.p[i], b = kSmall.p[i + 1];
      const uint32_t r = static_cast<uint32_t>(imodg(static_cast<int32_t>(a * b), rnd));  // a*b < 2^31
      residue_[i] = static_cast<uint16_t>(r % a);
      residue_[i + 1] = static_cast<uint16_t>(r % b);
    }
    valid_ = true;
  }

  TGiantIntPtr shadow_;
  bool valid_ = false;
  std::array<uint16_t, kSievePrimes> residue_{};
};

}  // namespace

TQZ_CustomPrimeGenerator::TQZ_CustomPrimeGenerator(TComponent* AOwner) : TQZ_CustomRandomGenerator(AOwner) {
  GetAbout().SetProductName("Prime Generator");
}

int32_t TQZ_CustomPrimeGenerator::NumberOfPrimeChecks(int32_t LenBits) {
  static const struct {
    int32_t bits;
    int32_t rounds;
  } kTable[] = {{1300, 2}, {850, 3}, {650, 4},  {550, 5},  {450, 6}, {400, 7},
                {350, 8},  {300, 9}, {250, 12}, {200, 15}, {150, 18}};
  for (const auto& row : kTable)
    if (LenBits >= row.bits) return row.rounds;
  return 27;
}

void TQZ_CustomPrimeGenerator::DoGenRandom(GiantInt rnd, int32_t LenBits, bool, bool) {
  const int32_t rounds = NumberOfPrimeChecks(LenBits);
  TQZ_CustomRandomGenerator::DoGenRandom(rnd, LenBits, true, true);
  stopSearch_ = false;
  CandidateSieve sieve;
  // The primality test prepares each candidate as the thread's divisor: once the search is
  // over, the prime found (a key's secret) is not left there.
  struct Forget {
    ~Forget() { WipeGiantIntState(); }
  } forget;
  for (;;) {
    if (OnTryRandomPrime) OnTryRandomPrime(this, rnd, LenBits, true, true);
    ProcessMessages();
    if (stopSearch_) {
      clearg(rnd);
      stopSearch_ = false;
      return;
    }
    if (sieve.MayBePrime(rnd) && isprime(rnd, rounds)) return;
    iaddg(2, rnd);
    sieve.Advance();
  }
}

TQZ_PrimeGenerator::TQZ_PrimeGenerator(TComponent* AOwner) : TQZ_CustomPrimeGenerator(AOwner) {}

}  // namespace qz
