// The start-up of the digest subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the digests and their identifiers.
#pragma once

namespace qz {
void RegisterDigestUnits();

// The units' own start-up, called by RegisterDigestUnits in this order.
// Registers the frame's class by name (it registers no identifier).
void InitializeDigestUnit();  // QZDigest.cpp
// Registers the class and its identifiers "1.2.840.113549.2.7", then
// "1.3.14.3.2.26".
void InitializeDigestSHA1Unit();  // QZDigestSHA1.cpp
// Registers the class and its three identifiers (MD2, MD4, MD5, in this order).
void InitializeDigestMDXUnit();  // QZDigestMDX.cpp
// Registers the class (by name only).
void InitializeDigestRIPEMDUnit();  // QZDigestRIPEMD.cpp
// Registers the four classes and their identifiers.
void InitializeDigestSHA2Unit();  // QZDigestSHA2.cpp
// Registers the component class by name.
void InitializeHMACUnit();  // QZHMAC.cpp
}  // namespace qz
