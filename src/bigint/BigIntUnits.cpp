/*
 * Runs the big-integer subsystem's start-up.
 */
#include "bigint/internal/BigIntUnits.h"

#include "bigint/QZGtMath.h"

namespace qz {

// Creates only the calling thread's state; other threads' arise on first use.
void RegisterBigIntUnits() { InitializeGtMath(); }

}  // namespace qz
