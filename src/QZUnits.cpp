// Start-up of the library's units, run once on first use of a registry. Kept as one explicit
// list, not as static initialisers, so that a static link keeps every registration.
#include "QZUnits.h"

#include <mutex>

#include "bigint/QZGtMath.h"

namespace qz {

void InitializeUnits() {
  static std::once_flag once;
  std::call_once(once, [] {
    InitializeGtMath();
  });
}

}  // namespace qz
