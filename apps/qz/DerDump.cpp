#include "qz/DerDump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/QZOIDNames.h"
#include "der/QZDER.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

const char* const kUniversalNames[] = {
    "EOC",          "BOOLEAN",         "INTEGER",         "BIT STRING",       "OCTET STRING",   "NULL",
    "OBJECT IDENTIFIER", "ObjectDescriptor", "EXTERNAL", "REAL",            "ENUMERATED",     "EMBEDDED PDV",
    "UTF8String",   "RELATIVE-OID",    "TIME",            "UNIVERSAL 15",     "SEQUENCE",       "SET",
    "NumericString", "PrintableString", "T61String",      "VideotexString",   "IA5String",      "UTCTime",
    "GeneralizedTime", "GraphicString", "VisibleString",  "GeneralString",    "UniversalString", "CHARACTER STRING",
    "BMPString"};

constexpr int kMaxDepth = 256;

[[noreturn]] void Fail(size_t offset, const std::string& what) {
  throw EASN1Error("offset " + IntToStr(static_cast<int64_t>(offset)) + ": " + what);
}

std::string ShortHex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  const size_t shown = n < 32 ? n : 32;
  for (size_t i = 0; i < shown; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  if (shown < n) s += "... (" + IntToStr(static_cast<int64_t>(n)) + " bytes)";
  return s;
}

void Escape(std::string& s, uint32_t byte) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(byte));
  s += buf;
}

void AppendUTF8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A character that may reach a terminal as it is: no control characters (C0, DEL, C1), no
// surrogates, nothing beyond Unicode.
bool Printable(uint32_t cp) {
  return (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF));
}

void AppendChar(std::string& s, uint32_t cp) {
  if (cp == '\\') s += "\\\\";
  else if (Printable(cp)) AppendUTF8(s, cp);
  else if (cp < 0x100) Escape(s, cp);
  else {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
    s += buf;
  }
}

// Bytes as text: one character per byte (UTF-8 sequences decoded when `utf8`).
std::string Text(const uint8_t* p, size_t n, bool utf8) {
  std::string s;
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    if (utf8 && b >= 0xC2 && b <= 0xF4) {
      const size_t len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      uint32_t cp = b & (0xFF >> (len + 1));
      bool ok = i + len <= n;
      for (size_t k = 1; ok && k < len; ++k) {
        ok = (p[i + k] & 0xC0) == 0x80;
        cp = (cp << 6) | (p[i + k] & 0x3F);
      }
      const uint32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      if (ok && cp >= least && Printable(cp)) {
        AppendUTF8(s, cp);
        i += len;
        continue;
      }
    }
    if (b == '\\') s += "\\\\";
    else if (b >= 0x20 && b < 0x7F) s += static_cast<char>(b);
    else Escape(s, b);
    ++i;
  }
  return s;
}

// BMPString (UTF-16 big-endian, pairs of surrogates allowed) and UniversalString (UCS-4).
std::string WideText(const uint8_t* p, size_t n, size_t width) {
  if (n % width != 0) return ShortHex(p, n);
  std::string s;
  for (size_t i = 0; i < n; i += width) {
    uint32_t cp = 0;
    for (size_t k = 0; k < width; ++k) cp = (cp << 8) | p[i + k];
    if (width == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 4 <= n) {
      const uint32_t low = (uint32_t{p[i + 2]} << 8) | p[i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendChar(s, cp);
  }
  return s;
}

// Dotted text of an OID's content (X.690, 8.19), or "" when it is not a valid encoding.
std::string DottedOID(const uint8_t* p, size_t n) {
  std::string s;
  uint64_t arc = 0;
  bool first = true;
  for (size_t i = 0; i < n; ++i) {
    if (arc == 0 && p[i] == 0x80) return "";        // a padded subidentifier
    if (arc >> 56) return "";                        // beyond 64 bits
    arc = (arc << 7) | (p[i] & 0x7F);
    if (p[i] & 0x80) continue;
    if (first) {
      const uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      s = IntToStr(static_cast<int64_t>(top)) + "." + std::to_string(arc - 40 * top);
      first = false;
    } else {
      s += "." + std::to_string(arc);
    }
    arc = 0;
  }
  return n == 0 || (p[n - 1] & 0x80) ? "" : s;
}

std::string Integer(const uint8_t* p, size_t n) {
  if (n == 0 || n > 8) return ShortHex(p, n);
  int64_t v = static_cast<int8_t>(p[0]);
  for (size_t i = 1; i < n; ++i) v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | p[i]);
  return IntToStr(v) + " (0x" + ShortHex(p, n) + ")";
}

std::string Value(uint32_t tag, const uint8_t* p, size_t n) {
  switch (tag) {
    case 1: return n == 1 ? (p[0] ? "TRUE" : "FALSE") : ShortHex(p, n);
    case 2:
    case 10: return Integer(p, n);
    case 3: {
      if (n == 0) return "";
      std::string s = ShortHex(p + 1, n - 1);
      if (p[0]) s += " (" + IntToStr(p[0]) + " unused bits)";
      return s;
    }
    case 5: return n ? ShortHex(p, n) : "";
    case 6: {
      const std::string dotted = DottedOID(p, n);
      if (dotted.empty()) return "invalid identifier " + ShortHex(p, n);
      const char* name = OIDLongName(dotted);
      return *name ? dotted + " (" + name + ")" : dotted;
    }
    case 12: return Text(p, n, true);
    case 7:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: return Text(p, n, false);
    case 28: return WideText(p, n, 4);
    case 30: return WideText(p, n, 2);
    default: return ShortHex(p, n);
  }
}

class Walker {
 public:
  explicit Walker(const std::string& data) : p_(reinterpret_cast<const uint8_t*>(data.data())) {}

  // Lists the element at `at`, which must end by `end`; returns the offset after it.
  size_t Element(size_t at, size_t end, int depth) {
    if (depth > kMaxDepth) Fail(at, "nested deeper than " + IntToStr(kMaxDepth) + " levels");
    const size_t start = at;
    if (at >= end) Fail(at, "an element begins beyond the end of its container");
    const uint8_t first = p_[at++];
    const uint32_t cls = first >> 6;
    const bool constructed = first & 0x20;
    uint32_t number = first & 0x1F;
    if (number == 0x1F) {
      number = 0;
      for (;;) {
        if (at >= end) Fail(start, "the tag runs past the end");
        if (number >> 24) Fail(start, "the tag number does not fit 31 bits");
        const uint8_t b = p_[at++];
        number = (number << 7) | (b & 0x7F);
        if (!(b & 0x80)) break;
      }
    }
    if (at >= end) Fail(start, "the length runs past the end");
    const uint8_t lb = p_[at++];
    bool indefinite = false;
    size_t length = lb;
    if (lb == 0x80) {
      if (!constructed) Fail(start, "a primitive element with the indefinite length");
      indefinite = true;
      length = 0;
    } else if (lb > 0x80) {
      const size_t octets = lb & 0x7F;
      if (octets > 4)
        Fail(start, "the length octet " + IntToHex(lb, 2) + " announces " + IntToStr(static_cast<int64_t>(octets)) +
                        " length octets, more than 4 (" + IntToStr(static_cast<int64_t>(end - at)) + " bytes follow it)");
      if (octets > end - at) Fail(start, "the length runs past the end");
      length = 0;
      for (size_t k = 0; k < octets; ++k) length = (length << 8) | p_[at++];
    }
    const size_t header = at - start;
    if (!indefinite && length > end - at)
      Fail(start, "the content of " + IntToStr(static_cast<int64_t>(length)) + " bytes runs past the end (" +
                      IntToStr(static_cast<int64_t>(end - at)) + " left)");
    Line(start, depth, header, indefinite ? -1 : static_cast<int64_t>(length), constructed, TagName(cls, number));
    if (!constructed) {
      if (cls == 0) {
        const std::string v = Value(number, p_ + at, length);
        if (!v.empty()) out_ += "  " + v;
      } else if (length) {
        out_ += "  " + ShortHex(p_ + at, length);
      }
      out_ += '\n';
      return at + length;
    }
    out_ += '\n';
    if (!indefinite) {
      const size_t stop = at + length;
      while (at < stop) at = Element(at, stop, depth + 1);
      return stop;
    }
    for (;;) {
      if (at + 2 <= end && p_[at] == 0 && p_[at + 1] == 0) {
        Line(at, depth + 1, 2, 0, false, "EOC");
        out_ += '\n';
        return at + 2;
      }
      if (at >= end) Fail(start, "an indefinite length without its end-of-contents octets");
      at = Element(at, end, depth + 1);
    }
  }

  std::string& Out() { return out_; }

 private:
  static std::string TagName(uint32_t cls, uint32_t number) {
    const std::string n = IntToStr(static_cast<int64_t>(number));
    switch (cls) {
      case 0: return number < sizeof kUniversalNames / sizeof *kUniversalNames ? kUniversalNames[number] : "UNIVERSAL " + n;
      case 1: return "[APPLICATION " + n + "]";
      case 2: return "[" + n + "]";
      default: return "[PRIVATE " + n + "]";
    }
  }

  void Line(size_t offset, int depth, size_t header, int64_t length, bool constructed, const std::string& name) {
    char buf[96];
    const std::string l = length < 0 ? "inf" : IntToStr(length);
    std::snprintf(buf, sizeof buf, "%7zu: d=%-3d hl=%zu l=%5s %s: ", offset, depth, header, l.c_str(),
                  constructed ? "cons" : "prim");
    out_ += buf;
    out_.append(static_cast<size_t>(2 * depth), ' ');
    out_ += name;
  }

  const uint8_t* p_;
  std::string out_;
};

}  // namespace

std::string DumpDER(const std::string& data, bool all) {
  Walker w(data);
  if (data.empty()) Fail(0, "no element: the input is empty");
  size_t at = w.Element(0, data.size(), 0);
  if (!all && at < data.size())
    Fail(at, IntToStr(static_cast<int64_t>(data.size() - at)) +
                 " bytes follow the element (--all lists elements one after the other)");
  while (at < data.size()) at = w.Element(at, data.size(), 0);
  return std::move(w.Out());
}

std::string EscapedText(const std::string& bytes) {
  return Text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), true);
}

}  // namespace qz::cli
