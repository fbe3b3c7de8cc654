// Object identifier texts and content octets, both directions, with the round trips that hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZUtils.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Content octets back to text and to content again: the same octets.
void CheckContent(const std::string& hex) {
  const std::string bytes = qz::HexStrToStr(hex);
  std::string text = qz::BytesToOIDStr(bytes.data(), static_cast<int32_t>(bytes.size()));
  Check(!text.empty());
  if (text.find('.') == text.rfind('.')) text += '.';  // two arcs need the final dot
  Check(qz::OIDStrToHexStr(text) == hex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Octets to text: never fails; texts whose arcs fit 31 bits convert back.
  const std::string text = qz::BytesToOIDStr(data, static_cast<int32_t>(size));
  if (!text.empty()) {
    try {
      const std::string hex = qz::OIDStrToHexStr(text.find('.') == text.rfind('.') ? text + "." : text);
      Check(!hex.empty());
      CheckContent(hex);
    } catch (const qz::EConvertError&) {
    }
  }

  // Text to octets: empty for anything malformed, a conversion error only for large arcs.
  try {
    const std::string hex = qz::OIDStrToHexStr(input);
    Check(qz::IsOIDStr(input) == (input.empty() || !hex.empty()));
    if (!hex.empty()) CheckContent(hex);
  } catch (const qz::EConvertError&) {
  }
  return 0;
}
