// SHA-224, SHA-256, SHA-384 and SHA-512 (FIPS 180-4): free functions and one component per size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/QZOIDNames.h"
#include "digest/QZDigest.h"

namespace qz {

// The digest bytes, first output byte first. A null Data, or a DataSize of 0, is the empty
// message.
std::array<uint8_t, 28> ExtractDigestSHA224(const void* Data, uint32_t DataSize);
std::array<uint8_t, 32> ExtractDigestSHA256(const void* Data, uint32_t DataSize);
std::array<uint8_t, 48> ExtractDigestSHA384(const void* Data, uint32_t DataSize);
std::array<uint8_t, 64> ExtractDigestSHA512(const void* Data, uint32_t DataSize);

// The SHA-224/256 compression runs on the processor's SHA extensions when it has them. Tests and
// benchmarks can force the portable code to check that both paths give the same results.
// Started incremental contexts (digest/QZDigestContext.h) of each size.
std::unique_ptr<TDigestContext> NewSHA224Context();
std::unique_ptr<TDigestContext> NewSHA256Context();
std::unique_ptr<TDigestContext> NewSHA384Context();
std::unique_ptr<TDigestContext> NewSHA512Context();

bool SHA256HardwareAvailable();
void SHA256UseHardware(bool use);  // no effect when the hardware path is unavailable
bool SHA256UsingHardware();
// Without the SHA extensions, SHA-224/256 schedule with AVX2 and round with BMI2 where the
// processor has both; masking AVX2 (SHA512UseAvx2(false)) forces the portable code for both
// families.
bool SHA256Avx2Available();
bool SHA256UsingAvx2();

// SHA-384/512 schedule the message with AVX2 (two blocks at a time) and round with BMI1 and BMI2
// (andn, rorx) where the processor has all three; the portable code can be forced the same way.
bool SHA512Avx2Available();
void SHA512UseAvx2(bool use);  // no effect when the AVX2 path is unavailable
bool SHA512UsingAvx2();

// Each class computes its own size whatever identifier it carries; a new one carries the NIST
// identifier of its algorithm (2.16.840.1.101.3.4.2.x), under which it is also registered, so
// that CreateDigest makes it.
class TQZ_DigestSHA224 final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestSHA224)
 public:
  explicit TQZ_DigestSHA224(TComponent* AOwner);
  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewSHA224Context(); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 28> digest_{};
};

// SHA-256 (FIPS 180-4) as a digest component: 32 bytes.
class TQZ_DigestSHA256 final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestSHA256)
 public:
  explicit TQZ_DigestSHA256(TComponent* AOwner);
  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewSHA256Context(); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 32> digest_{};
};

// SHA-384 (FIPS 180-4) as a digest component: 48 bytes.
class TQZ_DigestSHA384 final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestSHA384)
 public:
  explicit TQZ_DigestSHA384(TComponent* AOwner);
  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewSHA384Context(); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 48> digest_{};
};

// SHA-512 (FIPS 180-4) as a digest component: 64 bytes.
class TQZ_DigestSHA512 final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestSHA512)
 public:
  explicit TQZ_DigestSHA512(TComponent* AOwner);
  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewSHA512Context(); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 64> digest_{};
};

// The identifiers (NIST CSOR, hashAlgs).
inline constexpr const char* kOIDSHA256 = OIDOf("sha256");
inline constexpr const char* kOIDSHA384 = OIDOf("sha384");
inline constexpr const char* kOIDSHA512 = OIDOf("sha512");
inline constexpr const char* kOIDSHA224 = OIDOf("sha224");

}  // namespace qz
