#include "der/QZDERText.h"

#include <algorithm>
#include <cstdio>

#include "core/QZOIDNames.h"
#include "der/QZDER.h"
#include "framework/SysUtils.h"

namespace qz {

namespace {

const char* const kUniversalNames[] = {"EOC",
                                       "BOOLEAN",
                                       "INTEGER",
                                       "BIT STRING",
                                       "OCTET STRING",
                                       "NULL",
                                       "OBJECT IDENTIFIER",
                                       "ObjectDescriptor",
                                       "EXTERNAL",
                                       "REAL",
                                       "ENUMERATED",
                                       "EMBEDDED PDV",
                                       "UTF8String",
                                       "RELATIVE-OID",
                                       "TIME",
                                       "UNIVERSAL 15",
                                       "SEQUENCE",
                                       "SET",
                                       "NumericString",
                                       "PrintableString",
                                       "T61String",
                                       "VideotexString",
                                       "IA5String",
                                       "UTCTime",
                                       "GeneralizedTime",
                                       "GraphicString",
                                       "VisibleString",
                                       "GeneralString",
                                       "UniversalString",
                                       "CHARACTER STRING",
                                       "BMPString"};

constexpr size_t kShownHex = 32;

// The first `shown` of `total` content bytes as hex, and the size when that is not all of them.
std::string ShortHex(const uint8_t* p, size_t avail, size_t total) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  const size_t shown = std::min({avail, total, kShownHex});
  for (size_t i = 0; i < shown; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  if (shown < total) s += "... (" + IntToStr(static_cast<int64_t>(total)) + " bytes)";
  return s;
}
std::string ShortHex(const uint8_t* p, size_t n) { return ShortHex(p, n, n); }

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
  if (cp == '\\')
    s += "\\\\";
  else if (Printable(cp))
    AppendUTF8(s, cp);
  else if (cp < 0x100)
    Escape(s, cp);
  else {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
    s += buf;
  }
}

bool IsLead(uint8_t b) { return b >= 0xC2 && b <= 0xF4; }
size_t SequenceLength(uint8_t lead) { return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Bytes as text, one character per byte (UTF-8 sequences decoded when `utf8`). Unless `last`,
// stops before a sequence that the bytes given cut short (the rest comes with the next piece);
// returns the count of bytes converted.
size_t Text(const uint8_t* p, size_t n, bool utf8, bool last, std::string& s) {
  size_t stop = n;
  // A lead byte is always read as a lead (a bad sequence escapes it and goes on with the next
  // byte), so the first lead among the last three bytes whose sequence runs past the end is
  // where a piece may end without changing the text.
  if (utf8 && !last)
    for (size_t j = n > 3 ? n - 3 : 0; j < n; ++j)
      if (IsLead(p[j]) && j + SequenceLength(p[j]) > n) {
        stop = j;
        break;
      }
  for (size_t i = 0; i < stop;) {
    const uint8_t b = p[i];
    if (utf8 && IsLead(b)) {
      const size_t len = SequenceLength(b);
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
    if (b == '\\')
      s += "\\\\";
    else if (b >= 0x20 && b < 0x7F)
      s += static_cast<char>(b);
    else
      Escape(s, b);
    ++i;
  }
  return stop;
}

// BMPString (UTF-16 big-endian, pairs of surrogates allowed) and UniversalString (UCS-4), over
// whole units; unless `last`, a high surrogate at the end waits for its pair. Returns the count
// of bytes converted.
size_t WideText(const uint8_t* p, size_t n, size_t width, bool last, std::string& s) {
  size_t stop = n - n % width;
  if (width == 2 && !last && stop >= 2 && p[stop - 2] >= 0xD8 && p[stop - 2] < 0xDC) stop -= 2;
  for (size_t i = 0; i < stop; i += width) {
    uint32_t cp = 0;
    for (size_t k = 0; k < width; ++k) cp = (cp << 8) | p[i + k];
    if (width == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 4 <= stop) {
      const uint32_t low = (uint32_t{p[i + 2]} << 8) | p[i + 3];
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendChar(s, cp);
  }
  return stop;
}

// Dotted text of an OID's content (X.690, 8.19), or "" when it is not a valid encoding.
std::string DottedOID(const uint8_t* p, size_t n) {
  std::string s;
  uint64_t arc = 0;
  bool first = true;
  for (size_t i = 0; i < n; ++i) {
    if (arc == 0 && p[i] == 0x80) return "";  // a padded subidentifier
    if (arc >> 56) return "";                 // beyond 64 bits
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

std::string Integer(const uint8_t* p, size_t avail, size_t n) {
  if (n == 0 || n > 8) return ShortHex(p, avail, n);
  int64_t v = static_cast<int8_t>(p[0]);
  for (size_t i = 1; i < n; ++i) v = static_cast<int64_t>(static_cast<uint64_t>(v) << 8 | p[i]);
  return IntToStr(v) + " (0x" + ShortHex(p, n) + ")";
}

// The text of a content of which the first `avail` of `n` bytes are at p (all of them for the
// values that need them: booleans, integers up to 8 bytes, identifiers up to the held limit).
std::string HeldValue(uint32_t cls, uint32_t tag, const uint8_t* p, size_t avail, size_t n) {
  if (cls != 0) return ShortHex(p, avail, n);
  switch (tag) {
    case 1:
      return n == 1 ? (p[0] ? "TRUE" : "FALSE") : ShortHex(p, avail, n);
    case 2:
    case 10:
      return Integer(p, avail, n);
    case 3: {
      if (n == 0) return "";
      std::string s = ShortHex(p + 1, avail - 1, n - 1);
      if (p[0]) s += " (" + IntToStr(p[0]) + " unused bits)";
      return s;
    }
    case 5:
      return n ? ShortHex(p, avail, n) : "";
    case 6: {
      const std::string dotted = avail == n ? DottedOID(p, n) : std::string();
      if (dotted.empty()) return "invalid identifier " + ShortHex(p, avail, n);
      const char* name = OIDLongName(dotted);
      return *name ? dotted + " (" + name + ")" : dotted;
    }
    default:
      return ShortHex(p, avail, n);
  }
}

}  // namespace

std::string DERTagName(uint32_t TagClass, uint32_t TagNumber) {
  const std::string n = IntToStr(static_cast<int64_t>(TagNumber));
  switch (TagClass) {
    case 0:
      return TagNumber < sizeof kUniversalNames / sizeof *kUniversalNames ? kUniversalNames[TagNumber]
                                                                          : "UNIVERSAL " + n;
    case 1:
      return "[APPLICATION " + n + "]";
    case 2:
      return "[" + n + "]";
    default:
      return "[PRIVATE " + n + "]";
  }
}

TDERValueText::TDERValueText(uint32_t TagClass, uint32_t TagNumber, size_t Size)
    : kind_(Kind::Held), class_(TagClass), tag_(TagNumber), size_(Size), keep_(kShownHex) {
  if (TagClass != 0) return;
  switch (TagNumber) {
    case 2:
    case 10:
      keep_ = Size <= 8 ? Size : kShownHex;
      break;
    case 3:
      keep_ = kShownHex + 1;
      break;
    case 6:
      keep_ = Size <= kMaxHeldIdentifier ? Size : kShownHex;
      break;
    case 12:
      kind_ = Kind::UTF8;
      break;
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
    case 27:
      kind_ = Kind::Latin;
      break;
    case 28:
      kind_ = Size % 4 == 0 ? Kind::Wide4 : Kind::Held;
      break;
    case 30:
      kind_ = Size % 2 == 0 ? Kind::Wide2 : Kind::Held;
      break;
    default:
      break;
  }
}

void TDERValueText::Update(const uint8_t* Data, size_t Size, std::string& Out) {
  if (Size == 0) return;
  switch (kind_) {
    case Kind::Held:
      if (held_.size() < keep_) held_.append(reinterpret_cast<const char*>(Data), std::min(Size, keep_ - held_.size()));
      return;
    case Kind::Latin:
      Text(Data, Size, false, true, Out);
      return;
    default:
      break;
  }
  // A character cut between pieces waits in held_ (a few bytes) for the rest.
  const uint8_t* p = Data;
  size_t n = Size;
  if (!held_.empty()) {
    held_.append(reinterpret_cast<const char*>(Data), Size);
    p = reinterpret_cast<const uint8_t*>(held_.data());
    n = held_.size();
  }
  const size_t used =
      kind_ == Kind::UTF8 ? Text(p, n, true, false, Out) : WideText(p, n, kind_ == Kind::Wide2 ? 2 : 4, false, Out);
  std::string rest(reinterpret_cast<const char*>(p) + used, n - used);
  held_ = std::move(rest);
}

void TDERValueText::Finish(std::string& Out) {
  const auto* h = reinterpret_cast<const uint8_t*>(held_.data());
  switch (kind_) {
    case Kind::Held:
      Out += HeldValue(class_, tag_, h, held_.size(), size_);
      break;
    case Kind::Latin:
      break;
    case Kind::UTF8:
      Text(h, held_.size(), true, true, Out);
      break;
    case Kind::Wide2:
    case Kind::Wide4:
      WideText(h, held_.size(), kind_ == Kind::Wide2 ? 2 : 4, true, Out);
      break;
  }
  held_.clear();
}

std::string DERValueText(uint32_t TagClass, uint32_t TagNumber, const uint8_t* Data, size_t Size) {
  TDERValueText text(TagClass, TagNumber, Size);
  std::string out;
  text.Update(Data, Size, out);
  text.Finish(out);
  return out;
}

std::string DERNodeText(const TDERNode& Node) {
  std::string s = DERTagName(static_cast<uint32_t>(Node.TagClass), static_cast<uint32_t>(Node.TagNumber));
  if (Node.GetConstructed()) return s;
  const std::string v = DERValueText(static_cast<uint32_t>(Node.TagClass), static_cast<uint32_t>(Node.TagNumber),
                                     Node.GetData(), static_cast<size_t>(Node.GetDataSize()));
  return v.empty() ? s : s + "  " + v;
}

std::string EscapedText(const std::string& Bytes) {
  std::string s;
  Text(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), true, true, s);
  return s;
}

}  // namespace qz
