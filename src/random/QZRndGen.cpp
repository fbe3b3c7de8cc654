/*
 * Produces random big integers on request and publishes the settings and events that steer this.
 * The GenerateRandom overloads differ only in where the number goes and where its length and
 * forced bits come from; they all meet in GenRandomFactory, which runs the events around the
 * virtual DoGenRandom. A derived generator therefore changes the numbers by overriding DoGenRandom
 * alone. The parameterless overload fills held_, which GetRandomHex reads afterwards.
 */
#include "random/QZRndGen.h"

namespace qz {

QZ_IMPLEMENT_COMPONENT(TQZ_CustomRandomGenerator, TQZ_Component) {}

// The accessors and events are inherited, so a pointer to one has the base class's type; the casts
// turn it into a member of T.
QZ_IMPLEMENT_COMPONENT(TQZ_RandomGenerator, TQZ_CustomRandomGenerator) {
  using T = TQZ_RandomGenerator;
  b.Boolean("BitTop1", static_cast<bool (T::*)() const>(&T::GetBitTop1), static_cast<void (T::*)(bool)>(&T::SetBitTop1),
            true)
      .Doc = "Force the top bit of every number to 1, so that it has exactly LengthBits bits. Default True.";
  b.Boolean("BitBottom1", static_cast<bool (T::*)() const>(&T::GetBitBottom1),
            static_cast<void (T::*)(bool)>(&T::SetBitBottom1), true)
      .Doc = "Force bit 0 of every number to 1 (odd numbers). Default True.";
  b.Integer("LengthBits", static_cast<int32_t (T::*)() const>(&T::GetLengthBits),
            static_cast<void (T::*)(int32_t)>(&T::SetLengthBits), 1024)
      .Doc =
      "Bit length of the numbers GenerateRandom produces without an explicit length, 16 to 4096; "
      "a value outside is stored as the nearer limit. Default 1024.";
  b.Event("OnBeforeGenRandom", static_cast<TGenRandomEvent T::*>(&T::OnBeforeGenRandom));
  b.Event("OnCustomGenRandom", static_cast<TGenRandomEvent T::*>(&T::OnCustomGenRandom));
  b.Event("OnAfterGenRandom", static_cast<TGenRandomEvent T::*>(&T::OnAfterGenRandom));
}

TQZ_CustomRandomGenerator::TQZ_CustomRandomGenerator(TComponent* AOwner)
    : TQZ_Component(AOwner), held_(MakeGiantInt()) {
  GetAbout().SetProductName("Random Generator");
}

TQZ_CustomRandomGenerator::~TQZ_CustomRandomGenerator() = default;

// For example, 5000 is stored as 4096, and 0 or a negative value as 16.
void TQZ_CustomRandomGenerator::SetLengthBits(int32_t Value) {
  lengthBits_ = Value < 16 ? 16 : (Value > 4096 ? 4096 : Value);
}

void TQZ_CustomRandomGenerator::GenerateRandom() { GenRandomFactory(held_.get(), lengthBits_, bitTop1_, bitBottom1_); }

void TQZ_CustomRandomGenerator::GenerateRandom(GiantInt rnd) {
  GenRandomFactory(rnd, lengthBits_, bitTop1_, bitBottom1_);
}

void TQZ_CustomRandomGenerator::GenerateRandom(GiantInt rnd, int32_t LenBits) {
  GenRandomFactory(rnd, LenBits, bitTop1_, bitBottom1_);
}

void TQZ_CustomRandomGenerator::GenerateRandom(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1) {
  GenRandomFactory(rnd, LenBits, top1, bottom1);
}

std::string TQZ_CustomRandomGenerator::GetRandomHex() const { return GiantIntToHex(held_.get(), false); }

void TQZ_CustomRandomGenerator::GenRandomFactory(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1) {
  // Runs ahead of clearg, so whatever a handler writes into rnd here is lost; length and flags go
  // by value, so it cannot alter those either.
  if (OnBeforeGenRandom) OnBeforeGenRandom(this, rnd, LenBits, top1, bottom1);
  clearg(rnd);
  // An assigned handler starts from zero and also displaces a derived class's DoGenRandom, such as
  // the prime search.
  if (OnCustomGenRandom)
    OnCustomGenRandom(this, rnd, LenBits, top1, bottom1);
  else
    DoGenRandom(rnd, LenBits, top1, bottom1);
  if (OnAfterGenRandom) OnAfterGenRandom(this, rnd, LenBits, top1, bottom1);
}

void TQZ_CustomRandomGenerator::DoGenRandom(GiantInt rnd, int32_t LenBits, bool top1, bool bottom1) {
  randg(rnd, LenBits, top1, bottom1);
}

TQZ_RandomGenerator::TQZ_RandomGenerator(TComponent* AOwner) : TQZ_CustomRandomGenerator(AOwner) {}

}  // namespace qz
