// Hex strings and hex lines from arbitrary text, and the invariants between them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "coding/QZUtils.h"
#include "framework/Strings.h"
#include "framework/SysUtils.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const bool hex = qz::IsHexStr(s);

  // Hex strings: valid text converts and comes back upper-cased; invalid text raises.
  for (const bool reverse : {false, true}) {
    try {
      const std::string bytes = qz::HexStrToStr(s, reverse);
      Check(hex);
      Check(static_cast<int32_t>(bytes.size()) == qz::HexStrNeedsBytes(s));
      if (s.size() % 2 == 0) Check(qz::StrToHexStr(bytes, reverse) == qz::UpperCase(s));
    } catch (const qz::EConvertError&) {
      Check(!hex);
    }
  }
  // Bytes to hex and back, both orders.
  for (const bool reverse : {false, true}) {
    const std::string h = qz::BytesToHexStr(s.data(), static_cast<int32_t>(s.size()), reverse);
    Check(qz::IsHexStr(h) && h.size() == 2 * s.size());
    Check(qz::HexStrToStr(h, reverse) == s);
  }

  // Hex lines: the text read as lines keeps its letters and digits; lines that pass
  // AreHexLines read as a valid hex string.
  qz::TStringList lines;
  lines.SetText(s);
  const std::string kept = qz::HexStringsToHexStr(lines);
  for (const char c : kept) Check(IsAlnum(static_cast<unsigned char>(c)));
  if (qz::AreHexLines(lines)) Check(qz::IsHexStr(kept));
  // Lines made of the text's characters, any width, read back as the text's letters and digits.
  const int32_t per_line = size > 0 ? static_cast<int32_t>(data[0] % 20) - 2 : 16;
  qz::HexStrToHexStrings(s, lines, per_line);
  std::string alnum;
  for (const char c : s)
    if (IsAlnum(static_cast<unsigned char>(c))) alnum += c;
  Check(qz::HexStringsToHexStr(lines) == alnum);
  // Bytes written as lines read back as their hex string.
  qz::BytesToHexStrings(s.data(), static_cast<int32_t>(s.size()), lines, per_line);
  Check(qz::AreHexLines(lines));
  Check(qz::HexStringsToHexStr(lines) == qz::StrToHexStr(s));
  return 0;
}
