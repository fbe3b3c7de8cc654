// PEM blocks read as the text arrives, for inputs of any size in flat memory: what
// FindPemBlocks finds in the whole text, the same blocks, bytes and errors, whatever the pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "coding/QZBase64.h"

namespace qz::cli {

class PemStreamReader {
 public:
  // `sink` receives each block's bytes as they are decoded, block after block; only the first
  // block's unless `all`. `source` names the input in messages.
  PemStreamReader(std::string source, bool all, std::function<void(const char*, size_t)> sink);

  // Raises EConvertError as FindPemBlocks does, at the line where it would. A block's bytes may
  // have reached the sink before its error is found (a body that is not Base64 is reported at
  // its END line, after the structure, as the whole-text reader does).
  void Update(const char* data, size_t size);
  // The last line; raises for a block with no END line.
  void Finish();
  // True once the first block is complete and `all` is not set: the rest need not be read.
  bool Done() const { return done_; }
  // The labels of the blocks found, in order.
  const std::vector<std::string>& Labels() const { return labels_; }

 private:
  void EndLine();
  void BodyPiece(const char* p, size_t n);

  std::string source_;
  bool all_;
  std::function<void(const char*, size_t)> sink_;
  std::vector<std::string> labels_;
  bool done_ = false;

  size_t number_ = 0;        // lines begun so far
  std::string line_;         // the current line, up to kMaxHeld bytes
  bool streaming_ = false;   // the current line grew past kMaxHeld inside a block: a body line
  bool overlong_ = false;    // the current line grew past kMaxHeld outside a block: skipped

  bool open_ = false;
  std::string label_;
  size_t openLine_ = 0;
  TBase64Decoder decoder_;
  std::string decoded_;
  std::string base64Error_;  // the body's first Base64 fault, reported at the END line
};

}  // namespace qz::cli
