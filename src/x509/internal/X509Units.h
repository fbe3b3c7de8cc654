// The start-up of the x509 subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the certificate.
#pragma once

namespace qz {
void RegisterX509Units();
}  // namespace qz
