// The tool's streaming PEM reader against its whole-text reader on any text, cut into pieces
// at points taken from the input itself: the same bytes, labels and error, or a crash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/SysUtils.h"
#include "qz/PemBlocks.h"
#include "qz/PemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = 1 + data[0] % 64;  // the piece size, from the first byte
  const bool all = data[1] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string whole, wholeLabels, wholeError;
  try {
    for (const qz::cli::PemBlock& b : qz::cli::FindPemBlocks(text, "in", all))
      whole += b.bytes, wholeLabels += b.label + "\n";
  } catch (const qz::EConvertError& e) {
    wholeError = e.what();
  }
  std::string streamed, streamedLabels, streamedError;
  try {
    qz::cli::PemStreamReader r("in", all, [&](const char* p, size_t n) { streamed.append(p, n); });
    for (size_t at = 0; at < text.size() && !r.Done(); at += step)
      r.Update(text.data() + at, std::min(step, text.size() - at));
    r.Finish();
    for (const std::string& l : r.Labels()) streamedLabels += l + "\n";
  } catch (const qz::EConvertError& e) {
    streamedError = e.what();
  }
  if (wholeError != streamedError) std::abort();
  if (wholeError.empty() && (whole != streamed || wholeLabels != streamedLabels)) std::abort();
  return 0;
}
