// The encrypted key reader (PKCS #8 EncryptedPrivateKeyInfo as PEM or DER, through the PBE
// schemes' parameter parsing) over arbitrary bytes under a fixed password (the seeds are
// encrypted under it with one iteration, so the fuzzer reaches the decryption and the
// PrivateKeyInfo check), and the write/read round trip of what it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "containers/QZPKCS8.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  qz::TPBELimits limits;
  limits.MaxIterations = 64;  // a seed's count mutated upwards must not stall the run
  std::string der;
  try {
    der = qz::DecryptKeyBytes(bytes, "input", "x", limits);
  } catch (const qz::Exception&) {
    return 0;  // refusals are expected; only crashes and broken invariants are faults
  }
  Check(qz::EncryptedKeyForm(bytes) != qz::TEncryptedKeyForm::None);
  if (qz::EncryptedKeyForm(bytes) == qz::TEncryptedKeyForm::TraditionalPEM) return 0;
  Check(!qz::PrivateKeyInfoAlgorithm(der).empty());
  qz::TPBEScheme scheme;
  scheme.Iterations = 1;
  const std::string again = qz::EncryptPrivateKeyInfo(der, scheme, "y");
  Check(qz::DecryptPrivateKeyInfo(again, "y", false, limits) == der);
  return 0;
}
