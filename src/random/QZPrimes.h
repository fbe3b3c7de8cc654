// Components that deliver probable primes of a chosen bit length: a random odd start of that
// length, then a climb by 2 until a candidate passes the primality test.
#pragma once

#include <cstdint>

#include "random/QZRndGen.h"

namespace qz {

// The prime generator frame: a random odd start of the bit length asked for, then a climb by 2
// until a candidate passes the primality test, firing OnTryRandomPrime for each candidate.
class TQZ_CustomPrimeGenerator : public TQZ_CustomRandomGenerator {
  QZ_DECLARE_CLASS(TQZ_CustomPrimeGenerator)
 public:
  explicit TQZ_CustomPrimeGenerator(TComponent* AOwner);

  // Set to true (from an event or a processed application message) to abandon a running
  // search: it returns with rnd zero. Reset to false when a search starts and after a stop.
  bool GetStopSearch() const { return stopSearch_; }
  void SetStopSearch(bool Value) { stopSearch_ = Value; }

  // Miller-Rabin rounds for a candidate of LenBits bits: 27 below 150 bits, down to 2 from
  // 1300 bits up.
  virtual int32_t NumberOfPrimeChecks(int32_t LenBits);

  // Fired for every candidate, before the application's messages are processed.
  TGenRandomEvent OnTryRandomPrime;

 protected:
  // The prime search; top1 and bottom1 are ignored (both forced). The search has no upper
  // bound: from a start above the last prime below 2^LenBits it returns LenBits + 1 bits.
  void DoGenRandom(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1) override;

 private:
  bool stopSearch_ = false;
};

// The published prime generator (BitTop1 and BitBottom1 are not published: both are forced).
class TQZ_PrimeGenerator : public TQZ_CustomPrimeGenerator {
  QZ_DECLARE_CLASS(TQZ_PrimeGenerator)
 public:
  explicit TQZ_PrimeGenerator(TComponent* AOwner);
};

}  // namespace qz
