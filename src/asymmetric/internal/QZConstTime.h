// Masks for code whose branches and memory addresses must not depend on secret bytes (a
// padding being checked, a residue of a secret prime). Each returns all ones for true and zero
// for false, computed with arithmetic only, so that the compiler has no comparison to turn into
// a jump. Internal to the asymmetric subsystem.
#pragma once

#include <cstdint>

namespace qz::ct {

// All ones when x is zero.
inline uint32_t IsZero(uint32_t x) { return 0u - (((x | (0u - x)) >> 31) ^ 1u); }
inline uint32_t IsEqual(uint32_t a, uint32_t b) { return IsZero(a ^ b); }
// All ones when a < b (both below 2^31, which lengths and indexes are).
inline uint32_t IsLess(uint32_t a, uint32_t b) { return 0u - ((a - b) >> 31); }
// a where the mask is all ones, b where it is zero.
inline uint32_t Select(uint32_t mask, uint32_t a, uint32_t b) { return (mask & a) | (~mask & b); }

}  // namespace qz::ct
