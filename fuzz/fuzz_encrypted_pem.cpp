// The traditional encrypted PEM reader over arbitrary text under a fixed password (the seeds
// are encrypted under it, so the fuzzer reaches the decryption and the DER check), and the
// write/read round trip of what it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "containers/QZEncryptedPEM.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool encrypted = qz::IsEncryptedPEM(text);
  std::string label, der;
  try {
    der = qz::DecryptPEM(text, "input", "x", label);
  } catch (const qz::Exception&) {
    return 0;  // refusals are expected; only crashes and broken invariants are faults
  }
  Check(encrypted);
  const std::string again = qz::EncryptPEM(label, der, "AES-128-CBC", "x");
  std::string label2;
  Check(qz::DecryptPEM(again, "again", "x", label2) == der && label2 == label);
  return 0;
}
