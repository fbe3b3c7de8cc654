// The library's start-up, for callers that want it run at a moment of their choosing; every
// registry function runs it anyway before it does anything.
#pragma once

namespace qz {
void InitializeUnits();
}  // namespace qz
