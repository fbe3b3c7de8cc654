// The PEM reader over arbitrary text, and the write/read round trip of what it accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "framework/Streams.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Read(const std::string& text, std::string& label, std::string& hex) {
  qz::TMemoryStream s;
  s.WriteString(text);
  s.SetPosition(0);
  return qz::PEMStreamToHexStr(s, label, hex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string label, hex;
  bool ok;
  try {
    ok = Read(text, label, hex);
  } catch (const qz::ErrorBase64&) {
    return 0;
  }
  // A block written with the label read back gives the same label and value (a value of no
  // bytes is written without a body line, which the reader does not take for a block).
  if (!ok || label.empty() || hex.empty()) return 0;
  qz::TMemoryStream out;
  qz::HexStrToPEMStream(out, label, hex);
  std::string label2, hex2;
  Check(Read(out.ToString(), label2, hex2));
  Check(label2 == label);
  Check(hex2 == hex);
  return 0;
}
