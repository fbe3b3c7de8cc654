// MD2 (RFC 1319), MD4 (RFC 1320) and MD5 (RFC 1321): free functions and one component that
// computes whichever of the three its ObjectID names.
#pragma once

#include <array>
#include <cstdint>

#include "digest/QZDigest.h"

namespace qz {

enum TMDXVersion { dgMD2, dgMD4, dgMD5 };

// Each returns the 16 digest bytes, first output byte first. A null Data is the empty message.
std::array<uint8_t, 16> ExtractDigestMD2(const void* Data, uint32_t DataSize);
std::array<uint8_t, 16> ExtractDigestMD4(const void* Data, uint32_t DataSize);
std::array<uint8_t, 16> ExtractDigestMD5(const void* Data, uint32_t DataSize);
std::array<uint8_t, 16> ExtractDigestMDX(const void* Data, uint32_t DataSize, TMDXVersion Version);
// A started context of the version's algorithm (NewMD2Context and the others are in
// digest/QZDigestContext.h).
std::unique_ptr<TDigestContext> NewMDXContext(TMDXVersion Version);

// The algorithm is not a field of its own: it is read from ObjectID at each calculation, so a
// component made by CreateDigest, or read back from a stream, computes what its identifier
// names. A new component computes MD5.
class TQZ_DigestMDX final : public TQZ_Digest {
  QZ_DECLARE_CLASS(TQZ_DigestMDX)
 public:
  explicit TQZ_DigestMDX(TComponent* AOwner);

  // dgMD2 for exactly "1.2.840.113549.2.2", dgMD4 for exactly "1.2.840.113549.2.4", dgMD5 for
  // anything else (the MD5 identifier, "", foreign identifiers).
  TMDXVersion GetVersion() const;
  // Sets ObjectID to the version's identifier (OnChangeOID fires only when it changes).
  void SetVersion(TMDXVersion Value);

  const void* GetDigest() const override { return digest_.data(); }
  std::unique_ptr<TDigestContext> NewDigestContext() const override { return NewMDXContext(GetVersion()); }

 protected:
  void DoCalcDigest(const void* Data, uint32_t DataSize) override;

 private:
  std::array<uint8_t, 16> digest_{};
};

}  // namespace qz
