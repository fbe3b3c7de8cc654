// The start-up of the der subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the DER component frame.
#pragma once

namespace qz {
void RegisterDERUnits();
}  // namespace qz
