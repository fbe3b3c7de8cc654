// The start-up of the symmetric subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the ciphers.
#pragma once

namespace qz {
void RegisterSymmetricUnits();
// AES's class and its identifiers.
void InitializeCryptoAESUnit();
}  // namespace qz
