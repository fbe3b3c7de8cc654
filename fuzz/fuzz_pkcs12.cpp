// The PKCS #12 reader over arbitrary bytes under a fixed password (the seeds are made under it,
// with one iteration, so the fuzzer reaches the MAC, the decryption and the bags), and the
// write/read round trip of the key and certificate bags it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "containers/QZPKCS12.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string der(reinterpret_cast<const char*>(data), size);
  qz::TPBELimits limits;
  limits.MaxIterations = 16;  // each input costs little; the count check itself is fuzzed
  qz::TPKCS12 p12;
  try {
    p12 = qz::ReadPKCS12(der, "input", "x", limits);
  } catch (const qz::Exception&) {
    return 0;  // refusals are expected; only crashes and broken invariants are faults
  }
  for (const qz::TPKCS12Bag& bag : p12.Bags) Check(bag.Safe < p12.Safes.size());
  // Written back, certificates come first, then keys; other attributes are left out (an
  // identifier read may have arcs past what the writer encodes).
  std::vector<qz::TPKCS12Bag> kept;
  for (const bool keys : {false, true})
    for (const qz::TPKCS12Bag& bag : p12.Bags)
      if ((bag.Kind == qz::TPKCS12BagKind::Key || bag.Kind == qz::TPKCS12BagKind::ShroudedKey) == keys &&
          bag.Kind != qz::TPKCS12BagKind::CRL && bag.Kind != qz::TPKCS12BagKind::Secret &&
          bag.Kind != qz::TPKCS12BagKind::Other) {
        kept.push_back(bag);
        kept.back().OtherAttributes.clear();
      }
  qz::TPKCS12WriteOptions options;
  options.Iterations = options.MacIterations = 1;
  const qz::TPKCS12 again = qz::ReadPKCS12(qz::WritePKCS12(kept, "x", options), "again", "x", limits);
  Check(again.Bags.size() == kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    Check(again.Bags[i].Value == kept[i].Value);
    Check(again.Bags[i].FriendlyName == kept[i].FriendlyName && again.Bags[i].LocalKeyID == kept[i].LocalKeyID);
  }
  return 0;
}
