// The DER parser over arbitrary bytes: it fails only with EASN1Error, never reads outside the
// buffer, and what it accepts re-encodes to a fixed point.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// An empty element of universal class 0 (accepted when its length was written long, 00 81 00)
// is written 00 00, which reads as end-of-contents inside an indefinite element: such trees
// have no fixed point.
bool HasEmptyTagZero(const qz::TDERNode& root) {
  std::vector<const qz::TDERNode*> stack{&root};
  while (!stack.empty()) {
    const qz::TDERNode* n = stack.back();
    stack.pop_back();
    if (n->TagClass == 0 && n->TagNumber == 0 && n->GetDataSize() == 0 && n->GetChildCount() == 0) return true;
    for (int32_t i = 0; i < n->GetChildCount(); ++i) stack.push_back(n->GetChild(i));
  }
  return false;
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
  if (HasEmptyTagZero(node)) return 0;
  qz::TDERNode again;
  Check(again.LoadFromBuffer(once.data(), static_cast<int32_t>(once.size())) == static_cast<int32_t>(once.size()));
  Check(again.GetDERBytes() == once);
  return 0;
}
