// The SHA-1 compression paths the processor features choose between, each forced through the
// feature mask by a fixture that skips, naming the path, when this processor cannot run it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>

#include "core/internal/CpuFeatures.h"

namespace qz::test {

struct SHA1Path {
  const char* name;
  uint32_t needs;  // features the path runs on
  uint32_t masks;  // features masked to force it: those of the faster paths
};

inline void PrintTo(const SHA1Path& p, std::ostream* os) { *os << p.name; }

constexpr uint32_t kSHA1NI = cpu::kSHA | cpu::kSSSE3 | cpu::kSSE41;
constexpr uint32_t kSHA1AVX2 = cpu::kAVX2 | cpu::kBMI1 | cpu::kBMI2;

inline constexpr SHA1Path kSHA1Paths[] = {
    {"SHANI", kSHA1NI, 0},
    {"AVX2", kSHA1AVX2, cpu::kSHA},
    {"SSSE3", cpu::kSSSE3, cpu::kSHA | kSHA1AVX2},
    {"Portable", 0, cpu::kSHA | kSHA1AVX2 | cpu::kSSSE3},
};

class SHA1PathTest : public ::testing::TestWithParam<SHA1Path> {
 protected:
  void SetUp() override {
    const SHA1Path& p = GetParam();
    if ((cpu::Detected() & p.needs) != p.needs)
      GTEST_SKIP() << "SHA-1 path " << p.name << " needs " << cpu::Names(p.needs & ~cpu::Detected())
                   << ", which this processor lacks";
    if (!cpu::Has(p.needs))
      GTEST_SKIP() << "SHA-1 path " << p.name << ": " << cpu::Names(p.needs & cpu::Mask())
                   << " masked (QZ_CPU_MASK)";
    mask_ = std::make_unique<cpu::ScopedMask>(p.masks);
    ASSERT_TRUE(cpu::Has(p.needs));
  }
  void TearDown() override { mask_.reset(); }

 private:
  std::unique_ptr<cpu::ScopedMask> mask_;
};

inline std::string SHA1PathName(const ::testing::TestParamInfo<SHA1Path>& info) { return info.param.name; }

}  // namespace qz::test
