/*
 * Reads and writes Base64 blocks framed by dashed BEGIN and END lines. On reading, Update cuts the
 * arriving text into lines, EndLine tells delimiters from body, and BodyPiece decodes body text on
 * its way to the sink; open_ and taking_ carry the block's state between them. Finish has to
 * follow the last Update, since it handles a last line without a line feed and reports a block
 * still open. Collect ties a reader to a vector for the two functions that take a whole text.
 * Writing goes through Begin, Update and Finish in that order, with Lines cutting the Base64 at 64
 * characters.
 */
#include "coding/QZPEM.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/SecureMem.h"

namespace qz {

bool PEMDelimiterLabel(std::string_view Line, std::string_view Word, std::string& Label) {
  constexpr std::string_view kDashes = "-----";
  // The length test comes first: it keeps the later positions in range and the two runs of dashes
  // from overlapping. For BEGIN the minimum is 10 + 5 + 1 = 16, so "-----BEGIN -----" passes with
  // an empty label.
  if (Line.size() < 2 * kDashes.size() + Word.size() + 1 || Line.substr(0, kDashes.size()) != kDashes ||
      Line.substr(kDashes.size(), Word.size()) != Word || Line[kDashes.size() + Word.size()] != ' ' ||
      Line.substr(Line.size() - kDashes.size()) != kDashes)
    return false;
  const size_t from = kDashes.size() + Word.size() + 1;
  Label.assign(Line.substr(from, Line.size() - from - kDashes.size()));
  return true;
}

TPEMReader::TPEMReader(std::string Source, bool All, TSink Sink, std::vector<std::string> Labels)
    : source_(std::move(Source)), all_(All), sink_(std::move(Sink)), wanted_(std::move(Labels)) {}

TPEMReader::~TPEMReader() {
  SecureWipe(line_);
  SecureWipe(decoded_);
}

std::string TPEMReader::Where(size_t line) const { return source_ + ", line " + IntToStr(static_cast<int64_t>(line)); }

// Letter case counts here, unlike in EndLine's comparison of the END label with the BEGIN label.
bool TPEMReader::Wanted(const std::string& label) const {
  return wanted_.empty() ||
         std::any_of(wanted_.begin(), wanted_.end(), [&](const std::string& w) { return w == label; });
}

void TPEMReader::BodyPiece(const char* p, size_t n) {
  if (!taking_) return;
  // A colon is outside the Base64 alphabet too, so this test must precede decoding for the fault
  // to be reported as Headers. It also runs after a Base64 fault has been noted.
  if (std::memchr(p, ':', n) != nullptr)
    throw EPEMError(EPEMError::Headers, label_,
                    Where(number_) + ": the PEM block '" + label_ +
                        "' has header lines (an encrypted block?), which are not supported");
  if (!base64Error_.empty()) return;
  try {
    decoded_.clear();
    decoder_.Update(p, n, decoded_);
    // Skipped when the decoder throws, so the groups decoded just before a bad byte stay out of
    // the sink.
    sink_(decoded_.data(), decoded_.size());
  } catch (const ErrorBase64& e) {
    base64Error_ = e.what();
  }
}

void TPEMReader::Update(const char* data, size_t size) {
  for (size_t at = 0; at < size && !done_;) {
    const char* nl = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
    const size_t end = nl ? static_cast<size_t>(nl - data) : size;
    // Counts a line on its first piece only: a line continued from an earlier Update has text in
    // line_ or one of the two flags set.
    if (line_.empty() && !streaming_ && !overlong_) ++number_;
    if (streaming_) {
      BodyPiece(data + at, end - at);
    } else if (!overlong_) {
      line_.append(data + at, end - at);
      if (line_.size() > kMaxHeld) {
        if (open_) {
          streaming_ = true;
          // The held text goes to the body before the rest of the line, which later passes
          // straight through, so the order of the bytes is kept.
          BodyPiece(line_.data(), line_.size());
        } else {
          overlong_ = true;
        }
        line_.clear();
      }
    }
    at = end;
    if (nl) {
      ++at;
      EndLine();
    }
  }
}

void TPEMReader::EndLine() {
  const bool streamed = streaming_, skipped = overlong_;
  streaming_ = overlong_ = false;
  if (skipped || streamed) return;  // a streamed line went to the body, whitespace at its end included
  std::string line = std::move(line_);
  // A moved-from string has unspecified content, while Update's line count and Finish both rely on
  // line_ being empty between lines.
  line_.clear();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::string label;
  if (!open_) {
    if (!PEMDelimiterLabel(line, "BEGIN", label)) return;
    open_ = true;
    taking_ = Wanted(label);
    label_ = label;
    openLine_ = number_;
    base64Error_.clear();
    // A new decoder for each block, so that no values or padding state of an earlier one, taken or
    // not, carry over.
    decoder_ = TBase64Decoder();
    if (taking_) {
      taken_.push_back(label);
      // Called before any byte of the block reaches the sink; Collect depends on this to have an
      // entry to append to.
      if (OnBlock) OnBlock(label, openLine_);
    }
    return;
  }
  if (PEMDelimiterLabel(line, "BEGIN", label))
    throw EPEMError(EPEMError::NoEnd, label_, Where(openLine_) + ": the PEM block '" + label_ + "' has no END line");
  if (PEMDelimiterLabel(line, "END", label)) {
    if (!SameText(label, label_))
      throw EPEMError(EPEMError::WrongEnd, label_,
                      Where(number_) + ": the PEM block '" + label_ + "' ends with '" + label + "'");
    open_ = false;
    if (!taking_) return;
    if (!base64Error_.empty())
      throw EPEMError(EPEMError::NotBase64, label_,
                      Where(openLine_) + ": the body of the PEM block '" + label_ + "' is not Base64: " + base64Error_);
    decoded_.clear();
    decoder_.Finish(decoded_);
    sink_(decoded_.data(), decoded_.size());
    // From here Update reads nothing more and Finish raises nothing, even if a later block is
    // broken.
    if (!all_) done_ = true;
    return;
  }
  BodyPiece(line.data(), line.size());
}

void TPEMReader::Finish() {
  // The text's last line, when it does not end with a line feed.
  if (!done_ && (!line_.empty() || streaming_ || overlong_)) EndLine();
  if (open_ && !done_)
    throw EPEMError(EPEMError::NoEnd, label_, Where(openLine_) + ": the PEM block '" + label_ + "' has no END line");
}

namespace {

std::vector<TPEMBlock> Collect(const std::string& text, const std::string& source, bool all,
                               std::vector<std::string> labels) {
  std::vector<TPEMBlock> blocks;
  TPEMReader reader(
      source, all, [&](const char* p, size_t n) { blocks.back().bytes.append(p, n); }, std::move(labels));
  reader.OnBlock = [&](const std::string& label, size_t line) { blocks.push_back({label, std::string(), line}); };
  reader.Update(text.data(), text.size());
  reader.Finish();
  return blocks;
}

}  // namespace

std::vector<TPEMBlock> ReadPEMBlocks(const std::string& Text, const std::string& Source, bool All) {
  return Collect(Text, Source, All, {});
}

bool FindPEMBlock(const std::string& Text, const std::string& Source, std::initializer_list<std::string_view> Labels,
                  TPEMBlock& Block) {
  // The reader stops at the first match, so the list holds at most one block. A structural fault
  // met before that raises instead of giving false.
  std::vector<TPEMBlock> blocks = Collect(Text, Source, false, std::vector<std::string>(Labels.begin(), Labels.end()));
  if (blocks.empty()) return false;
  Block = std::move(blocks.front());
  return true;
}

void TPEMEncoder::Begin(std::string& Out) const { Out += "-----BEGIN " + label_ + "-----" + eol_; }

// Without `last` only full lines leave text_. For 100 bytes, Update gets 132 characters from the
// encoder, writes two lines and keeps 4; Finish adds the last 4 and writes a line of 8.
void TPEMEncoder::Lines(bool last, std::string& Out) {
  size_t at = 0;
  while (text_.size() - at >= 64 || (last && at < text_.size())) {
    const size_t n = std::min<size_t>(64, text_.size() - at);
    Out.append(text_, at, n);
    Out += eol_;
    at += n;
  }
  text_.erase(0, at);
}

void TPEMEncoder::Update(const void* Data, size_t Size, std::string& Out) {
  base64_.Update(Data, Size, text_);
  Lines(false, Out);
}

void TPEMEncoder::Finish(std::string& Out) {
  base64_.Finish(text_);
  Lines(true, Out);
  Out += "-----END " + label_ + "-----" + eol_;
}

std::string PEMEncode(const std::string& Label, const std::string& Bytes, std::string_view LineEnd) {
  TPEMEncoder encoder(Label, std::string(LineEnd));
  std::string out;
  encoder.Begin(out);
  encoder.Update(Bytes.data(), Bytes.size(), out);
  encoder.Finish(out);
  return out;
}

}  // namespace qz
