// The start-up of the coding subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the coding frame and Base64.
#pragma once

namespace qz {
void RegisterCodingUnits();
}  // namespace qz
