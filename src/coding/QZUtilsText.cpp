/*
 * Converts object identifiers between dotted text and DER octets, with small helpers for UTCTime
 * texts, name=value lines, line cutting and opening addresses. Encoding reads each arc with
 * ReadArc and writes it through AppendBase128Hex; decoding feeds the octets to one ArcValue, which
 * is printed and reset at the end of each subidentifier. The two directions differ in range:
 * decoding takes arcs of any size while encoding raises above 2147483647, so not every decoded
 * text can be encoded again. Nothing is kept between calls.
 */
#include "coding/QZUtilsText.h"

#include <vector>

#include "framework/Application.h"
#include "framework/Strings.h"
#include "framework/SysUtils.h"

namespace qz {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned v) {
  out.push_back(kHexDigits[(v >> 4) & 15]);
  out.push_back(kHexDigits[v & 15]);
}

// Base-128 digits of a subidentifier, most significant first, bit 8 set on all but the last
// (X.690, 8.19.2).
void AppendBase128Hex(std::string& out, uint64_t v) {
  // Ten digits are enough for 64 bits, since nine hold only 63.
  uint8_t digits[10];
  int n = 0;
  // Digits come out least significant first and are written in reverse. The loop runs at least
  // once, so 0 still gives the octet 00; 840 = 6 * 128 + 72 gives the digits 72, 6 and the text
  // "8648".
  do {
    digits[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0);
  while (n > 1) AppendHexByte(out, digits[--n] | 0x80u);
  AppendHexByte(out, digits[0]);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of decimal digits at `pos` as one arc. False when there is no digit there.
// Leading zeros are allowed; a value above 2147483647 raises the framework's conversion error.
bool ReadArc(const std::string& s, size_t& pos, uint64_t& arc) {
  const size_t start = pos;
  uint64_t v = 0;
  bool tooBig = false;
  while (pos < s.size() && IsDigit(s[pos])) {
    // Past the limit v stops growing, so it cannot overflow however long the run is, while pos
    // still moves on so that the error quotes the whole number.
    if (!tooBig) {
      v = v * 10 + static_cast<uint64_t>(s[pos] - '0');
      if (v > 2147483647u) tooBig = true;
    }
    ++pos;
  }
  if (pos == start) return false;
  if (tooBig) throw EConvertError("'" + s.substr(start, pos - start) + "' is not a valid integer value");
  arc = v;
  return true;
}

// An unsigned number of any size, fed with base-128 digits, printed in decimal. Arcs of
// identifiers such as 2.25.<UUID> exceed 64 bits; wrapping them would print a wrong identifier.
class ArcValue {
 public:
  void Reset() {
    small_ = 0;
    big_.clear();
  }
  void PushBase128(unsigned digit) {
    if (big_.empty()) {
      // Below 2^56 the shift by 7 stays under 2^63. Once big_ holds limbs, it alone carries the
      // value and small_ is stale until Reset.
      if (small_ < (uint64_t{1} << 56)) {
        small_ = (small_ << 7) | digit;
        return;
      }
      // Spill into base 10^9 limbs, least significant first.
      uint64_t v = small_;
      while (v != 0) {
        big_.push_back(static_cast<uint32_t>(v % kBase));
        v /= kBase;
      }
    }
    uint64_t carry = digit;
    for (uint32_t& limb : big_) {
      const uint64_t t = uint64_t{limb} * 128 + carry;
      limb = static_cast<uint32_t>(t % kBase);
      carry = t / kBase;
    }
    while (carry != 0) {
      big_.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }
  // Splits the first subidentifier into the first two arcs (X.690, 8.19.4).
  void AppendFirstArcs(std::string& out) const {
    if (big_.empty()) {
      // 42 gives 1 and 2; 120 is not below 80, so it gives 2 and 40.
      const uint64_t first = small_ < 80 ? small_ / 40 : 2;
      out += std::to_string(first);
      out += '.';
      out += std::to_string(small_ - 40 * first);
      return;
    }
    // A value held in limbs is far above 80, so the first arc must be 2 and subtracting 80 cannot
    // run out of limbs to borrow from.
    ArcValue second = *this;
    uint64_t borrow = 80;
    for (uint32_t& limb : second.big_) {
      if (borrow == 0) break;
      if (limb >= borrow) {
        limb = static_cast<uint32_t>(limb - borrow);
        borrow = 0;
      } else {
        limb = static_cast<uint32_t>(limb + kBase - borrow);
        borrow = 1;
      }
    }
    out += "2.";
    second.AppendDecimal(out);
  }
  void AppendDecimal(std::string& out) const {
    if (big_.empty()) {
      out += std::to_string(small_);
      return;
    }
    size_t top = big_.size();
    while (top > 1 && big_[top - 1] == 0) --top;
    out += std::to_string(big_[top - 1]);
    for (size_t i = top - 1; i-- > 0;) {
      const std::string limb = std::to_string(big_[i]);
      // Inner limbs need their leading zeros: the limbs 5 and 1, lowest first, print as
      // "1000000005", not "15".
      out.append(9 - limb.size(), '0');
      out += limb;
    }
  }

 private:
  static constexpr uint64_t kBase = 1000000000;
  uint64_t small_ = 0;
  std::vector<uint32_t> big_;
};

}  // namespace

std::string OIDStrToHexStr(const std::string& oid) {
  if (oid.empty()) return std::string();
  size_t pos = 0;
  uint64_t arc1, arc2;
  if (!ReadArc(oid, pos, arc1)) return std::string();
  if (pos >= oid.size() || oid[pos] != '.') return std::string();
  ++pos;
  if (!ReadArc(oid, pos, arc2)) return std::string();
  if (pos >= oid.size() || oid[pos] != '.') return std::string();
  ++pos;
  std::string hex;
  hex.reserve(oid.size());
  // For "1.2.840", 40 * 1 + 2 = 42 gives "2A" and the loop adds "8648". When the text ends after
  // the second dot, the loop adds nothing.
  AppendBase128Hex(hex, 40 * arc1 + arc2);
  while (pos < oid.size()) {
    uint64_t arc;
    if (!ReadArc(oid, pos, arc)) return std::string();
    AppendBase128Hex(hex, arc);
    if (pos == oid.size()) break;
    if (oid[pos] != '.') return std::string();
    ++pos;
  }
  return hex;
}

// A successful conversion holds at least one octet, so an empty result can only mean malformed
// text.
bool IsOIDStr(const std::string& oid) { return oid.empty() || !OIDStrToHexStr(oid).empty(); }

std::string BytesToOIDStr(const void* data, int32_t count) {
  if (data == nullptr || count <= 0) return std::string();
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  ArcValue arc;
  bool first = true;
  for (int32_t i = 0; i < count; ++i) {
    arc.PushBase128(p[i] & 0x7Fu);
    if (p[i] & 0x80) continue;
    if (first) {
      arc.AppendFirstArcs(out);
      first = false;
    } else {
      out += '.';
      arc.AppendDecimal(out);
    }
    arc.Reset();
  }
  return out;
}

bool StrToYMDHNS(const std::string& s, int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                 int32_t& second) {
  if (s.size() != 13 || (s[12] != 'Z' && s[12] != 'z')) return false;
  for (int i = 0; i < 12; ++i)
    if (!IsDigit(s[i])) return false;
  auto two = [&s](int at) { return static_cast<int32_t>((s[at] - '0') * 10 + (s[at + 1] - '0')); };
  year = two(0);
  month = two(2);
  day = two(4);
  hour = two(6);
  minute = two(8);
  second = two(10);
  return true;
}

std::string YMDHNSToStr(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  return Format("%.2d%.2d%.2d%.2d%.2d%.2dZ", {year, month, day, hour, minute, second});
}

void AddValue(TStrings& strings, const std::string& name, const std::string& value) { strings.Add(name + "=" + value); }

int32_t IndexOfValue(const TStrings& strings, const std::string& value) {
  const auto& lines = strings.Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t eq = lines[i].find('=');
    if (eq != std::string::npos && SameText(lines[i].substr(eq + 1), value)) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string ValueOfString(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void StrToStrings(const std::string& s, TStrings& strings, int32_t width) {
  // A width of zero would leave `at` standing still in the loop below; the fallback keeps the step
  // at least 1.
  const size_t w = width > 0 ? static_cast<size_t>(width) : 16;
  strings.BeginUpdate();
  strings.Clear();
  for (size_t at = 0; at < s.size(); at += w) strings.Add(s.substr(at, w));
  strings.EndUpdate();
}

std::string StringsToStr(const TStrings& strings) {
  std::string out;
  // Blanks inside a line stay but those at its ends go, so a text that StrToStrings cut beside a
  // space does not come back whole.
  for (const std::string& line : strings.Lines()) out += Trim(line);
  return out;
}

std::string CopyUntil(const std::string& s, int32_t start, char stop) {
  // Positions below 1 count as 1. A `stop` character standing right at the start position gives
  // "".
  if (start < 1) start = 1;
  const size_t from = static_cast<size_t>(start) - 1;
  if (from >= s.size()) return std::string();
  const size_t end = s.find(stop, from);
  return s.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

void OpenURL(const std::string& address) { OpenWebAddress(address); }

void OpenEMail(const std::string& address) {
  ShellOpen(address.find(':') == std::string::npos ? "mailto:" + address : address);
}

}  // namespace qz
