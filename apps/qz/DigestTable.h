// The digests the command-line tool knows, by name, for qz dgst (--NAME), qz mac (--hmac NAME)
// and qz enc (--md NAME). Adding a digest is one row.
#pragma once

#include <memory>
#include <string>

#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"

namespace qz::cli {

struct DigestRow {
  const char* name;
  std::unique_ptr<TQZ_Digest> (*make)();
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
    {"md2", digests::MakeMDX<dgMD2>},
    {"md4", digests::MakeMDX<dgMD4>},
    {"md5", digests::MakeMDX<dgMD5>},
    {"sha1", digests::Make<TQZ_DigestSHA1>},
    {"ripemd160", digests::Make<TQZ_DigestRIPEMD160>},
    {"sha224", digests::Make<TQZ_DigestSHA224>},
    {"sha256", digests::Make<TQZ_DigestSHA256>},
    {"sha384", digests::Make<TQZ_DigestSHA384>},
    {"sha512", digests::Make<TQZ_DigestSHA512>},
};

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
