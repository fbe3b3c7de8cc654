// The text form of components (the designer's form files) over arbitrary text: reading never
// crashes, and a form that reads is written as text that reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/Classes.h"
#include "framework/Persistence.h"
#include "framework/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string written;
  try {
    std::unique_ptr<qz::TComponent> form(qz::TextToComponent(text, nullptr));
    written = qz::ComponentToText(*form);
  } catch (const std::exception&) {
    return 0;  // malformed text, or a value a setter refuses: reported, as it should be
  }
  // What we write must read back, and say the same again.
  std::unique_ptr<qz::TComponent> again(qz::TextToComponent(written, nullptr));
  if (qz::ComponentToText(*again) != written) std::abort();
  return 0;
}
