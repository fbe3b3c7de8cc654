#include "core/QZOIDNames.h"

namespace qz {

namespace {

// A second row for an identifier or a short name would make lookups depend on the order of
// the rows; the build refuses it instead.
constexpr bool RowsAreUnique() {
  for (size_t i = 0; i < kOIDTableSize; ++i)
    for (size_t j = i + 1; j < kOIDTableSize; ++j)
      if (std::string_view(kOIDTable[i].OID) == kOIDTable[j].OID ||
          std::string_view(kOIDTable[i].ShortName) == kOIDTable[j].ShortName)
        return false;
  return true;
}
static_assert(RowsAreUnique(), "kOIDTable holds an identifier or a short name twice");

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
