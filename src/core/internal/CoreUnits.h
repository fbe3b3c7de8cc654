// The start-up of the core subsystem, run once by the library's start-up (src/QZUnits.cpp)
// after the subsystems it stands on: the component base.
#pragma once

namespace qz {
void RegisterCoreUnits();
}  // namespace qz
