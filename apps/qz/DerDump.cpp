#include "qz/DerDump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "der/QZDER.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

// Common identifiers, named as their standards' ASN.1 modules name them.
const struct {
  const char* oid;
  const char* name;
} kOIDNames[] = {
    // PKCS #1 (RFC 8017), PKCS #7 and #9
    {"1.2.840.113549.1.1.1", "rsaEncryption"},
    {"1.2.840.113549.1.1.2", "md2WithRSAEncryption"},
    {"1.2.840.113549.1.1.3", "md4WithRSAEncryption"},
    {"1.2.840.113549.1.1.4", "md5WithRSAEncryption"},
    {"1.2.840.113549.1.1.5", "sha1WithRSAEncryption"},
    {"1.2.840.113549.1.1.7", "id-RSAES-OAEP"},
    {"1.2.840.113549.1.1.8", "id-mgf1"},
    {"1.2.840.113549.1.1.9", "id-pSpecified"},
    {"1.2.840.113549.1.1.10", "id-RSASSA-PSS"},
    {"1.2.840.113549.1.1.11", "sha256WithRSAEncryption"},
    {"1.2.840.113549.1.1.12", "sha384WithRSAEncryption"},
    {"1.2.840.113549.1.1.13", "sha512WithRSAEncryption"},
    {"1.2.840.113549.1.1.14", "sha224WithRSAEncryption"},
    {"1.2.840.113549.1.7.1", "data"},
    {"1.2.840.113549.1.7.2", "signedData"},
    {"1.2.840.113549.1.7.3", "envelopedData"},
    {"1.2.840.113549.1.7.6", "encryptedData"},
    {"1.2.840.113549.1.9.1", "emailAddress"},
    {"1.2.840.113549.1.9.3", "contentType"},
    {"1.2.840.113549.1.9.4", "messageDigest"},
    {"1.2.840.113549.1.9.5", "signingTime"},
    {"1.2.840.113549.1.9.14", "extensionRequest"},
    // Digests and ciphers
    {"1.2.840.113549.2.2", "md2"},
    {"1.2.840.113549.2.4", "md4"},
    {"1.2.840.113549.2.5", "md5"},
    {"1.3.14.3.2.26", "sha1"},
    {"1.3.36.3.2.1", "ripemd160"},
    {"2.16.840.1.101.3.4.2.1", "sha256"},
    {"2.16.840.1.101.3.4.2.2", "sha384"},
    {"2.16.840.1.101.3.4.2.3", "sha512"},
    {"2.16.840.1.101.3.4.2.4", "sha224"},
    {"1.3.14.3.2.7", "desCBC"},
    {"1.2.840.113549.3.2", "rc2CBC"},
    {"1.2.840.113549.3.4", "rc4"},
    {"1.2.840.113549.3.7", "des-ede3-cbc"},
    {"2.16.840.1.101.3.4.1.2", "aes128-CBC"},
    {"2.16.840.1.101.3.4.1.22", "aes192-CBC"},
    {"2.16.840.1.101.3.4.1.42", "aes256-CBC"},
    // DSA, elliptic curves (RFC 3279, RFC 5480, RFC 8410)
    {"1.2.840.10040.4.1", "id-dsa"},
    {"1.2.840.10040.4.3", "id-dsa-with-sha1"},
    {"1.2.840.10045.2.1", "id-ecPublicKey"},
    {"1.2.840.10045.3.1.7", "secp256r1"},
    {"1.3.132.0.34", "secp384r1"},
    {"1.3.132.0.35", "secp521r1"},
    {"1.2.840.10045.4.1", "ecdsa-with-SHA1"},
    {"1.2.840.10045.4.3.2", "ecdsa-with-SHA256"},
    {"1.2.840.10045.4.3.3", "ecdsa-with-SHA384"},
    {"1.2.840.10045.4.3.4", "ecdsa-with-SHA512"},
    {"1.3.101.110", "id-X25519"},
    {"1.3.101.111", "id-X448"},
    {"1.3.101.112", "id-Ed25519"},
    {"1.3.101.113", "id-Ed448"},
    // X.520 attribute types
    {"2.5.4.3", "commonName"},
    {"2.5.4.4", "surname"},
    {"2.5.4.5", "serialNumber"},
    {"2.5.4.6", "countryName"},
    {"2.5.4.7", "localityName"},
    {"2.5.4.8", "stateOrProvinceName"},
    {"2.5.4.9", "streetAddress"},
    {"2.5.4.10", "organizationName"},
    {"2.5.4.11", "organizationalUnitName"},
    {"2.5.4.12", "title"},
    {"2.5.4.15", "businessCategory"},
    {"2.5.4.17", "postalCode"},
    {"2.5.4.42", "givenName"},
    {"2.5.4.43", "initials"},
    {"2.5.4.46", "dnQualifier"},
    {"2.5.4.97", "organizationIdentifier"},
    {"0.9.2342.19200300.100.1.1", "userId"},
    {"0.9.2342.19200300.100.1.25", "domainComponent"},
    {"1.3.6.1.4.1.311.60.2.1.3", "jurisdictionCountryName"},
    // X.509 extensions (RFC 5280)
    {"2.5.29.14", "subjectKeyIdentifier"},
    {"2.5.29.15", "keyUsage"},
    {"2.5.29.16", "privateKeyUsagePeriod"},
    {"2.5.29.17", "subjectAltName"},
    {"2.5.29.18", "issuerAltName"},
    {"2.5.29.19", "basicConstraints"},
    {"2.5.29.20", "cRLNumber"},
    {"2.5.29.21", "reasonCode"},
    {"2.5.29.30", "nameConstraints"},
    {"2.5.29.31", "cRLDistributionPoints"},
    {"2.5.29.32", "certificatePolicies"},
    {"2.5.29.32.0", "anyPolicy"},
    {"2.5.29.33", "policyMappings"},
    {"2.5.29.35", "authorityKeyIdentifier"},
    {"2.5.29.36", "policyConstraints"},
    {"2.5.29.37", "extKeyUsage"},
    {"2.5.29.54", "inhibitAnyPolicy"},
    {"1.3.6.1.5.5.7.1.1", "authorityInfoAccess"},
    {"1.3.6.1.5.5.7.1.11", "subjectInfoAccess"},
    {"1.3.6.1.5.5.7.2.1", "id-qt-cps"},
    {"1.3.6.1.5.5.7.2.2", "id-qt-unotice"},
    {"1.3.6.1.5.5.7.3.1", "serverAuth"},
    {"1.3.6.1.5.5.7.3.2", "clientAuth"},
    {"1.3.6.1.5.5.7.3.3", "codeSigning"},
    {"1.3.6.1.5.5.7.3.4", "emailProtection"},
    {"1.3.6.1.5.5.7.3.8", "timeStamping"},
    {"1.3.6.1.5.5.7.3.9", "OCSPSigning"},
    {"1.3.6.1.5.5.7.48.1", "id-ad-ocsp"},
    {"1.3.6.1.5.5.7.48.2", "id-ad-caIssuers"},
    {"1.3.6.1.4.1.11129.2.4.2", "signedCertificateTimestampList"},
    {"2.23.140.1.1", "ev-guidelines"},
    {"2.23.140.1.2.1", "domain-validated"},
    {"2.23.140.1.2.2", "organization-validated"},
    {"2.23.140.1.2.3", "individual-validated"},
    {"2.16.840.1.113730.1.1", "netscape-cert-type"},
    {"2.16.840.1.113730.1.13", "netscape-comment"},
};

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
      const char* name = OIDName(dotted);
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

const char* OIDName(const std::string& dotted) {
  for (const auto& e : kOIDNames)
    if (dotted == e.oid) return e.name;
  return "";
}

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
