// The DER parser over arbitrary bytes: it fails only with EASN1Error, never reads outside the
// buffer, and what it accepts re-encodes to a fixed point.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && (data[0] & 0x80) && size < 2000) {
    // The rest as hex text for SetDERCode.
    qz::TDERNode n;
    try {
      n.SetDERCode(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
      n.GetDERCode();
    } catch (const qz::EASN1Error&) {
    } catch (const qz::EConvertError&) {
    }
  }
  qz::TDERNode node;
  try {
    Check(node.LoadFromBuffer(data, static_cast<int32_t>(size)) == static_cast<int32_t>(size));
  } catch (const qz::EASN1Error&) {
    return 0;
  }
  const std::string once = node.GetDERBytes();
  Check(node.GetDERCodeLen() == static_cast<int32_t>(once.size()));
  qz::TDERNode again;
  Check(again.LoadFromBuffer(once.data(), static_cast<int32_t>(once.size())) == static_cast<int32_t>(once.size()));
  Check(again.GetDERBytes() == once);
  return 0;
}
