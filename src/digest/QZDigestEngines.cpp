#include "digest/internal/QZDigestEngines.h"

#include <typeinfo>

#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"

namespace qz::md {

const Engine* EngineOf(const TQZ_Digest& digest) {
  // The digest classes are final, so comparing the dynamic type is exact, and cheaper than a
  // chain of casts on a path that HMAC takes at every call.
  const std::type_info& type = typeid(digest);
  if (type == typeid(TQZ_DigestMDX)) {
    switch (static_cast<const TQZ_DigestMDX&>(digest).GetVersion()) {
      case dgMD4:
        return &MD4Engine();
      case dgMD5:
        return &MD5Engine();
      default:
        return nullptr;
    }
  }
  if (type == typeid(TQZ_DigestSHA1)) return &SHA1Engine();
  if (type == typeid(TQZ_DigestSHA256)) return &SHA256Engine();
  if (type == typeid(TQZ_DigestSHA512)) return &SHA512Engine();
  if (type == typeid(TQZ_DigestSHA384)) return &SHA384Engine();
  if (type == typeid(TQZ_DigestSHA224)) return &SHA224Engine();
  if (type == typeid(TQZ_DigestRIPEMD160)) return &RIPEMD160Engine();
  return nullptr;
}

}  // namespace qz::md
