#include "random/QZKeyPrimes.h"

#include <array>

#include "framework/SecureMem.h"
#include "random/QZPrimes.h"
#include "random/internal/SmallPrimes.h"

namespace qz {

namespace {

using primes::kSievePrimes;
using primes::kSmall;

// Candidates start + 2k for k below this are sieved at once. The average gap between primes of
// 1024 bits is about 710, so a window of 4096 numbers holds one nearly always; one that does
// not is given up for a new random start.
constexpr int kWindow = 2048;

// The second top bit too, so that the number lies in [3/4 2^Bits, 2^Bits).
void SetTopTwoBits(GiantInt g, int32_t bits) {
  randg(g, bits, true, true);
  if (bits >= 2) g->Digits[(bits - 2) / 32] |= uint32_t{1} << ((bits - 2) % 32);
  justg(g);
}

// The composites among start + 2k, k < kWindow, that the small primes show: for each prime p,
// start + 2k = 0 mod p exactly when k = (p - start mod p) (p + 1) / 2 mod p, and every p-th k
// after it.
struct Sieve {
  std::array<uint16_t, kSievePrimes> residue;
  std::array<uint8_t, kWindow> composite;

  void Run(const TGiantInt* start) {
    // Two primes below 2^16 at a time: their product fits one digit division.
    for (int i = 0; i < kSievePrimes; i += 2) {
      const uint32_t a = kSmall.p[i], b = kSmall.p[i + 1];
      const uint32_t r = static_cast<uint32_t>(imodg(static_cast<int32_t>(a * b), start));  // a*b < 2^31
      residue[i] = static_cast<uint16_t>(r % a);
      residue[i + 1] = static_cast<uint16_t>(r % b);
    }
    composite.fill(0);
    for (int i = 0; i < kSievePrimes; ++i) {
      const uint32_t p = kSmall.p[i];
      const uint32_t k0 = static_cast<uint32_t>((p - residue[i]) % p * ((p + 1) / 2) % p);
      for (uint32_t k = k0; k < static_cast<uint32_t>(kWindow); k += p) composite[k] = 1;
    }
  }
  // Where the prime was found and what the start's residues were say much about it.
  ~Sieve() {
    SecureWipe(residue.data(), sizeof residue);
    SecureWipe(composite.data(), sizeof composite);
  }
};

}  // namespace

int32_t KeyPrimeRounds(int32_t Bits) {
  if (Bits >= 1536) return 4;
  if (Bits >= 1024) return 5;
  if (Bits >= 512) return 7;
  TQZ_PrimeGenerator counts(nullptr);
  return counts.NumberOfPrimeChecks(Bits);
}

bool KeyPrimeTest(const TGiantInt* N, int32_t Rounds) {
  TGiantIntPtr w1 = MakeGiantInt(), m = MakeGiantInt(), b = MakeGiantInt(), z = MakeGiantInt();
  gtog(N, w1.get());
  iaddg(-1, w1.get());  // w - 1 = 2^a m, m odd
  gtog(w1.get(), m.get());
  const int32_t a = numtrailzeros(m.get());
  shrg(a, m.get());
  const int32_t wbits = bitlen(N);
  // Round -1 is a strong test to the base 2, ahead of the rounds with random bases that the
  // standard counts: nearly every composite the sieve let through fails it, and 2 is raised by
  // doublings, cheaper than a random base.
  for (int32_t round = -1; round < Rounds; ++round) {
    if (round < 0) {
      itog(2, b.get());
    } else {
      do {  // a base from [2, w - 2], drawn again outside it
        clearg(b.get());
        randg(b.get(), wbits, false, false);
        justg(b.get());
      } while (bitlen(b.get()) <= 1 || compg(b.get(), w1.get()) >= 0);
    }
    gtog(b.get(), z.get());
    powermodg_pub(z.get(), m.get(), N);
    if (isone(z.get()) || compg(z.get(), w1.get()) == 0) continue;
    bool passed = false;
    for (int32_t j = 1; j < a && !passed; ++j) {
      squareg(z.get());
      modg(N, z.get());
      if (compg(z.get(), w1.get()) == 0)
        passed = true;
      else if (isone(z.get()))
        break;
    }
    if (!passed) return false;
  }
  return true;
}

void GenerateKeyPrime(GiantInt P, int32_t Bits, const std::function<void()>& OnCandidate) {
  if (Bits < 2 || Bits > kGiantIntBits / 2) throw EGiantIntError("Bit count out of range in GenerateKeyPrime");
  struct Forget {  // the candidates were the moduli of the thread's exponentiations
    ~Forget() { WipeGiantIntState(true); }
  } forget;
  if (Bits <= 32) {  // decided exactly
    for (;;) {
      clearg(P);
      SetTopTwoBits(P, Bits);
      if (OnCandidate) OnCandidate();
      if (IntIsPrime(P->Digits[0])) return;
    }
  }
  const int32_t rounds = KeyPrimeRounds(Bits);
  TGiantIntPtr start = MakeGiantInt();
  Sieve sieve;
  for (;;) {
    clearg(start.get());
    SetTopTwoBits(start.get(), Bits);  // odd, above 3 * 2^(Bits-2) > 17881: no small prime itself
    sieve.Run(start.get());
    for (int k = 0; k < kWindow; ++k) {
      if (sieve.composite[k]) continue;
      gtog(start.get(), P);
      iaddg(2 * k, P);
      if (bitlen(P) > Bits) break;  // past 2^Bits: a new start
      if (OnCandidate) OnCandidate();
      if (KeyPrimeTest(P, rounds)) return;
    }
  }
}

}  // namespace qz
