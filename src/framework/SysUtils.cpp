/*
 * Formats text, converts between integers and text, and compares and trims strings with ASCII-only
 * case rules. The StrTo functions share ParseInt, which reports failure by its result, so that
 * each caller can narrow the range and choose between raising and a fallback. In the other
 * direction Digits yields the bare digits of a magnitude, to which Format, IntToHex and IntToStr
 * add sign and zeros as they need. No state is kept between calls.
 */
#include "framework/SysUtils.h"

#include <cctype>
#include <limits>

namespace qz {

namespace {

// The width is a minimum counted in bytes: a longer body makes the fill negative and goes out
// whole.
void Pad(std::string& out, const std::string& body, int width, bool left) {
  const int fill = width - static_cast<int>(body.size());
  if (fill > 0 && !left) out.append(static_cast<size_t>(fill), ' ');
  out += body;
  if (fill > 0 && left) out.append(static_cast<size_t>(fill), ' ');
}

std::string Digits(uint64_t v, unsigned base) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[24];
  int n = 0;
  // Testing at the end lets 0 produce one digit. Digits arrive lowest first and are reversed
  // below; the largest uint64_t has 20 decimal digits, so buf suffices.
  do {
    buf[n++] = kDigits[v % base];
    v /= base;
  } while (v);
  std::string s;
  while (n) s += buf[--n];
  return s;
}

// Accepts spaces, not tabs, around the number and a sign before the hex prefix: "-$10" gives -16.
// A prefix without digits fails, and `out` is set only on success.
bool ParseInt(const std::string& text, int64_t& out) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  unsigned base = 10;
  if (i < n && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return false;
  uint64_t v = 0;
  for (; i < n; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Tests before multiplying that v * base + d still fits in 64 bits, as unsigned arithmetic
    // would wrap silently.
    if (v > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / base) return false;
    v = v * base + static_cast<uint64_t>(d);
  }
  if (base == 10) {
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus
    // sign.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1u : 0u)) return false;
    out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  } else {
    // Hex text names a bit pattern, as the framework reads "$FFFFFFFF" as -1.
    out = static_cast<int64_t>(neg ? 0 - v : v);
  }
  return true;
}

}  // namespace

// Arguments are taken in order and surplus ones are ignored. "%-5s|%.3d" with "ab" and -7 gives
// "ab", three spaces, "|-007".
std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= pattern.size()) throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
    if (pattern[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    int width = 0, precision = -1;
    if (pattern[i] == '-') {
      left = true;
      ++i;
    }
    while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])))
      width = width * 10 + (pattern[i++] - '0');
    if (i < pattern.size() && pattern[i] == '.') {
      precision = 0;
      ++i;
      while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i])))
        precision = precision * 10 + (pattern[i++] - '0');
    }
    if (i >= pattern.size() || next == args.end())
      throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
    const FormatArg& a = *next++;
    const char conversion = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    std::string body;
    switch (conversion) {
      case 's':
        if (a.IsInt()) throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
        body = precision >= 0 && static_cast<size_t>(precision) < a.Str().size()
                   ? a.Str().substr(0, static_cast<size_t>(precision))
                   : a.Str();
        break;
      case 'd':
      case 'u':
      case 'x': {
        if (!a.IsInt()) throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
        const int64_t v = a.Int();
        const bool neg = conversion == 'd' && v < 0;
        uint64_t mag;
        // A negative value that fits in 32 bits prints as a 32-bit pattern, so -1 gives FFFFFFFF
        // with %x and 4294967295 with %u; below INT32_MIN all 64 bits are shown.
        if (conversion == 'x' || conversion == 'u')
          mag = v < 0 && v >= INT32_MIN ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
        else
          mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        std::string digits = Digits(mag, conversion == 'x' ? 16 : 10);
        // Precision counts digits without the sign, so the zeros go in before the minus is added.
        if (precision > static_cast<int>(digits.size()))
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        body = neg ? "-" + digits : digits;
        break;
      }
      default:
        throw EConvertError("Format '" + pattern + "' invalid or incompatible with argument");
    }
    Pad(out, body, width, left);
  }
  return out;
}

std::string IntToHex(uint64_t value, int digits) {
  std::string s = Digits(value, 16);
  // Only fills, never cuts: 10 with 4 digits gives "000A", 0x1234 with 2 stays "1234".
  if (digits > static_cast<int>(s.size())) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

std::string IntToStr(int64_t value) {
  // Negating as unsigned gives the right magnitude even for the smallest int64_t, where signed
  // negation would overflow.
  return value < 0 ? "-" + Digits(0 - static_cast<uint64_t>(value), 10) : Digits(static_cast<uint64_t>(value), 10);
}

int64_t StrToInt64(const std::string& s) {
  int64_t v;
  if (!ParseInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int32_t StrToInt(const std::string& s) {
  int64_t v;
  // The upper bound is that of uint32_t, so that 32-bit patterns pass and the cast wraps them:
  // "$FFFFFFFF" and "4294967295" both become -1, while "4294967296" raises.
  if (!ParseInt(s, v) || v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX))
    throw EConvertError("'" + s + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

int32_t StrToIntDef(const std::string& s, int32_t fallback) {
  int64_t v;
  if (!ParseInt(s, v) || v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) return fallback;
  return static_cast<int32_t>(v);
}

// Bytes outside a to z, including those of multi-byte UTF-8 characters, pass through unchanged.
std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Strips control characters as well as spaces; the unsigned cast keeps bytes from 0x80 up from
// counting as blanks.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

int CompareText(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Folding to upper case decides the order against the characters between the cases: "a" counts
    // as 65 and sorts before "_" (95).
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const std::string& a, const std::string& b) { return a.size() == b.size() && CompareText(a, b) == 0; }

}  // namespace qz
