// The DER parser over arbitrary bytes: it fails only with EASN1Error, never reads outside the
// buffer, what it accepts re-encodes to a fixed point, and a parsed tree changed afterwards
// still writes an encoding that reads back as itself.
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

std::vector<qz::TDERNode*> PreOrder(qz::TDERNode& root) {
  std::vector<qz::TDERNode*> out, stack{&root};
  while (!stack.empty() && out.size() < 256) {
    qz::TDERNode* n = stack.back();
    stack.pop_back();
    out.push_back(n);
    for (int32_t i = n->GetChildCount(); i-- > 0;) stack.push_back(n->GetChild(i));
  }
  return out;
}

// A few edits of a parsed tree, chosen by the input's own bytes: new content, a child removed
// or added, a node made indefinite or definite.
void Mutate(qz::TDERNode& root, const uint8_t* data, size_t size) {
  for (size_t k = 0; k + 1 < size && k < 16; k += 2) {
    const std::vector<qz::TDERNode*> nodes = PreOrder(root);  // again: a removal frees nodes
    qz::TDERNode* n = nodes[data[k] % nodes.size()];
    switch (data[k + 1] % 6) {
      case 0:
        n->SetOctVal("AB");
        break;
      case 1:
        n->SetData(nullptr, 0);
        break;
      case 2:
        if (n->GetChildCount() > 0) n->DeleteChild(0);
        break;
      case 3:
        n->AddChild()->SetSmallVal(data[k]);
        break;
      case 4:
        n->SetUnlimited(true);
        break;
      default:
        n->SetUnlimited(false);
        break;
    }
  }
}

// What is written from any tree reads back as the same elements, and the node's own answers
// (constructed, content length) describe what was written.
void CheckWrittenTree(const qz::TDERNode& node) {
  const std::string out = node.GetDERBytes();
  Check(node.GetDERCodeLen() == static_cast<int32_t>(out.size()));
  Check(((static_cast<uint8_t>(out[0]) & 0x20) != 0) == node.GetConstructed());
  const int32_t length = node.GetTagLength();
  if (length >= 0) {
    size_t header = (static_cast<uint8_t>(out[0]) & 0x1F) == 0x1F ? 1 : 0;
    while (header > 0 && (static_cast<uint8_t>(out[header]) & 0x80)) ++header;
    header += 1;
    const uint8_t first = static_cast<uint8_t>(out[header]);
    if (first != 0x80)
      Check(out.size() == header + (first < 0x80 ? 1 : 1 + (first & 0x7F)) + static_cast<size_t>(length));
  }
  qz::TDERNode back;
  Check(back.LoadFromBuffer(out.data(), static_cast<int32_t>(out.size())) == static_cast<int32_t>(out.size()));
  if (!HasEmptyTagZero(node)) Check(back.GetDERBytes() == out);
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
  Mutate(node, data, size);
  CheckWrittenTree(node);
  return 0;
}
