// Streaming through the tool: inputs are read and handed on in pieces of one size, so memory
// stays flat whatever the input's size.
#pragma once

#include <cstddef>
#include <string>

#include "Cli.h"

namespace qz::cli {

inline constexpr size_t kChunkBytes = 64 * 1024;

// Calls piece(data, size) for each piece of the input, in order, until its end.
template <class F>
void ForEachChunk(Input& in, F piece) {
  std::string buffer(kChunkBytes, '\0');
  while (const size_t n = in.Read(buffer.data(), buffer.size())) piece(buffer.data(), n);
}

// Runs `coder` (Update/Finish into a string, as the library's piecewise coders do) from the
// input to the output, writing what each piece completes.
template <class Coder>
void CodeStream(Coder& coder, Input& in, Output& out) {
  std::string produced;
  ForEachChunk(in, [&](const char* data, size_t size) {
    produced.clear();
    coder.Update(data, size, produced);
    out.Write(produced);
  });
  produced.clear();
  coder.Finish(produced);
  out.Write(produced);
}

}  // namespace qz::cli
