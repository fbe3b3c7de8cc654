/*
 * Parses vector files into records and decodes their attributes on demand. LoadVectors gathers
 * lines into a current record and stores it at a blank line or the end of the file. Problems with
 * the file or its lines become test failures and loading returns what it has, whereas a missing
 * attribute or bad hex throws. Bytes and Number go through Text, which alone marks an attribute as
 * read, and Unread lists the rest.
 */
#include "support/VectorFile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace qz::test {

namespace {
std::string Strip(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}
}  // namespace

const std::string& VectorRecord::Text(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) throw std::runtime_error(Where() + ": no attribute '" + name + "'");
  read_[name] = true;
  return it->second;
}

std::string VectorRecord::Bytes(const std::string& name) const {
  const std::string& v = Text(name);
  // "0a x 3" is split at offset 2: "0a" is decoded, the count is taken from offset 5, and the
  // result is three bytes of 0x0A.
  const size_t x = v.find(" x ");
  if (x != std::string::npos) {
    const std::string byte = FromHex(v.substr(0, x));
    const long long n = std::stoll(v.substr(x + 3));
    return std::string(static_cast<size_t>(n), byte.at(0));
  }
  return FromHex(v);
}

long long VectorRecord::Number(const std::string& name) const { return std::stoll(Text(name)); }

std::vector<std::string> VectorRecord::Unread() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : values_)
    if (!read_.count(k)) out.push_back(k);
  return out;
}

std::string VectorPath(const std::string& name) {
  const char* dir = std::getenv("QZ_VECTORS_DIR");
  // An empty environment variable counts as unset.
  return std::string(dir && *dir ? dir : QZ_VECTORS_DIR) + "/" + name;
}

std::vector<VectorRecord> LoadVectors(const std::string& name) {
  std::vector<VectorRecord> out;
  std::ifstream in(VectorPath(name));
  if (!in) {
    ADD_FAILURE() << "cannot read vector file " << VectorPath(name);
    return out;
  }
  std::string line;
  int lineNo = 0;
  VectorRecord cur;
  bool open = false;
  // Stores nothing unless an attribute has opened a record, so repeated blank lines add no empty
  // records.
  auto flush = [&] {
    if (open) out.push_back(cur);
    cur = VectorRecord();
    open = false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string s = Strip(line);
    if (s.empty()) {
      flush();
      continue;
    }
    // A comment does not end the record, so it may stand between two attributes.
    if (s[0] == '#') continue;
    // Splits at the first '=' only, so a value may itself contain or end in '=', as padded Base64
    // does.
    const size_t eq = s.find('=');
    if (eq == std::string::npos) {
      ADD_FAILURE() << name << ":" << lineNo << ": not a 'name = value' line";
      continue;
    }
    if (!open) {
      cur.file = name;
      cur.line = lineNo;
      open = true;
    }
    cur.Set(Strip(s.substr(0, eq)), Strip(s.substr(eq + 1)));
  }
  // The last record may have no blank line after it.
  flush();
  if (out.empty()) ADD_FAILURE() << "no records in " << name;
  return out;
}

std::string FromHex(const std::string& hex) {
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::runtime_error(std::string("bad hex digit '") + c + "'");
  };
  if (hex.size() % 2) throw std::runtime_error("odd hex length");
  std::string out(hex.size() / 2, '\0');
  // The shift binds tighter than the or: "4F" gives 4 << 4 | 15, which is 79.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(nib(hex[2 * i]) << 4 | nib(hex[2 * i + 1]));
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give table indexes of 8 to 15 and not negative ones.
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

}  // namespace qz::test
