// SHA-1 (FIPS 180-1): the free function and the component.
#pragma once

#include <array>
#include <cstdint>

#include "digest/QZDigest.h"

namespace qz {

// The 20 digest bytes. A null Data, or a DataSize of 0, is the empty message.
std::array<uint8_t, 20> ExtractDigestSHA1(const void* Data, uint32_t DataSize);

// The compression runs on the processor's SHA extensions when it has them. Tests and benchmarks
// can force the portable code to check that both paths give the same results.
bool SHA1HardwareAvailable();
void SHA1UseHardware(bool use);  // no effect when the hardware path is unavailable
bool SHA1UsingHardware();

// Carries "1.2.840.113549.2.7" when new; computes SHA-1 whatever identifier it carries.
class TQZ_DigestSHA1 final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestSHA1)
 public:
  explicit TQZ_DigestSHA1(TComponent* AOwner);

  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewSHA1Context(); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 20> digest_{};
};

}  // namespace qz
