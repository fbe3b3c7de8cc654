/*
 * Starts the x509 subsystem by passing control to InitializeX509Unit.
 */
#include "x509/internal/X509Units.h"

#include "x509/QZX509.h"

namespace qz {

void RegisterX509Units() { InitializeX509Unit(); }

}  // namespace qz
