#include "core/QZOIDNames.h"

#include <algorithm>
#include <array>

namespace qz {

namespace {

// A second row for an identifier or a short name would make lookups depend on the order of
// the rows; the build refuses it instead. (Sorted, so that the check stays within what a
// compiler evaluates at compile time.)
template <const char* TOIDInfo::*Field>
constexpr bool Unique() {
  std::array<std::string_view, kOIDTableSize> v{};
  for (size_t i = 0; i < kOIDTableSize; ++i) v[i] = kOIDTable[i].*Field;
  std::sort(v.begin(), v.end());
  return std::adjacent_find(v.begin(), v.end()) == v.end();
}
static_assert(Unique<&TOIDInfo::OID>(), "kOIDTable holds an identifier twice");
static_assert(Unique<&TOIDInfo::ShortName>(), "kOIDTable holds a short name twice");

// Every signature row names parts the table knows.
constexpr bool SignaturePartsKnown() {
  for (const TOIDInfo& row : kOIDTable) {
    if (row.Kind != TOIDKind::Signature || *row.Digest == '\0') continue;
    const size_t d = OIDTableIndex(row.Digest), k = OIDTableIndex(row.Key);
    if (d == kOIDTableSize || kOIDTable[d].Kind != TOIDKind::Digest || k == kOIDTableSize ||
        kOIDTable[k].Kind != TOIDKind::PublicKey)
      return false;
  }
  return true;
}
static_assert(SignaturePartsKnown(), "a signature row of kOIDTable names a digest or key the table lacks");

}  // namespace

}  // namespace qz
