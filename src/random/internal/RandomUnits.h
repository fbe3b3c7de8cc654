// The start-up of the random subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the generators.
#pragma once

namespace qz {
void RegisterRandomUnits();
}  // namespace qz
