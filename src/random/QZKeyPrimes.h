// Primes for RSA keys, found as fast as key generation needs them: a random start with its two
// top bits set, the candidates above it sieved by the small primes in one pass, and each
// survivor, in order, given the Miller-Rabin rounds with random bases that FIPS 186-5 asks for
// its size. No component and no events: the tool's key generation and
// RSAGenerateKeyParts(Bits, E) stand on it. The prime generator components keep their own
// climb, with the rounds and the events of their published behaviour.
#pragma once

#include <cstdint>
#include <functional>

#include "bigint/QZGtMath.h"

namespace qz {

// Miller-Rabin rounds with random bases for a probable prime of Bits bits in an RSA key:
// FIPS 186-5, table B.1 (5 for primes of 1024 bits, 4 from 1536 bits up); 7 for primes of 512
// to 1023 bits (FIPS 186-4, table C.3, for 1024-bit keys); below 512 bits, where neither
// standard has keys, the prime generator's count, which grows as the numbers shrink.
int32_t KeyPrimeRounds(int32_t Bits);

// Miller-Rabin with Rounds random bases from [2, N - 2] (FIPS 186-5, B.3.1) on an odd N >= 5,
// after a strong test to the base 2 that turns most composites away at a lower cost. Uses no
// prepared divisor (the thread's stays as it was).
bool KeyPrimeTest(const TGiantInt* N, int32_t Rounds);

// P := a probable prime of exactly Bits bits (2 to 16384) whose two top bits are set, so that
// the product of such primes of b1 and b2 bits has exactly b1 + b2 bits (and, for two halves of
// a modulus, each is at least sqrt(2) 2^(Bits - 1), FIPS 186-5, A.1.3). Primes of up to 32 bits
// are decided exactly. The thread's big-integer state keeps nothing of the search, and its
// prepared divisor stays as it was. OnCandidate, when given, is called before each candidate that passed the
// sieve is tested. Raises EGiantIntError for a Bits out of range.
void GenerateKeyPrime(GiantInt P, int32_t Bits, const std::function<void()>& OnCandidate = nullptr);

}  // namespace qz
