// A global allocator that looks into every block as it is freed for byte patterns a test has
// planted (a key, its hex text), so that a secret left unwiped in released memory is seen.
#pragma once

#include <cstddef>
#include <string>

namespace qz::test {

// Watches for Len bytes at Pattern (copied; at most 128 bytes, at most 8 patterns).
void PlantSecret(const void* Pattern, size_t Len);
void ClearPlantedSecrets();
// Blocks freed since the last reset that held a planted pattern.
int FreedBlocksWithSecret();
void ResetScan();
// Whether the live block that starts at P (as returned by new) holds a planted pattern.
bool LiveBlockHoldsSecret(const void* P);

}  // namespace qz::test
