/*
 * Registers the abstract asymmetric component class first, then the RSA unit.
 */
#include "asymmetric/internal/AsymmetricUnits.h"

#include "asymmetric/QZAsymCrypto.h"
#include "asymmetric/QZCryptoRSA.h"

namespace qz {

void RegisterAsymmetricUnits() {
  InitializeAsymCryptoUnit();
  InitializeCryptoRSAUnit();
}

}  // namespace qz
