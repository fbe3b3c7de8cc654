// RIPEMD-160 (ISO/IEC 10118-3): the free function and the component.
#pragma once

#include <array>
#include <cstdint>

#include "digest/QZDigest.h"

namespace qz {

// The 20 digest bytes. A null Data is the empty message.
std::array<uint8_t, 20> ExtractDigestRIPEMD160(const void* Data, uint32_t DataSize);

// Carries no object identifier and registers none: CreateDigest never makes one.
class TQZ_DigestRIPEMD160 final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestRIPEMD160)
 public:
  explicit TQZ_DigestRIPEMD160(TComponent* AOwner);

  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewRIPEMD160Context(); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 20> digest_{};
};

}  // namespace qz
