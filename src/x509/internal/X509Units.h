// The start-up of the x509 subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the certificate.
#pragma once

namespace qz {
void RegisterX509Units();

// The units' own start-up, called by RegisterX509Units in this order.
// Registers the class by name.
void InitializeX509Unit();  // QZX509.cpp
}  // namespace qz
