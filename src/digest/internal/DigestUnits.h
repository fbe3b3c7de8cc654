// The start-up of the digest subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the digests and their identifiers.
#pragma once

namespace qz {
void RegisterDigestUnits();
}  // namespace qz
