/*
 * Finds the processor's instruction set extensions, removes those masked by QZ_CPU_MASK or
 * SetMask, and caches the rest in one atomic word. Detection runs once, while the mask may change
 * later, and RefreshUsable recomputes the cached word from both.
 */
#include "core/internal/CpuFeatures.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace qz::cpu {

namespace {

// Serves both directions: FromEnvironment matches these names, and Names prints them in this
// order.
constexpr struct {
  uint32_t feature;
  const char* name;
} kNames[] = {
    {kX86_64, "x86-64"},     {kSSSE3, "ssse3"},
    {kSSE41, "sse4.1"},      {kSHA, "sha"},
    {kBMI2, "bmi2"},         {kADX, "adx"},
    {kAVX2, "avx2"},         {kAVX512F, "avx512f"},
    {kAVX512BW, "avx512bw"}, {kAVX512VBMI, "avx512vbmi"},
    {kBMI1, "bmi1"},         {kAESNI, "aes"},
    {kVAES, "vaes"},         {kAVX512VL, "avx512vl"},
    {kGFNI, "gfni"},         {kAVX512IFMA, "avx512ifma"},
};

uint32_t Detect() {
  uint32_t f = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  f |= kX86_64;
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    if (c & bit_SSSE3) f |= kSSSE3;
    if (c & bit_SSE4_1) f |= kSSE41;
    if (c & bit_AES) f |= kAESNI;
  }
  // AVX2 and AVX-512 also need the operating system to save their registers (XCR0).
  bool ymm = false, zmm = false;
  // OSXSAVE must be tested first, since xgetbv faults as an invalid instruction without it.
  if (__get_cpuid(1, &a, &b, &c, &d) && (c & bit_OSXSAVE)) {
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // Bits 1 and 2 cover the XMM and YMM state, bits 5 to 7 the AVX-512 state. A value of 0x7
    // allows AVX2 only; 0xE7 allows both.
    ymm = (lo & 0x6) == 0x6;
    zmm = ymm && (lo & 0xE0) == 0xE0;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    if (b & bit_SHA) f |= kSHA;
    if (b & bit_BMI) f |= kBMI1;
    if (b & bit_BMI2) f |= kBMI2;
    if (b & bit_ADX) f |= kADX;
    if (ymm && (b & bit_AVX2)) f |= kAVX2;
    if (zmm && (b & bit_AVX512F)) f |= kAVX512F;
    if (zmm && (b & bit_AVX512BW)) f |= kAVX512BW;
    if (zmm && (c & bit_AVX512VBMI)) f |= kAVX512VBMI;
    if (ymm && (c & bit_VAES)) f |= kVAES;
    if (zmm && (b & bit_AVX512VL)) f |= kAVX512VL;
    if (c & bit_GFNI) f |= kGFNI;
    if (zmm && (b & bit_AVX512IFMA)) f |= kAVX512IFMA;
  }
#endif
  return f;
}

uint32_t FromEnvironment() {
  const char* v = std::getenv("QZ_CPU_MASK");
  if (!v) return 0;
  if (std::strcmp(v, "all") == 0) return ~uint32_t{0};
  uint32_t mask = 0;
  for (const auto& n : kNames) {
    const size_t len = std::strlen(n.name);
    for (const char* p = v; (p = std::strstr(p, n.name)) != nullptr; p += len) {
      // Accepts whole list items only: in "vaes" the search finds "aes" at offset 1, but the
      // preceding 'v' rejects it. Spaces are not trimmed, so "sha, aes" masks sha alone.
      const bool starts = p == v || p[-1] == ',';
      const bool ends = p[len] == '\0' || p[len] == ',';
      if (starts && ends) mask |= n.feature;
    }
  }
  return mask;
}

// Function statics, so that a path dispatched during another unit's start-up finds them ready.
std::atomic<uint32_t>& MaskWord() {
  static std::atomic<uint32_t> mask{FromEnvironment()};
  return mask;
}

}  // namespace

uint32_t Detected() {
  static const uint32_t detected = Detect();
  return detected;
}

// Constant-initialised, so that a path dispatched during another unit's start-up finds it.
constinit std::atomic<uint32_t> detail::usable{detail::kNotYet};

uint32_t detail::RefreshUsable() {
  const uint32_t u = Detected() & ~MaskWord().load(std::memory_order_relaxed);
  usable.store(u, std::memory_order_relaxed);
  return u;
}

// A set bit turns a feature off, and 0 restores everything detected. The new mask replaces the old
// one, which is returned so that a caller can put it back.
uint32_t SetMask(uint32_t Features) {
  const uint32_t old = MaskWord().exchange(Features);
  detail::RefreshUsable();
  return old;
}

uint32_t Mask() { return MaskWord().load(); }

std::string Names(uint32_t Features) {
  std::string s;
  for (const auto& n : kNames) {
    if (!(Features & n.feature)) continue;
    if (!s.empty()) s += ',';
    s += n.name;
  }
  return s;
}

}  // namespace qz::cpu
