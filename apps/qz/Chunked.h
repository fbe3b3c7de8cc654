// Streaming through the tool: inputs are read and handed on in pieces of one size, so memory
// stays flat whatever the input's size.
#pragma once

#include <cstddef>
#include <string>

#include "Cli.h"
#include "framework/SysUtils.h"

namespace qz::cli {

inline constexpr size_t kChunkBytes = 64 * 1024;

// Calls piece(data, size) for each piece of the input, in order, until its end.
template <class F>
void ForEachChunk(Input& in, F piece) {
  std::string buffer(kChunkBytes, '\0');
  while (const size_t n = in.Read(buffer.data(), buffer.size())) piece(buffer.data(), n);
}

// Runs `coder` (Update/Finish into a string, as the library's piecewise coders do) from the
// input to the output, writing what each piece completes. What the coder refuses is a fault of
// the input, and the message names it.
template <class Coder>
void CodeStream(Coder& coder, Input& in, Output& out) {
  std::string produced;
  const auto code = [&](auto step) {
    produced.clear();
    try {
      step();
    } catch (const Exception& e) {
      throw EReadError(in.Name() + ": " + e.what());
    }
    out.Write(produced);
  };
  ForEachChunk(in, [&](const char* data, size_t size) { code([&] { coder.Update(data, size, produced); }); });
  code([&] { coder.Finish(produced); });
}

}  // namespace qz::cli
