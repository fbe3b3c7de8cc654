// The start-up of the bigint subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the starting thread's big-integer state.
#pragma once

namespace qz {
void RegisterBigIntUnits();
}  // namespace qz
