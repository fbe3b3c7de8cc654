// The start-up of the framework's own registrations, run first by the library's start-up.
#pragma once

namespace qz {
void RegisterFrameworkUnits();
}  // namespace qz
