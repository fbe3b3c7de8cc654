// PEM as other tools write it (RFC 7468): blocks framed by "-----BEGIN LABEL-----" and
// "-----END LABEL-----" lines, with text around them, several in one file (certificate
// bundles), read whole or as the text arrives. The one reader and writer of the library: the
// key readers, the certificate loaders and the tool stand on it. The load functions of
// coding/QZUtilsPEM.h keep their own, simpler rules (one block, first and last line).
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "coding/QZBase64.h"
#include "framework/SysUtils.h"

namespace qz {

// The label of a delimiter line "-----WORD LABEL-----" (WORD being BEGIN or END, the line
// without its line end), or false when the line is none.
bool PEMDelimiterLabel(std::string_view Line, std::string_view Word, std::string& Label);

// A block that cannot be read. The message names the source and the line; `Fault` says what is
// wrong, for callers that report it in their own words.
class EPEMError : public EConvertError {
 public:
  enum TFault { NoEnd, WrongEnd, Headers, NotBase64 };
  EPEMError(TFault Fault, std::string Label, const std::string& Message)
      : EConvertError(Message), Fault(Fault), Label(std::move(Label)) {}
  TFault Fault;
  std::string Label;  // of the block at fault
};

// One PEM block as read: its label, the bytes its Base64 body stands for, and where it stood.
struct TPEMBlock {
  std::string label;  // "CERTIFICATE"
  std::string bytes;  // the decoded body
  size_t line = 0;    // of the BEGIN line, from 1
};

// Reads blocks as the text arrives, in memory that does not grow with the text: each block
// starts at a BEGIN line and ends at the END line with the same label (compared without regard
// to letter case); spaces, tabs and CR at line ends are allowed; text outside the blocks is
// skipped. A line longer than kMaxHeld bytes is never a delimiter (no delimiter is that long):
// inside a block it is body, outside one it is skipped.
//
// The blocks taken are those whose label is among `Labels` (all blocks when it is empty); only
// the first one taken unless `All`. Every block is read for its structure, taken or not, and a
// block with no END line, a BEGIN line inside a block, or an END line with another label raises
// EPEMError. A taken block with header lines (an encrypted key: a ':' in the body) or a body
// that is not Base64 raises too; a block that is not taken is skipped whatever its body.
//
// One reader belongs to one thread at a time.
class TPEMReader final {
 public:
  using TSink = std::function<void(const char* Data, size_t Size)>;

  // `Sink` receives each taken block's bytes as they are decoded, block after block; `Source`
  // names the text in messages.
  TPEMReader(std::string Source, bool All, TSink Sink, std::vector<std::string> Labels = {});
  // Wipes what it holds of the text and the bytes: PEM often carries a private key.
  ~TPEMReader();
  TPEMReader(const TPEMReader&) = delete;
  TPEMReader& operator=(const TPEMReader&) = delete;

  // Called when a taken block begins, with its label and the number of its BEGIN line.
  std::function<void(const std::string& Label, size_t Line)> OnBlock;

  // A block's bytes may have reached the sink before an error in it is found: a body that is
  // not Base64 is reported at its END line, after the structure.
  void Update(const char* Data, size_t Size);
  // The last line; raises for a block with no END line.
  void Finish();
  // True once the first block taken is complete and `All` is not set: the rest need not be read.
  bool Done() const { return done_; }
  // The labels of the blocks taken, in order.
  const std::vector<std::string>& Labels() const { return taken_; }

  static constexpr size_t kMaxHeld = 64 * 1024;

 private:
  void EndLine();
  void BodyPiece(const char* p, size_t n);
  bool Wanted(const std::string& label) const;
  std::string Where(size_t line) const;

  std::string source_;
  bool all_;
  TSink sink_;
  std::vector<std::string> wanted_;
  std::vector<std::string> taken_;
  bool done_ = false;

  size_t number_ = 0;       // lines begun so far
  std::string line_;        // the current line, up to kMaxHeld bytes
  bool streaming_ = false;  // the current line grew past kMaxHeld inside a block: a body line
  bool overlong_ = false;   // the current line grew past kMaxHeld outside a block: skipped

  bool open_ = false;
  bool taking_ = false;  // the open block is taken
  std::string label_;
  size_t openLine_ = 0;
  TBase64Decoder decoder_;
  std::string decoded_;
  std::string base64Error_;  // the body's first Base64 fault, reported at the END line
};

// The blocks of a whole text, as TPEMReader reads them (only the first unless `All`). No block
// gives an empty list.
std::vector<TPEMBlock> ReadPEMBlocks(const std::string& Text, const std::string& Source, bool All = true);
// The first block whose label is one of `Labels` (any label when the list is empty), blocks of
// other labels skipped. False when there is none.
bool FindPEMBlock(const std::string& Text, const std::string& Source, std::initializer_list<std::string_view> Labels,
                  TPEMBlock& Block);

// One block: the BEGIN line, the Base64 of the bytes in lines of 64 characters, the END line,
// each line ending in `LineEnd`.
std::string PEMEncode(const std::string& Label, const std::string& Bytes, std::string_view LineEnd = "\n");

// PEMEncode in pieces, for inputs of any size: Begin, Update for each piece, Finish, each
// appending what is complete to `Out`.
class TPEMEncoder final {
 public:
  TPEMEncoder(std::string Label, std::string LineEnd) : label_(std::move(Label)), eol_(std::move(LineEnd)) {}
  void Begin(std::string& Out) const;
  void Update(const void* Data, size_t Size, std::string& Out);
  void Finish(std::string& Out);

 private:
  void Lines(bool last, std::string& Out);

  std::string label_, eol_;
  TBase64Encoder base64_;
  std::string text_;  // Base64 not yet cut into lines
};

}  // namespace qz
