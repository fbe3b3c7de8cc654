/*
 * Decodes PEM blocks from text that arrives in pieces of any length, handing the bytes to a sink
 * as they are produced. Pieces are joined into lines, and each finished line is taken as a
 * delimiter, as body or as text to skip, depending on whether a block is open. A line too long to
 * hold bypasses this and is streamed or dropped. The caller feeds all pieces first and then
 * finishes once, which handles an unterminated last line and detects a block left open.
 */
#include "qz/PemStream.h"

#include <cstring>
#include <utility>

#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

// A line longer than this is held no further: inside a block it is body (a delimiter line is
// short), outside one it is text to skip.
constexpr size_t kMaxHeld = 64 * 1024;

bool Delimiter(const std::string& line, const std::string& word, std::string& label) {
  const std::string head = "-----" + word + " ", tail = "-----";
  if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  label = line.substr(head.size(), line.size() - head.size() - tail.size());
  return true;
}

std::string Where(const std::string& source, size_t line) { return source + ", line " + IntToStr(static_cast<int64_t>(line)); }

}  // namespace

PemStreamReader::PemStreamReader(std::string source, bool all, std::function<void(const char*, size_t)> sink)
    : source_(std::move(source)), all_(all), sink_(std::move(sink)) {}

// The first Base64 fault is only remembered, and raised at the END line, so a header line or a
// missing END found later is reported in its place. Bytes from earlier pieces have reached the
// sink by then.
void PemStreamReader::BodyPiece(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] == ':')
      throw EConvertError(Where(source_, number_) + ": the PEM block '" + label_ +
                          "' has header lines (an encrypted block?), which are not supported");
  if (!base64Error_.empty()) return;
  try {
    decoded_.clear();
    decoder_.Update(p, n, decoded_);
    sink_(decoded_.data(), decoded_.size());
  } catch (const ErrorBase64& e) {
    base64Error_ = e.what();
  }
}

void PemStreamReader::Update(const char* data, size_t size) {
  for (size_t at = 0; at < size && !done_;) {
    const char* nl = static_cast<const char*>(std::memchr(data + at, '\n', size - at));
    const size_t end = nl ? static_cast<size_t>(nl - data) : size;
    // A line counts once, at its first piece: a continuation finds held text or one of the two
    // flags set.
    if (line_.empty() && !streaming_ && !overlong_) ++number_;
    if (streaming_) {
      BodyPiece(data + at, end - at);
    } else if (!overlong_) {
      line_.append(data + at, end - at);
      if (line_.size() > kMaxHeld) {
        if (open_) {
          streaming_ = true;
          // What was held so far goes to the body in one go; the rest of the line follows piece by
          // piece through the streaming branch.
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

void PemStreamReader::EndLine() {
  const bool streamed = streaming_, skipped = overlong_;
  // Both flags describe one line only and must be cleared before the early returns, or the next
  // line would be taken for a continuation.
  streaming_ = overlong_ = false;
  if (skipped) return;
  if (streamed) return;  // already fed to the body, whitespace at its end included
  std::string line = std::move(line_);
  line_.clear();
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::string label;
  if (!open_) {
    if (!Delimiter(line, "BEGIN", label)) return;
    open_ = true;
    label_ = label;
    openLine_ = number_;
    base64Error_.clear();
    labels_.push_back(label);
    return;
  }
  if (Delimiter(line, "BEGIN", label))
    throw EConvertError(Where(source_, openLine_) + ": the PEM block '" + label_ + "' has no END line");
  if (Delimiter(line, "END", label)) {
    if (!SameText(label, label_))
      throw EConvertError(Where(source_, number_) + ": the PEM block '" + label_ + "' ends with '" + label + "'");
    if (!base64Error_.empty())
      throw EConvertError(Where(source_, openLine_) + ": the body of the PEM block '" + label_ +
                          "' is not Base64: " + base64Error_);
    decoded_.clear();
    decoder_.Finish(decoded_);
    sink_(decoded_.data(), decoded_.size());
    open_ = false;
    // From here on further input is ignored, and finishing raises nothing.
    if (!all_) done_ = true;
    return;
  }
  BodyPiece(line.data(), line.size());
}

void PemStreamReader::Finish() {
  // The text's last line, when it does not end with a line feed.
  if (!done_ && (!line_.empty() || streaming_ || overlong_)) EndLine();
  if (open_ && !done_)
    throw EConvertError(Where(source_, openLine_) + ": the PEM block '" + label_ + "' has no END line");
}

}  // namespace qz::cli
