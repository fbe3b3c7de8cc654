// The processor features that choose the library's run-time paths (SHA-1 and SHA-256 with the SHA
// extensions, SHA-1 with an SSSE3 message schedule, SHA-1, SHA-256 and SHA-512 with AVX2, BMI1
// and BMI2, big-number kernels with BMI2/ADX and AVX-512 IFMA, SAFER with AVX-512, IDEA and RC2 with AVX2 and
// AVX-512, Skipjack with AVX-512 VBMI, RC4 in x86-64 assembly, AES
// with AES-NI and VAES or its SSSE3 or AVX2 vector-permute code),
// detected once, in one place. Every dispatched path asks Has() when it runs, so a feature masked
// here is not used from the next call on: the way tests run every path on any machine, and
// benchmarks time the portable ones. QZ_CPU_MASK in the environment (a comma-separated list of
// the names below, or "all") masks features from the start of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace qz::cpu {

enum Feature : uint32_t {
  kX86_64 = 1u << 0,  // the base instruction set: masked, every x86-64 assembly path gives way
  kSSSE3 = 1u << 1,
  kSSE41 = 1u << 2,
  kSHA = 1u << 3,
  kBMI2 = 1u << 4,
  kADX = 1u << 5,
  kAVX2 = 1u << 6,
  kAVX512F = 1u << 7,
  kAVX512BW = 1u << 8,
  kAVX512VBMI = 1u << 9,
  kBMI1 = 1u << 10,
  kAESNI = 1u << 11,
  kVAES = 1u << 12,        // AES rounds on 256- and 512-bit registers
  kAVX512VL = 1u << 13,    // AVX-512 instructions on 128- and 256-bit registers
  kGFNI = 1u << 14,        // Galois-field byte affine transforms and multiplications
  kAVX512IFMA = 1u << 15,  // 52-bit integer multiply-adds on 512-bit registers
};

// What the processor has.
uint32_t Detected();
namespace detail {
// The features detected and not masked, kept beside the mask so that the dispatch of a short
// operation reads one word; kNotYet until the first question.
inline constexpr uint32_t kNotYet = 1u << 31;
extern std::atomic<uint32_t> usable;
uint32_t RefreshUsable();
}  // namespace detail

// The features detected and not masked, for a dispatcher that asks about several at once.
inline uint32_t Usable() {
  const uint32_t u = detail::usable.load(std::memory_order_relaxed);
  return u != detail::kNotYet ? u : detail::RefreshUsable();
}
// Whether every feature of `Features` is detected and not masked.
inline bool Has(uint32_t Features) { return (Usable() & Features) == Features; }
// Masks exactly `Features` (0 unmasks all); returns the mask it replaces. Not for use while
// another thread runs the library.
uint32_t SetMask(uint32_t Features);
uint32_t Mask();
// "x86-64", "ssse3", "sse4.1", "sha", "bmi2", "adx", "avx2", "avx512f", "avx512bw", "avx512vbmi",
// "bmi1", "aes", "vaes", "avx512vl", "gfni", "avx512ifma":
// the names of the environment variable; Names gives those of a set, comma-separated.
std::string Names(uint32_t Features);

// Masks `Features` for the lifetime of the object, then restores the mask it found.
class ScopedMask {
 public:
  explicit ScopedMask(uint32_t Features) : saved_(SetMask(Mask() | Features)) {}
  ~ScopedMask() { SetMask(saved_); }
  ScopedMask(const ScopedMask&) = delete;
  ScopedMask& operator=(const ScopedMask&) = delete;

 private:
  uint32_t saved_;
};

}  // namespace qz::cpu
