// SHA-384/512 compression over whole 128-byte blocks (FIPS 180-4, 6.4.2), on the fastest path
// the processor offers and the feature mask allows. Internal to the digest units.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::md {

// The path is chosen at each call, so a feature masked by tests or benchmarks takes effect at
// once.
void CompressSHA512(uint64_t* state, const uint8_t* blocks, size_t count);

}  // namespace qz::md
