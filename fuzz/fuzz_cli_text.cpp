// The tool's readers of outside input: the PEM block finder over any text and the DER element
// listing over any bytes. Each either succeeds or raises its error class; nothing else.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "der/QZDER.h"
#include "framework/SysUtils.h"
#include "qz/DerDump.h"
#include "qz/PemBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  try {
    for (const qz::cli::PemBlock& b : qz::cli::FindPemBlocks(input, "fuzz", true))
      if (b.bytes.size() > input.size()) std::abort();  // decoding never grows the text
  } catch (const qz::EConvertError&) {
  }
  for (bool all : {false, true}) {
    try {
      const std::string listing = qz::cli::DumpDER(input, all);
      if (listing.empty()) std::abort();  // a successful listing has a line per element
    } catch (const qz::EASN1Error&) {
    }
  }
  return 0;
}
