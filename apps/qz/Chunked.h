// Streaming through the tool: inputs are read and handed on in pieces of one size, so memory
// stays flat whatever the input's size.
#pragma once

#include <cstddef>
#include <string>

#include "Cli.h"
#include "coding/QZBase64.h"
#include "coding/QZPEM.h"
#include "framework/SysUtils.h"

namespace qz::cli {

inline constexpr size_t kChunkBytes = 64 * 1024;

// Calls piece(data, size) for each piece of the input, in order, until its end.
template <class F>
void ForEachChunk(Input& in, F piece) {
  std::string buffer(kChunkBytes, '\0');
  while (const size_t n = in.Read(buffer.data(), buffer.size())) piece(buffer.data(), n);
}

// Feeds `reader` the input a piece at a time until it has what it was asked for, then finishes
// it (a block left open is its fault).
inline void ReadPEM(Input& in, TPEMReader& reader) {
  std::string piece(kChunkBytes, '\0');
  while (!reader.Done()) {
    const size_t n = in.Read(piece.data(), piece.size());
    if (n == 0) break;
    reader.Update(piece.data(), n);
  }
  reader.Finish();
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

// Base64 in lines of 64 characters, each ended by a line feed, as openssl writes it (enc -a,
// rand -base64): the library's piecewise encoder, cut into lines as its text arrives.
class TBase64Lines {
 public:
  void Update(const void* Data, size_t Size, std::string& Out) {
    encoder_.Update(Data, Size, text_);
    Lines(false, Out);
  }
  void Finish(std::string& Out) {
    encoder_.Finish(text_);
    Lines(true, Out);
  }

 private:
  void Lines(bool last, std::string& Out) {
    size_t at = 0;
    while (at < text_.size() && (text_.size() - at >= 64 || last)) {
      const size_t n = text_.size() - at < 64 ? text_.size() - at : 64;
      Out.append(text_, at, n).push_back('\n');
      at += n;
    }
    text_.erase(0, at);
  }

  TBase64Encoder encoder_;
  std::string text_;
};

}  // namespace qz::cli
