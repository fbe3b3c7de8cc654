/*
 * Registers the four generator classes with the component framework, each base class ahead of the
 * classes derived from it.
 */
#include "random/internal/RandomUnits.h"

#include "random/QZPrimes.h"
#include "random/QZRndGen.h"

namespace qz {

void RegisterRandomUnits() {
  RegisterClass(TQZ_CustomRandomGenerator::StaticClass());
  RegisterClass(TQZ_RandomGenerator::StaticClass());
  RegisterClass(TQZ_CustomPrimeGenerator::StaticClass());
  RegisterClass(TQZ_PrimeGenerator::StaticClass());
}

}  // namespace qz
