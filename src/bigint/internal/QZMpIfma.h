// The constant-time exponentiation in radix 2^52 on AVX-512 IFMA (vpmadd52luq/vpmadd52huq):
// almost-Montgomery multiplication over 52-bit digits, eight to a register, for moduli of 8 to
// 32 limbs (512 to 2048 bits: the halves of RSA keys up to 4096 bits). It gives PowModSec's
// results with PowModSec's guarantees (no branch or address depends on the base or the
// exponent), and runs two exponentiations of one size interleaved, as RSA's CRT has them, so that
// each hides the other's multiply latency. Internal to the bigint subsystem.
#pragma once

#include "bigint/internal/QZMpMont.h"

namespace qz::mp {

// Whether this processor runs (and the feature mask leaves) the IFMA path for an n-limb modulus.
bool IfmaFits(int n);

// PowModSec's exponentiation of each job in `jobs` (one or two, of one limb count and one
// exponent length when two), on the IFMA path; IfmaFits(n) must hold. Uses no scratch of the
// caller's: its own, on the stack, is wiped before it returns.
void IfmaPowModSec(const PowModSecJob* jobs, int count);

}  // namespace qz::mp
