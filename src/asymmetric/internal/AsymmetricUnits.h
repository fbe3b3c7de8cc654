// The start-up of the asymmetric subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the asymmetric frame, RSA and its identifiers.
#pragma once

namespace qz {
void RegisterAsymmetricUnits();
}  // namespace qz
