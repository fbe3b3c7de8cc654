// Start-up of the library's units, run once before the first lookup in a registry (classes by
// name, components by object identifier). Kept as one explicit list rather than static
// initialisers, so that a static link keeps every registration. A unit's start-up only
// registers; it must not look anything up (that would re-enter this function).
#include "QZUnits.h"

#include <mutex>

#include "asymmetric/QZAsymCrypto.h"
#include "asymmetric/QZCryptoRSA.h"
#include "bigint/QZGtMath.h"
#include "coding/QZBase64.h"
#include "core/QZComponent.h"
#include "der/QZDER.h"
#include "digest/QZDigest.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"
#include "framework/Classes.h"
#include "random/QZPrimes.h"
#include "random/QZRndGen.h"
#include "symmetric/QZCryptoBF.h"
#include "symmetric/QZCryptoCAST.h"
#include "symmetric/QZCryptoDES.h"
#include "symmetric/QZCryptoIDEA.h"
#include "symmetric/QZCryptoRC2.h"
#include "symmetric/QZCryptoRC4.h"
#include "symmetric/QZCryptoRC5.h"
#include "symmetric/QZCryptoSAFER.h"
#include "symmetric/QZCryptoSKIPJACK.h"
#include "x509/QZX509.h"

namespace qz {

void InitializeUnits() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeGtMath();
    RegisterClass(TQZ_CustomRandomGenerator::StaticClass());
    RegisterClass(TQZ_RandomGenerator::StaticClass());
    RegisterClass(TQZ_CustomPrimeGenerator::StaticClass());
    RegisterClass(TQZ_PrimeGenerator::StaticClass());
    RegisterClass(TComponent::StaticClass());
    RegisterClass(TQZ_Component::StaticClass());
    RegisterClass(TQZ_Coding::StaticClass());
    RegisterClass(TQZ_Base64Coding::StaticClass());
    RegisterClass(TQZ_DERComponent::StaticClass());
    InitializeDigestUnit();
    InitializeDigestSHA1Unit();
    InitializeDigestMDXUnit();
    InitializeDigestRIPEMDUnit();
    InitializeDigestSHA2Unit();
    InitializeHMACUnit();
    RegisterClass(TQZ_BFCryptography::StaticClass());
    RegisterClass(TQZ_CASTCryptography::StaticClass());
    RegisterClass(TQZ_DESCryptography::StaticClass());
    RegisterClass(TQZ_IDEACryptography::StaticClass());
    RegisterClass(TQZ_RC2Cryptography::StaticClass());
    RegisterClass(TQZ_RC4Cryptography::StaticClass());
    RegisterClass(TQZ_RC5Cryptography::StaticClass());
    RegisterClass(TQZ_SaferCryptography::StaticClass());
    RegisterClass(TQZ_SkipJackCryptography::StaticClass());
    InitializeAsymCryptoUnit();
    InitializeCryptoRSAUnit();
    InitializeX509Unit();
  });
}

}  // namespace qz
