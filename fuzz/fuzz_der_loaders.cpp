// The DER component's hex and PEM loaders over arbitrary text, through a descendant that parses
// the code into a node tree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZBase64.h"
#include "der/QZDER.h"
#include "framework/Streams.h"
#include "framework/SysUtils.h"

namespace {

class TTreeComponent final : public qz::TQZ_DERComponent {
 public:
  TTreeComponent() : qz::TQZ_DERComponent(nullptr) {}
  qz::TDERNode tree;

 protected:
  void DoBuildDERCode() override { derCode_ = tree.GetDERCode(); }
  void DoParseDERCode() override { tree.SetDERCode(GetDERCode()); }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int form = 0; form < 2; ++form) {
    TTreeComponent c;
    qz::TMemoryStream in;
    in.WriteString(text);
    in.SetPosition(0);
    try {
      if (form == 0) {
        c.LoadFromHexStream(in);
      } else if (!c.LoadFromPEMStream(in)) {
        continue;
      }
    } catch (const qz::EASN1Error&) {
      continue;
    } catch (const qz::EConvertError&) {
      continue;
    } catch (const qz::ErrorBase64&) {
      continue;
    }
    // Loaded: the tree re-encodes, and saving and loading again gives the same tree.
    c.SetConsistent(false);
    qz::TMemoryStream out;
    c.SaveToHexStream(out);
    out.SetPosition(0);
    TTreeComponent d;
    d.LoadFromHexStream(out);
    Check(d.tree.GetDERCode() == c.tree.GetDERCode());
  }
  return 0;
}
