// The digests the command-line tool knows, by name, for qz dgst (--NAME), qz mac (--hmac NAME),
// qz enc (--md NAME) and qz rsa (--digest, --oaep-digest NAME), with the identifiers a
// signature's DigestInfo names them by. Adding a digest is one row.
#pragma once

#include <memory>
#include <string>

#include "core/QZOIDNames.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"

namespace qz::cli {

struct DigestRow {
  const char* name;
  std::unique_ptr<TQZ_Digest> (*make)();
  const char* oid;                // the standard identifier, which signatures are written with
  const char* alsoOid = nullptr;  // another one a signature may carry for it
};

namespace digests {

template <TMDXVersion V>
std::unique_ptr<TQZ_Digest> MakeMDX() {
  auto d = std::make_unique<TQZ_DigestMDX>(nullptr);
  d->SetVersion(V);
  return d;
}

template <class D>
std::unique_ptr<TQZ_Digest> Make() {
  return std::make_unique<D>(nullptr);
}

}  // namespace digests

inline const DigestRow kDigestTable[] = {
    {"md2", digests::MakeMDX<dgMD2>, OIDOf("md2")},
    {"md4", digests::MakeMDX<dgMD4>, OIDOf("md4")},
    {"md5", digests::MakeMDX<dgMD5>, OIDOf("md5")},
    // RFC 8017 names SHA-1 1.3.14.3.2.26; the SHA-1 component's own identifier is accepted too.
    {"sha1", digests::Make<TQZ_DigestSHA1>, OIDOf("sha1"), OIDOf("hmacWithSHA1")},
    {"ripemd160", digests::Make<TQZ_DigestRIPEMD160>, OIDOf("ripemd160")},
    {"sha224", digests::Make<TQZ_DigestSHA224>, kOIDSHA224},
    {"sha256", digests::Make<TQZ_DigestSHA256>, kOIDSHA256},
    {"sha384", digests::Make<TQZ_DigestSHA384>, kOIDSHA384},
    {"sha512", digests::Make<TQZ_DigestSHA512>, kOIDSHA512},
};

inline const DigestRow* FindDigestByOID(const std::string& oid) {
  for (const DigestRow& row : kDigestTable)
    if (oid == row.oid || (row.alsoOid && oid == row.alsoOid)) return &row;
  return nullptr;
}

inline const DigestRow* FindDigest(const std::string& name) {
  for (const DigestRow& row : kDigestTable)
    if (name == row.name) return &row;
  return nullptr;
}

// "md2, md4, ..., sha512"
inline std::string DigestNames() {
  std::string s;
  for (const DigestRow& row : kDigestTable) s += (s.empty() ? "" : ", ") + std::string(row.name);
  return s;
}

}  // namespace qz::cli
