// The library's start-up: every subsystem's registrations (classes by name, components by
// object identifier, start-up state), once, in the order the subsystems stand on each other.
// The framework runs it before the first registry function does anything, through
// qz_registry_startup, which this unit defines in place of the framework's own; so the
// library's registrations always precede an application's (the first registration of an
// identifier stays in force). A subsystem's start-up only registers: it looks nothing up.
#include "internal/QZUnits.h"

#include "asymmetric/internal/AsymmetricUnits.h"
#include "bigint/internal/BigIntUnits.h"
#include "coding/internal/CodingUnits.h"
#include "core/internal/CoreUnits.h"
#include "der/internal/DERUnits.h"
#include "digest/internal/DigestUnits.h"
#include "framework/Classes.h"
#include "framework/internal/FrameworkUnits.h"
#include "random/internal/RandomUnits.h"
#include "symmetric/internal/SymmetricUnits.h"
#include "x509/internal/X509Units.h"

// Referenced by the link options of the library, so that a static link always takes this unit
// and with it the start-up below.
extern "C" const char qz_startup_anchor = 0;

extern "C" void qz_registry_startup() {
  using namespace qz;
  RegisterFrameworkUnits();
  RegisterCoreUnits();
  RegisterCodingUnits();
  RegisterDigestUnits();
  RegisterBigIntUnits();
  RegisterDERUnits();
  RegisterRandomUnits();
  RegisterSymmetricUnits();
  RegisterAsymmetricUnits();
  RegisterX509Units();
}

namespace qz {

void InitializeUnits() { StartRegistries(); }

}  // namespace qz
