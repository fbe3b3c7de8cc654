#include "digest/internal/QZDigestEngines.h"

#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"

namespace qz::md {

const Engine* EngineOf(const TQZ_Digest& digest) {
  if (const auto* mdx = dynamic_cast<const TQZ_DigestMDX*>(&digest)) {
    switch (mdx->GetVersion()) {
      case dgMD4: return &MD4Engine();
      case dgMD5: return &MD5Engine();
      default: return nullptr;
    }
  }
  if (dynamic_cast<const TQZ_DigestSHA1*>(&digest)) return &SHA1Engine();
  if (dynamic_cast<const TQZ_DigestRIPEMD160*>(&digest)) return &RIPEMD160Engine();
  if (dynamic_cast<const TQZ_DigestSHA224*>(&digest)) return &SHA224Engine();
  if (dynamic_cast<const TQZ_DigestSHA256*>(&digest)) return &SHA256Engine();
  if (dynamic_cast<const TQZ_DigestSHA384*>(&digest)) return &SHA384Engine();
  if (dynamic_cast<const TQZ_DigestSHA512*>(&digest)) return &SHA512Engine();
  return nullptr;
}

}  // namespace qz::md
