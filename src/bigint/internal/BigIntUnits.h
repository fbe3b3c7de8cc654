// The start-up of the bigint subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the prepared-divisor state.
#pragma once

namespace qz {
void RegisterBigIntUnits();
}  // namespace qz
