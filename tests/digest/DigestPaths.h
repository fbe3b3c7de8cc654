// The digest compression paths the processor features choose between, each forced through the
// feature mask by a fixture that skips, naming the path, when this processor cannot run it (or
// QZ_CPU_MASK has masked what it needs).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>

#include "core/internal/CpuFeatures.h"

namespace qz::test {

struct DigestPath {
  const char* name;
  uint32_t needs;  // features the path runs on
  uint32_t masks;  // features masked to force it: those of the faster paths
};

inline void PrintTo(const DigestPath& p, std::ostream* os) { *os << p.name; }

constexpr uint32_t kSHANI = cpu::kSHA | cpu::kSSSE3 | cpu::kSSE41;
constexpr uint32_t kAVX2BMI = cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2;

inline constexpr DigestPath kSHA1Paths[] = {
    {"SHANI", kSHANI, 0},
    {"AVX2", kAVX2BMI, cpu::kSHA},
    {"SSSE3", cpu::kSSSE3, cpu::kSHA | kAVX2BMI},
    {"Portable", 0, cpu::kSHA | kAVX2BMI | cpu::kSSSE3},
};

// SHA-224/256 on the SHA extensions, on the AVX2 schedule, or portable; SHA-384/512 take their
// AVX2 schedule on the first two where the processor has it, and the portable code on the last.
inline constexpr DigestPath kSHA2Paths[] = {
    {"SHANI", kSHANI, 0},
    {"AVX2", kAVX2BMI, cpu::kSHA},
    {"Portable", 0, cpu::kSHA | cpu::kAVX2},
};

class DigestPathTest : public ::testing::TestWithParam<DigestPath> {
 protected:
  void SetUp() override {
    const DigestPath& p = GetParam();
    if ((cpu::Detected() & p.needs) != p.needs)
      GTEST_SKIP() << "digest path " << p.name << " needs " << cpu::Names(p.needs & ~cpu::Detected())
                   << ", which this processor lacks";
    if (!cpu::Has(p.needs))
      GTEST_SKIP() << "digest path " << p.name << ": " << cpu::Names(p.needs & cpu::Mask()) << " masked (QZ_CPU_MASK)";
    mask_ = std::make_unique<cpu::ScopedMask>(p.masks);
    ASSERT_TRUE(cpu::Has(p.needs));
  }
  void TearDown() override { mask_.reset(); }

 private:
  std::unique_ptr<cpu::ScopedMask> mask_;
};

inline std::string DigestPathName(const ::testing::TestParamInfo<DigestPath>& info) { return info.param.name; }

}  // namespace qz::test
