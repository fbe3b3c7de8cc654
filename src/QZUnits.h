#pragma once

namespace qz {
// Runs every unit's start-up (class and OID registrations) exactly once.
void InitializeUnits();
}  // namespace qz
