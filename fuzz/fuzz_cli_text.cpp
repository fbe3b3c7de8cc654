// The tool's readers of outside input: the PEM block finder over any text and the DER element
// listing over any bytes. Each either succeeds or raises its error class; nothing else.
#include <algorithm>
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
    std::string whole;
    bool wholeFailed = false;
    try {
      whole = qz::cli::DumpDER(input, all);
      if (whole.empty()) std::abort();  // a successful listing has a line per element
    } catch (const qz::EASN1Error&) {
      wholeFailed = true;
    }
    // The same listing as the bytes arrive in pieces, their total not known: the same lines, or
    // a fault when the whole input has one (which fault may differ: the end shows only at the end).
    std::string streamed;
    bool streamFailed = false;
    try {
      qz::cli::DERLister lister(all, [&](const std::string& piece) { streamed += piece; });
      const size_t step = 1 + (size ? data[0] % 13 : 0);
      for (size_t at = 0; at < size; at += step) lister.Update(data + at, std::min(step, size - at));
      lister.Finish();
    } catch (const qz::EASN1Error&) {
      streamFailed = true;
    }
    if (streamFailed != wholeFailed || (!wholeFailed && streamed != whole)) std::abort();
  }
  return 0;
}
