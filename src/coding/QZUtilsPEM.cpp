#include "coding/QZUtilsPEM.h"

#include <vector>

#include "coding/QZBase64.h"
#include "coding/QZPEM.h"
#include "coding/QZUtils.h"
#include "coding/QZUtilsText.h"
#include "framework/Streams.h"
#include "framework/Strings.h"
#include "framework/SysUtils.h"

namespace qz {

namespace {

bool IsBlank(const std::string& line) {
  for (unsigned char c : line)
    if (c > ' ') return false;
  return true;
}

// The text after `word` (searched with its case anywhere in the line), spaces and control
// characters skipped, up to the next "-" or the end of the line; "" without the word.
std::string LabelAfter(const std::string& line, const char* word) {
  const size_t at = line.find(word);
  if (at == std::string::npos) return std::string();
  size_t from = at + std::char_traits<char>::length(word);
  while (from < line.size() && static_cast<unsigned char>(line[from]) <= ' ') ++from;
  const size_t dash = line.find('-', from);
  return line.substr(from, dash == std::string::npos ? std::string::npos : dash - from);
}

}  // namespace

void HexStrToPEMStream(TStream& stream, const std::string& label, const std::string& hex) {
  if (label.empty()) return;
  stream.WriteString(PEMEncode(label, HexStrToStr(hex), "\r\n"));
}

void SaveHexStrToPEMFile(const std::string& fileName, const std::string& label, const std::string& hex) {
  // A private key (plain or encrypted) is readable by its owner only, as the key files are.
  TAtomicFileStream file(fileName, label.find("PRIVATE KEY") != std::string::npos);
  HexStrToPEMStream(file, label, hex);
  file.Commit();
}

bool PEMStreamToHexStr(TStream& stream, std::string& label, std::string& hex) {
  label.clear();
  hex.clear();
  const std::string text = stream.ReadRest();
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!IsBlank(line)) lines.push_back(std::move(line));
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  if (lines.size() <= 1) return false;
  const std::string begin = LabelAfter(lines.front(), "BEGIN");
  if (!SameText(begin, LabelAfter(lines.back(), "END"))) return false;
  label = begin;
  std::string body;
  for (size_t i = 1; i + 1 < lines.size(); ++i) body += lines[i];
  if (body.empty()) return false;
  hex = Base64DecodeString(body);
  return true;
}

bool LoadHexStrFromPEMFile(const std::string& fileName, std::string& label, std::string& hex) {
  TMemoryStream content;
  content.LoadFromFile(fileName);
  content.SetPosition(0);
  return PEMStreamToHexStr(content, label, hex);
}

}  // namespace qz
