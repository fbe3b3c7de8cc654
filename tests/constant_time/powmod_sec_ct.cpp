// Checks under Valgrind's memcheck that the constant-time exponentiation neither branches on nor
// indexes memory by its secrets. The exponent and the base are marked undefined; memcheck then
// reports every conditional jump, and every address, computed from them (the technique of Adam
// Langley's ctgrind). Arithmetic on them is allowed, so a clean run means the control flow and
// the memory addresses are the same whatever the key. The result is then marked defined again
// and checked against the variable-time exponentiation.
//
// Usage: qz_ctcheck portable|adx. Exits 0 when clean, 1 on a wrong result (memcheck itself
// exits 1 on any report, with --error-exitcode=1), 77 (skipped) when run outside Valgrind for a
// path the processor lacks.
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bigint/internal/QZMpMont.h"
#include "bigint/internal/QZMpWords.h"

using namespace qz::mp;

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "portable";
  const Kernel kernel = path == "adx" ? Kernel::Adx : Kernel::Portable;
  // Valgrind hides BMI2/ADX from the processor identification but executes the instructions,
  // so under it every path runs; outside it only what the processor has.
  if (!KernelAvailable(kernel) && !RUNNING_ON_VALGRIND) {
    std::printf("skipped: the %s path is not available on this processor\n", KernelName(kernel));
    return 77;
  }
  if (!RUNNING_ON_VALGRIND) std::printf("note: not under Valgrind, only the results are checked\n");
  std::mt19937_64 rng(2718);
  int failures = 0;
  // Moduli of 1, 3, 16 (1024 bits) and 32 limbs (2048 bits); exponents of the modulus's length
  // and one longer, the base below the modulus, either sign.
  const int sizes[] = {1, 3, 16, 32};
  for (int n : sizes) {
    for (int round = 0; round < 2; ++round) {
      std::vector<u64> m(n), g(n), r(n), want(n);
      for (auto& w : m) w = rng();
      m[0] |= 1;
      m[n - 1] |= u64{1} << 63;
      for (auto& w : g) w = rng();
      g[n - 1] >>= 1;  // below m
      const int ed = 2 * n + round;
      std::vector<uint32_t> e(ed);
      for (auto& d : e) d = static_cast<uint32_t>(rng());
      e[ed - 1] |= 1;
      const bool negate = round == 1;
      const MontModulus mod{m.data(), n, NegInverse64(m[0])};
      std::vector<u64> scratch(PowModSecScratch(n) + PowModScratch(n, 32 * ed));

      // The reference, on defined values: the portable variable-time path of (m - g) or g.
      std::vector<u64> base = g;
      if (negate) SubN(base.data(), m.data(), g.data(), n);
      const int ebits = 32 * ed - __builtin_clz(e[ed - 1]);
      PowMod(Kernel::Portable, want.data(), base.data(), e.data(), ed, ebits, mod, scratch.data());

      VALGRIND_MAKE_MEM_UNDEFINED(e.data(), e.size() * sizeof e[0]);
      VALGRIND_MAKE_MEM_UNDEFINED(g.data(), g.size() * sizeof g[0]);
      PowModSec(kernel, r.data(), g.data(), negate, e.data(), ed, 32 * ed, mod, scratch.data());
      VALGRIND_MAKE_MEM_DEFINED(r.data(), r.size() * sizeof r[0]);
      if (r != want) {
        std::printf("wrong result: %s path, %d limbs, round %d\n", KernelName(kernel), n, round);
        ++failures;
      }
    }
  }
  std::printf("%s path: %s\n", KernelName(kernel), failures ? "FAILED" : "no secret-dependent branch or address");
  return failures ? 1 : 0;
}
