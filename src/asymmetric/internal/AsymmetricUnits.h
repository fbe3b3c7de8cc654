// The start-up of the asymmetric subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the asymmetric frame, RSA and its identifiers.
#pragma once

namespace qz {
void RegisterAsymmetricUnits();

// The units' own start-up, called by RegisterAsymmetricUnits in this order.
// Registers the frame's class by name.
void InitializeAsymCryptoUnit();  // QZAsymCrypto.cpp
// Registers the class by name and for "1.2.840.113549.1.1.1", "2.5.8.1.1" and
// "1.2.840.113549.1.1.6", in that order.
void InitializeCryptoRSAUnit();  // QZCryptoRSA.cpp
}  // namespace qz
