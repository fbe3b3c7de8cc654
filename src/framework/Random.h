// The process-wide random source: a CSPRNG over the operating system (getrandom).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz {

// Fills `size` bytes with random bytes from the OS. Safe from any thread.
void RandomBytes(void* data, size_t size);
// A uniform 32-bit word.
uint32_t RandomWord();
// A uniform integer in 0..n-1 (n > 0), by rejection sampling: no modulo bias.
uint32_t RandomBelow(uint32_t n);

}  // namespace qz
