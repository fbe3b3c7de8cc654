/*
 * Splits a text held in memory into its PEM blocks in one pass over the lines. Outside a block,
 * lines are skipped until a BEGIN line; inside one, they are gathered into a body that is decoded
 * as a whole at the END line. Faults are raised with the source and a line number, counted from 1.
 */
#include "qz/PemBlocks.h"

#include <cstdint>

#include "coding/QZBase64.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

// The label of a delimiter line "-----WORD LABEL-----", or false.
bool Delimiter(const std::string& line, const std::string& word, std::string& label) {
  // For "-----BEGIN CERTIFICATE-----", 27 characters, the head takes 11 and the tail 5, which
  // leaves the 11 of the label. The length test keeps head and tail from sharing dashes.
  const std::string head = "-----" + word + " ", tail = "-----";
  if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
      line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  label = line.substr(head.size(), line.size() - head.size() - tail.size());
  return true;
}

std::string Where(const std::string& source, size_t line) { return source + ", line " + IntToStr(static_cast<int64_t>(line)); }

}  // namespace

std::vector<PemBlock> FindPemBlocks(const std::string& text, const std::string& source, bool all) {
  std::vector<PemBlock> blocks;
  PemBlock* open = nullptr;
  std::string body;
  size_t number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    std::string label;
    if (!open) {
      if (!Delimiter(line, "BEGIN", label)) continue;
      blocks.push_back({label, std::string(), number});
      // The pointer into the vector stays valid because nothing is pushed while a block is open;
      // the next push comes after it is reset to null.
      open = &blocks.back();
      body.clear();
      continue;
    }
    if (Delimiter(line, "BEGIN", label))
      throw EConvertError(Where(source, open->line) + ": the PEM block '" + open->label + "' has no END line");
    if (Delimiter(line, "END", label)) {
      if (!SameText(label, open->label))
        throw EConvertError(Where(source, number) + ": the PEM block '" + open->label + "' ends with '" + label + "'");
      try {
        const auto size = static_cast<uint32_t>(body.size());
        uint32_t padding = 0, produced = 0;
        open->bytes.resize(Base64DecodedSize(body.data(), size, padding));
        Base64Decode(body.data(), size, open->bytes.data(), static_cast<uint32_t>(open->bytes.size()), produced);
        // The buffer was sized from the text beforehand; this cuts it to the bytes the decoder
        // reports.
        open->bytes.resize(produced);
      } catch (const ErrorBase64& e) {
        throw EConvertError(Where(source, open->line) + ": the body of the PEM block '" + open->label +
                            "' is not Base64: " + e.what());
      }
      open = nullptr;
      // Later text is not looked at, so a broken second block goes unreported here.
      if (!all) return blocks;
      continue;
    }
    if (line.find(':') != std::string::npos)
      throw EConvertError(Where(source, number) + ": the PEM block '" + open->label +
                          "' has header lines (an encrypted block?), which are not supported");
    body += line;
  }
  if (open) throw EConvertError(Where(source, open->line) + ": the PEM block '" + open->label + "' has no END line");
  return blocks;
}

}  // namespace qz::cli
