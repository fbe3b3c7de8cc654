// Components that deliver big random numbers of a chosen bit length, with events to watch each
// request or replace the generation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bigint/QZGtMath.h"
#include "core/QZComponent.h"

namespace qz {

// Fired around a generation: the component, the number being produced, the requested bit
// length, and whether the top and the lowest bit are forced to 1.
using TGenRandomEvent = std::function<void(TObject* Sender, GiantInt rnd, int32_t LenBits, bool top1, bool bottom1)>;

// The random-number frame: GenerateRandom calls GenRandomFactory, which fires the events around
// the virtual DoGenRandom (or OnCustomGenRandom in its place).
class TQZ_CustomRandomGenerator : public TQZ_Component {
  QZ_DECLARE_CLASS(TQZ_CustomRandomGenerator)
 public:
  explicit TQZ_CustomRandomGenerator(TComponent* AOwner);
  ~TQZ_CustomRandomGenerator() override;

  // Force bit 0 to 1; true after construction.
  bool GetBitBottom1() const { return bitBottom1_; }
  void SetBitBottom1(bool Value) { bitBottom1_ = Value; }
  // Force the top bit (LengthBits - 1) to 1; true after construction.
  bool GetBitTop1() const { return bitTop1_; }
  void SetBitTop1(bool Value) { bitTop1_ = Value; }
  // Bit length of the numbers the requests without an explicit length produce; 1024 after
  // construction, held between 16 and 4096 (a value outside is stored as the nearer limit).
  int32_t GetLengthBits() const { return lengthBits_; }
  void SetLengthBits(int32_t Value);

  // Each a single GenRandomFactory call: into the held number with the properties, or into
  // rnd (the caller's) with the properties or the arguments given. An explicit LenBits is
  // passed on without the property's limits (randg accepts 1 to 32768).
  void GenerateRandom();
  void GenerateRandom(GiantInt rnd);
  void GenerateRandom(GiantInt rnd, int32_t LenBits);
  void GenerateRandom(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1);

  // Upper-case hex of the held number (eight digits per 32-bit digit); empty while it is zero.
  std::string GetRandomHex() const;
  // The held number: the last result of the parameterless GenerateRandom.
  const TGiantInt* GetRandomNumber() const { return held_.get(); }

  TGenRandomEvent OnCustomGenRandom;  // replaces DoGenRandom when assigned
  TGenRandomEvent OnBeforeGenRandom;
  TGenRandomEvent OnAfterGenRandom;

 protected:
  // OnBeforeGenRandom (rnd still holds its previous value), clear rnd, OnCustomGenRandom or
  // DoGenRandom, OnAfterGenRandom. An exception skips the after event.
  virtual void GenRandomFactory(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1);
  // randg (rnd, LenBits, top1, bottom1).
  virtual void DoGenRandom(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1);

 private:
  bool bitBottom1_ = true;
  bool bitTop1_ = true;
  int32_t lengthBits_ = 1024;
  TGiantIntPtr held_;
};

// The published random generator.
class TQZ_RandomGenerator : public TQZ_CustomRandomGenerator {
  QZ_DECLARE_CLASS(TQZ_RandomGenerator)
 public:
  explicit TQZ_RandomGenerator(TComponent* AOwner);
};

}  // namespace qz
