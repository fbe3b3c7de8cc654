/*
 * Runs the digest units' initialisers in a fixed order, one call each, with the TQZ_Digest base
 * class first and HMAC last.
 */
#include "digest/internal/DigestUnits.h"

#include "digest/QZDigest.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"
#include "digest/QZDigestSHA2.h"
#include "digest/QZHMAC.h"

namespace qz {

void RegisterDigestUnits() {
  InitializeDigestUnit();
  InitializeDigestSHA1Unit();
  InitializeDigestMDXUnit();
  InitializeDigestRIPEMDUnit();
  InitializeDigestSHA2Unit();
  InitializeHMACUnit();
}

}  // namespace qz
