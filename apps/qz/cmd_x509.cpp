// qz x509 show|verify|selfsign|sign: X.509 certificates through the certificate component.
// Keys are read as qz rsa reads them (asymmetric/QZRSAKeyFormats.h).
#include <arpa/inet.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Cli.h"
#include "KeyInput.h"
#include "ToolMessages.h"
#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZPEM.h"
#include "coding/QZUtils.h"
#include "coding/QZUtilsText.h"
#include "core/QZOIDNames.h"
#include "digest/QZDigestSHA1.h"
#include "framework/Random.h"
#include "framework/SecureMem.h"
#include "framework/Streams.h"
#include "framework/SysUtils.h"
#include "qz/DerDump.h"
#include "x509/QZX509.h"

namespace qz::cli {
namespace {

int RunX509(const Args& args);

// verify's answer when the certificate uses a key or signature algorithm qz has no code for:
// neither valid nor invalid, so that a script can tell it from a bad certificate.
constexpr int kExitCannotCheck = 3;

const Command kX509Command{
    "x509", "show, verify and make X.509 certificates",
    // clang-format off
    "usage: qz x509 show [--in FILE] [--out FILE] [FILE]\n"
    "       qz x509 verify [--ca CA] [--at TIME] [--in FILE] [--out FILE] [FILE]\n"
    "       qz x509 selfsign --key KEY --subject OID=VALUE... [VALIDITY] [--serial HEX]\n"
    "                        [--digest md2|md4|md5|sha1|sha224|sha256|sha384|sha512]\n"
    "                        [--is-ca [--path-len N]] [--key-usage LIST] [--ext-key-usage LIST]\n"
    "                        [--san LIST...] [--ext OID=HEXVALUECC...] [--out FILE] [--der]\n"
    "                        [--passin SRC] [--max-iter N]\n"
    "       qz x509 sign --ca CA --ca-key KEY --pubkey KEY --subject OID=VALUE... [the same options]\n"
    "\n"
    "show      the fields of the certificate, one line per field as 'Name: value' with the\n"
    "          values as the certificate component holds them (bytes that are not printable\n"
    "          as \\xNN, a backslash as \\\\); identifiers are followed by their names, times by\n"
    "          their ISO 8601 form, the version by its stored value; Issuer, Subject and\n"
    "          Extensions give one line per entry\n"
    "verify    checks a certificate issued by CA (without --ca: a self-signed one): its issuer\n"
    "          name is CA's subject (letter case and spaces aside, RFC 5280 7.1), it and CA\n"
    "          are valid at TIME (default now), and its signature matches CA's key. It does\n"
    "          not check CA's extensions. Prints \"OK\" and exits 0, or names the first check\n"
    "          that fails and exits 1; exits 3 (\"cannot check\") when the signature or CA's key\n"
    "          uses an algorithm qz does not implement (qz checks RSA PKCS #1 v1.5 signatures\n"
    "          only: not ECDSA, DSA, Ed25519 or RSA-PSS)\n"
    "selfsign  a certificate for KEY signed by KEY; its issuer is its subject\n"
    "sign      a certificate for the public key in --pubkey issued under CA (its issuer is CA's\n"
    "          subject) and signed with --ca-key, which must be CA's key\n"
    "\n"
    "Every certificate made carries a subjectKeyIdentifier and an authorityKeyIdentifier\n"
    "(RFC 5280, 4.2.1.1 and 4.2.1.2), unless --ext gives them.\n"
    "--subject OID=VALUE  one attribute of the subject name, repeated in order; the short names\n"
    "                     (CN, O, OU, C, L, ST, emailAddress, ...) may stand for identifiers\n"
    "VALIDITY             --days N from now (default 30), or --not-before T --not-after T with\n"
    "                     T a UTCTime text YYMMDDHHMMSSZ or a GeneralizedTime text\n"
    "                     YYYYMMDDHHMMSSZ; times from 2050 on are written as GeneralizedTime\n"
    "--serial HEX         the serial number, a positive hex number of at most 20 octets\n"
    "                     (default 8 random bytes)\n"
    "--digest NAME        default sha256 (sha256WithRSAEncryption)\n"
    "--is-ca              a CA certificate: basicConstraints CA:TRUE and keyUsage keyCertSign,\n"
    "                     cRLSign, both critical\n"
    "--path-len N         with --is-ca: at most N CA certificates may follow this one in a\n"
    "                     chain (basicConstraints pathLenConstraint, 0 to 255)\n"
    "--key-usage LIST     keyUsage (critical), names separated by commas: digitalSignature,\n"
    "                     nonRepudiation, keyEncipherment, dataEncipherment, keyAgreement,\n"
    "                     keyCertSign and cRLSign (with --is-ca only), encipherOnly, decipherOnly\n"
    "--ext-key-usage LIST extKeyUsage: serverAuth, clientAuth, codeSigning, emailProtection,\n"
    "                     timeStamping, OCSPSigning or dotted identifiers, separated by commas\n"
    "--san LIST           subjectAltName entries separated by commas, repeated as needed:\n"
    "                     DNS:NAME, IP:ADDRESS (IPv4 or IPv6), email:ADDRESS, URI:URI\n"
    "--ext OID=HEXVALUECC an extension: the hex of its value, then its critical flag octet\n"
    "                     (00 or FF)\n"
    "--at TIME            the time verify checks the validity at: YYMMDDHHMMSSZ,\n"
    "                     YYYYMMDDHHMMSSZ or YYYY-MM-DDTHH:MM:SSZ\n"
    "--out FILE           default standard output; PEM unless --der\n"
    "\n"
    "Certificates are read as PEM (the first block labelled CERTIFICATE, X509 CERTIFICATE or\n"
    "TRUSTED CERTIFICATE) or binary DER; KEY as qz rsa reads it: the keys (--key, --ca-key, and\n"
    "--pubkey when it is a private key) may be encrypted, and are decrypted under --passin SRC\n"
    "(pass:TEXT, file:PATH, env:VAR, stdin; taken once for all of them; asked for on a terminal\n"
    "when absent), an iteration count above 2000000 refused unless --max-iter N allows it.\n"
    "Standard input is read when FILE is '-' or not given.\n",
    // clang-format on
    RunX509};

using msg::Refuse;

// A certificate qz has no code to check: verify's third answer.
class CannotCheck : public Exception {
 public:
  using Exception::Exception;
};

// The signature algorithms a certificate can be signed with: one row each. The DigestInfo names
// the digest by its standard identifier (RFC 8017, appendix A.2.4), which every verifier takes.
struct CertDigest {
  const char* name;
  const char* digestOID;
  const char* signatureOID;
};
constexpr CertDigest WithRSA(const char* name) {
  return {name, OIDOf(name), SignatureOIDFor(OIDOf("rsaEncryption"), OIDOf(name))};
}
constexpr CertDigest kCertDigests[] = {
    WithRSA("md2"),    WithRSA("md4"),    WithRSA("md5"),    WithRSA("sha1"),
    WithRSA("sha224"), WithRSA("sha256"), WithRSA("sha384"), WithRSA("sha512"),
};
constexpr const char* kRSAEncryption = OIDOf("rsaEncryption");

const CertDigest& DigestByName(const std::string& name) {
  for (const CertDigest& d : kCertDigests)
    if (name == d.name) return d;
  std::string names;
  for (const CertDigest& d : kCertDigests) names += std::string(names.empty() ? "" : ", ") + d.name;
  Refuse(msg::UnknownDigest(name) + " (" + names + ")");
  return kCertDigests[0];
}

// An RSA PKCS #1 v1.5 signature over a digest the tool signs with (under any of the
// algorithm's identifiers, the OIW one for SHA-1 included).
bool CanCheckSignature(const std::string& oid) {
  const TOIDInfo* row = FindOIDInfo(oid);
  if (!row || row->Kind != TOIDKind::Signature || std::string_view(row->Key) != kRSAEncryption) return false;
  for (const CertDigest& d : kCertDigests)
    if (std::string_view(row->Digest) == d.digestOID) return true;
  return false;
}

// "2.5.4.3 (commonName)", or the dotted text alone when the identifier has no common name.
std::string Named(const std::string& oid) {
  const char* name = OIDLongName(oid);
  return *name ? oid + " (" + name + ")" : oid;
}

bool IsDottedOID(const std::string& s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (char c : s)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  try {
    return !OIDStrToHexStr(s).empty();
  } catch (const EConvertError&) {
    return false;  // an arc above 2^31 - 1
  }
}

bool IsHex(const std::string& s) { return s.size() % 2 == 0 && IsHexStr(s); }

std::string SubjectLine(const std::string& arg) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos) Refuse("--subject '" + arg + "' is not OID=VALUE");
  std::string type = arg.substr(0, eq);
  // Attribute types by the short names people write (RFC 4519; PKCS #9 for emailAddress).
  if (const TOIDInfo* known = FindOIDInfoByName(type); known && known->Kind == TOIDKind::Attribute) type = known->OID;
  if (!IsDottedOID(type)) Refuse("--subject '" + arg + "': '" + arg.substr(0, eq) + "' is no identifier or known name");
  return type + "=" + arg.substr(eq + 1);
}

// A name as people read it: "CN=Root, O=QZ", short names where there are some.
std::string NameText(const TStrings& lines) {
  std::string out;
  for (const std::string& line : lines.Lines()) {
    const size_t eq = line.find('=');
    std::string type = line.substr(0, eq);
    if (const TOIDInfo* known = FindOIDInfo(type); known && known->Kind == TOIDKind::Attribute) type = known->ShortName;
    out += (out.empty() ? "" : ", ") + type + (eq == std::string::npos ? "" : "=" + line.substr(eq + 1));
  }
  return out.empty() ? "an empty name" : EscapedText(out);
}

std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  for (size_t at = 0;;) {
    const size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    items.push_back(item);
    if (comma == std::string::npos) return items;
    at = comma + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Times

// A validity time (RFC 5280, 4.1.2.5): always UTC, to the second.
struct CertTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool Digits(const std::string& s, size_t at, size_t n, int32_t& value) {
  if (at + n > s.size()) return false;
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// A second of the calendar: February 29 only in leap years, no April 31, no hour 24.
bool IsRealTime(const CertTime& t) {
  if (t.month < 1 || t.month > 12) return false;
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int32_t days = kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
  return t.day >= 1 && t.day <= days && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
}

// UTCTime "YYMMDDHHMMSSZ", its two-digit year standing for 1950 to 2049 (RFC 5280, 4.1.2.5.1);
// GeneralizedTime "YYYYMMDDHHMMSSZ"; with `iso`, also "YYYY-MM-DDTHH:MM:SSZ".
bool ParseTime(const std::string& s, CertTime& t, bool iso = false) {
  if (s.empty() || (s.back() != 'Z' && s.back() != 'z')) return false;
  size_t at = 0;
  bool ok = false;
  if (s.size() == 13) {
    ok = Digits(s, 0, 2, t.year);
    t.year += t.year < 50 ? 2000 : 1900;
    at = 2;
  } else if (s.size() == 15) {
    ok = Digits(s, 0, 4, t.year);
    at = 4;
  } else if (iso && s.size() == 20) {
    ok = s[4] == '-' && s[7] == '-' && (s[10] == 'T' || s[10] == 't' || s[10] == ' ') && s[13] == ':' && s[16] == ':' &&
         Digits(s, 0, 4, t.year) && Digits(s, 5, 2, t.month) && Digits(s, 8, 2, t.day) && Digits(s, 11, 2, t.hour) &&
         Digits(s, 14, 2, t.minute) && Digits(s, 17, 2, t.second);
    return ok && IsRealTime(t);
  }
  ok = ok && Digits(s, at, 2, t.month) && Digits(s, at + 2, 2, t.day) && Digits(s, at + 4, 2, t.hour) &&
       Digits(s, at + 6, 2, t.minute) && Digits(s, at + 8, 2, t.second);
  return ok && IsRealTime(t);
}

// Seconds since 1970 (proleptic Gregorian calendar), for comparing.
int64_t SecondsOf(const CertTime& t) {
  const int64_t y = t.month <= 2 ? t.year - 1 : t.year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
  const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

CertTime TimeOf(std::time_t seconds) {
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// The text a certificate stores: UTCTime for 1950 to 2049, GeneralizedTime for every other
// year (RFC 5280, 4.1.2.5); the certificate component writes a 15-character text as
// GeneralizedTime.
std::string CertText(const CertTime& t) {
  const bool utc = t.year >= 1950 && t.year <= 2049;
  return YMDHNSToStr(utc ? t.year % 100 : t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string IsoText(const CertTime& t) {
  return Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2dZ", {t.year, t.month, t.day, t.hour, t.minute, t.second});
}

// ---------------------------------------------------------------------------------------------
// Extensions (RFC 5280, 4.2.1)

constexpr const char* kSubjectKeyIdentifier = "2.5.29.14";
constexpr const char* kKeyUsage = "2.5.29.15";
constexpr const char* kSubjectAltName = "2.5.29.17";
constexpr const char* kBasicConstraints = "2.5.29.19";
constexpr const char* kAuthorityKeyIdentifier = "2.5.29.35";
constexpr const char* kExtKeyUsage = "2.5.29.37";

// The certificate component's line for an extension: the value's hex, then the flag octet.
std::string ExtensionText(const std::string& oid, const TDERNode& value, bool critical) {
  return oid + "=" + value.GetDERCode() + (critical ? "FF" : "00");
}

std::string ExtensionLine(const std::string& arg) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos) Refuse("--ext '" + arg + "' is not OID=HEXVALUECC");
  const std::string id = arg.substr(0, eq), value = UpperCase(arg.substr(eq + 1));
  if (!IsDottedOID(id)) Refuse("--ext '" + arg + "': '" + id + "' is no identifier");
  if (value.size() < 2 || !IsHex(value)) Refuse("--ext '" + arg + "': the value must be hex ending in the flag octet");
  const std::string flag = value.substr(value.size() - 2);
  // DER writes TRUE as FF (X.690, 11.1); any other octet makes a certificate strict readers refuse.
  if (flag != "00" && flag != "FF")
    Refuse("--ext '" + arg + "': the critical flag octet must be 00 or FF, not " + flag);
  return id + "=" + value;
}

// keyUsage's bits (RFC 5280, 4.2.1.3), in order; "contentCommitment" is the newer name of bit 1.
constexpr const char* kKeyUsageBits[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                         "dataEncipherment", "keyAgreement",   "keyCertSign",
                                         "cRLSign",          "encipherOnly",   "decipherOnly"};
constexpr int kKeyCertSign = 5;

std::string KeyUsageLine(const std::string& list, bool ca) {
  bool bits[9] = {};
  for (const std::string& name : SplitList(list)) {
    int bit = -1;
    for (int i = 0; i < 9; ++i)
      if (name == kKeyUsageBits[i] || (i == 1 && name == "contentCommitment")) bit = i;
    if (bit < 0) Refuse("--key-usage: unknown usage '" + name + "'");
    bits[bit] = true;
  }
  if (ca && !bits[kKeyCertSign]) Refuse("--key-usage of a CA (--is-ca) must hold keyCertSign");
  // Signing certificates is what a CA does (RFC 5280, 4.2.1.9); verifiers refuse it elsewhere.
  if (!ca && (bits[kKeyCertSign] || bits[6])) Refuse("--key-usage: keyCertSign and cRLSign are for a CA (--is-ca)");
  // A named bit list drops its trailing zero bits (X.690, 11.2.2).
  int last = 8;
  while (last >= 0 && !bits[last]) --last;
  std::string octets(static_cast<size_t>(last / 8 + 1), '\0');
  for (int i = 0; i <= last; ++i)
    if (bits[i])
      octets[static_cast<size_t>(i / 8)] = static_cast<char>(octets[static_cast<size_t>(i / 8)] | (0x80 >> (i % 8)));
  octets.insert(0, 1, static_cast<char>(7 - last % 8));
  TDERNode value;
  value.TagNumber = 3;
  value.SetData(octets.data(), static_cast<int32_t>(octets.size()));
  return ExtensionText(kKeyUsage, value, true);
}

std::string ExtKeyUsageLine(const std::string& list) {
  // The key purposes (RFC 5280, 4.2.1.12) are the arc id-kp.
  constexpr std::string_view kKeyPurposeArc = "1.3.6.1.5.5.7.3.";
  TDERNode value;
  value.TagNumber = 16;
  for (const std::string& name : SplitList(list)) {
    std::string oid = name;
    if (const TOIDInfo* known = FindOIDInfoByName(name);
        known && std::string_view(known->OID).starts_with(kKeyPurposeArc))
      oid = known->OID;
    if (!IsDottedOID(oid)) Refuse("--ext-key-usage: unknown purpose '" + name + "'");
    value.AddChild()->SetOIDVal(oid);
  }
  return ExtensionText(kExtKeyUsage, value, false);
}

// GeneralNames (RFC 5280, 4.2.1.6): dNSName [2], rfc822Name [1] and URI [6] as IA5String text,
// iPAddress [7] as the address's 4 or 16 octets.
std::string SubjectAltNameLine(const std::vector<std::string>& lists) {
  TDERNode value;
  value.TagNumber = 16;
  for (const std::string& list : lists) {
    for (const std::string& entry : SplitList(list)) {
      const size_t colon = entry.find(':');
      const std::string kind = entry.substr(0, colon);
      const std::string text = colon == std::string::npos ? std::string() : entry.substr(colon + 1);
      int32_t tag = kind == "DNS" ? 2 : kind == "email" ? 1 : kind == "URI" ? 6 : kind == "IP" ? 7 : -1;
      if (tag < 0 || text.empty())
        Refuse("--san '" + entry + "' is not DNS:NAME, IP:ADDRESS, email:ADDRESS or URI:URI");
      std::string octets = text;
      if (tag == 7) {
        unsigned char address[16];
        if (inet_pton(AF_INET, text.c_str(), address) == 1)
          octets.assign(reinterpret_cast<char*>(address), 4);
        else if (inet_pton(AF_INET6, text.c_str(), address) == 1)
          octets.assign(reinterpret_cast<char*>(address), 16);
        else
          Refuse("--san '" + entry + "': '" + text + "' is not an IPv4 or IPv6 address");
      } else {
        for (char c : text)
          if (c <= ' ' || c > '~') Refuse("--san '" + entry + "': only printable ASCII without spaces (IA5String)");
      }
      TDERNode* name = value.AddChild();
      name->TagClass = 2;
      name->TagNumber = tag;
      name->SetData(octets.data(), static_cast<int32_t>(octets.size()));
    }
  }
  return ExtensionText(kSubjectAltName, value, false);
}

// A key identifier (RFC 5280, 4.2.1.2, method 1): the SHA-1 of the subjectPublicKey bits.
std::string KeyIdentifier(const std::string& publicKeyBitValue) {
  const std::string bits = HexStrToStr(publicKeyBitValue);
  const auto digest = ExtractDigestSHA1(bits.data(), static_cast<uint32_t>(bits.size()));
  return BytesToHexStr(digest.data(), static_cast<int32_t>(digest.size()));
}

// The key identifier of a subjectKeyIdentifier extension's value as the certificate component
// holds it (the OCTET STRING's DER, then the flag octet), or "".
std::string StatedKeyIdentifier(const std::string& value) {
  if (value.size() < 2) return "";
  try {
    TDERNode id;
    id.SetDERCode(value.substr(0, value.size() - 2));
    return id.TagClass == 0 && id.TagNumber == 4 ? id.GetOctVal() : "";
  } catch (const Exception&) {
    return "";
  }
}

std::string SubjectKeyIdentifierLine(const std::string& keyId) {
  TDERNode value;
  value.SetOctVal(keyId);
  return ExtensionText(kSubjectKeyIdentifier, value, false);
}

std::string AuthorityKeyIdentifierLine(const std::string& keyId) {
  TDERNode value;
  value.TagNumber = 16;
  TDERNode* id = value.AddChild();  // keyIdentifier [0] IMPLICIT OCTET STRING
  id->TagClass = 2;
  id->TagNumber = 0;
  id->SetOctVal(keyId);
  return ExtensionText(kAuthorityKeyIdentifier, value, false);
}

// The extensions of a new certificate, from the options and the two keys: the subject's
// public key bit value and the issuer's key identifier ("" for a self-signed certificate, whose
// issuer's identifier is its own).
void AddExtensions(const Options& opt, TStrings& extensions, const std::string& subjectKeyBits,
                   const std::string& issuerKeyId) {
  struct Made {
    std::string line;
    const char* option;
  };
  std::vector<Made> made;
  const bool ca = opt.Has("--is-ca");
  if (ca) {
    TDERNode constraints;
    constraints.TagNumber = 16;
    constraints.AddChild()->SetBoolVal(0xFF);
    if (opt.Has("--path-len")) {
      const std::string& n = opt.Value("--path-len");
      if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || StrToInt(n) > 255)
        Refuse("--path-len must be a number from 0 to 255, not '" + n + "'");
      constraints.AddChild()->SetSmallVal(StrToInt(n));
    }
    made.push_back({ExtensionText(kBasicConstraints, constraints, true), "--is-ca"});
  } else if (opt.Has("--path-len"))
    Refuse("--path-len is for a CA certificate (--is-ca)");
  if (opt.Has("--key-usage"))
    made.push_back({KeyUsageLine(opt.Value("--key-usage"), ca), "--key-usage"});
  else if (ca)
    made.push_back({KeyUsageLine("keyCertSign,cRLSign", true), "--is-ca"});
  if (opt.Has("--ext-key-usage")) made.push_back({ExtKeyUsageLine(opt.Value("--ext-key-usage")), "--ext-key-usage"});
  if (opt.Has("--san")) made.push_back({SubjectAltNameLine(opt.Values("--san")), "--san"});

  std::vector<std::string> given;
  for (const std::string& e : opt.Values("--ext")) given.push_back(ExtensionLine(e));
  auto idOf = [](const std::string& line) { return line.substr(0, line.find('=')); };
  auto givenHas = [&](const std::string& id, size_t before) {
    for (size_t i = 0; i < before; ++i)
      if (idOf(given[i]) == id) return true;
    return false;
  };
  // An extension appears at most once in a certificate (RFC 5280, 4.2).
  for (size_t i = 0; i < given.size(); ++i)
    if (givenHas(idOf(given[i]), i)) Refuse("--ext " + Named(idOf(given[i])) + " is given twice");
  for (const Made& m : made)
    if (givenHas(idOf(m.line), given.size())) Refuse("--ext " + Named(idOf(m.line)) + " is also made by " + m.option);

  std::string keyId = KeyIdentifier(subjectKeyBits);
  for (const std::string& line : given)
    if (idOf(line) == kSubjectKeyIdentifier) keyId = StatedKeyIdentifier(line.substr(line.find('=') + 1));
  for (const Made& m : made) extensions.Add(m.line);
  if (!givenHas(kSubjectKeyIdentifier, given.size())) extensions.Add(SubjectKeyIdentifierLine(keyId));
  if (!givenHas(kAuthorityKeyIdentifier, given.size()) && !(issuerKeyId.empty() && keyId.empty()))
    extensions.Add(AuthorityKeyIdentifierLine(issuerKeyId.empty() ? keyId : issuerKeyId));
  for (const std::string& line : given) extensions.Add(line);
}

// ---------------------------------------------------------------------------------------------
// Making certificates

// The serial number as a positive INTEGER in its minimal form (X.690, 8.3.2): no leading zero
// octets beyond the one that keeps the top bit clear.
std::string SerialNumber(const std::string& given) {
  std::string hex = UpperCase(given);
  if (hex.size() > 2 && (hex.compare(0, 2, "0X") == 0)) hex.erase(0, 2);
  if (hex.empty() || !IsHexStr(hex + (hex.size() % 2 ? "0" : "")))
    Refuse("--serial '" + given + "' is not a hex number");
  const size_t first = hex.find_first_not_of('0');
  if (first == std::string::npos) Refuse("--serial must be positive, not zero");
  hex.erase(0, first);
  if (hex.size() % 2) hex.insert(0, 1, '0');
  if (hex[0] >= '8') hex.insert(0, "00");
  // RFC 5280, 4.1.2.2: conforming readers need not take more.
  if (hex.size() > 40) Refuse("--serial '" + given + "' is longer than 20 octets");
  return hex;
}

// The fields every new certificate takes from the options: subject, validity, serial. `cert`
// gets them, `subject` the name's lines.
void FillFromOptions(const Options& opt, TQZ_X509Certificate& cert, TStrings& subject) {
  const std::vector<std::string> subjects = opt.Values("--subject");
  if (subjects.empty()) Refuse(msg::Missing("--subject"));
  for (const std::string& s : subjects) subject.Add(SubjectLine(s));

  CertTime start, end;
  if (opt.Has("--not-before") || opt.Has("--not-after")) {
    if (opt.Has("--days")) Refuse("--days excludes --not-before and --not-after");
    if (!opt.Has("--not-before") || !opt.Has("--not-after")) Refuse("give both --not-before and --not-after");
    const std::string& before = opt.Value("--not-before");
    const std::string& after = opt.Value("--not-after");
    if (!ParseTime(before, start))
      Refuse("--not-before '" + before + "' is not a time YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ");
    if (!ParseTime(after, end)) Refuse("--not-after '" + after + "' is not a time YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ");
    if (SecondsOf(start) > SecondsOf(end))
      Refuse("--not-before " + IsoText(start) + " is after --not-after " + IsoText(end));
  } else {
    const std::string days = opt.Value("--days", "30");
    int32_t n = 0;
    if (days.empty() || days.size() > 5 || days.find_first_not_of("0123456789") != std::string::npos ||
        (n = StrToInt(days)) < 1)
      Refuse("--days '" + days + "' is not a number of days from 1 to 99999");
    const std::time_t now = std::time(nullptr);
    start = TimeOf(now);
    end = TimeOf(now + static_cast<std::time_t>(n) * 86400);
  }
  cert.SetNotValidBefore(CertText(start));
  cert.SetNotValidAfter(CertText(end));

  if (opt.Has("--serial")) {
    cert.SetSerialNumber(SerialNumber(opt.Value("--serial")));
  } else {
    // Eight octets, the first neither zero nor with its top bit set: a positive INTEGER in its
    // minimal form (X.690, 8.3.2).
    uint8_t bytes[8];
    RandomBytes(bytes, sizeof bytes);
    bytes[0] = static_cast<uint8_t>(1 + RandomBelow(127));
    cert.SetSerialNumber(BytesToHexStr(bytes, sizeof bytes));
  }
}

// An RSA component for the key. Its public bit value is the strict DER RSAPublicKey, which is
// what a certificate must carry for other readers; signing names the digest in the DigestInfo
// by its standard identifier.
void SetUpRSA(TQZ_RSACryptography& rsa, const TRSAKeyParts& key, const CertDigest* digest) {
  AssignRSAKeyParts(rsa, key);
  const auto der = RSAPublicKeyToDER(key);
  rsa.SetPublicKeyBitValue(BytesToHexStr(der.data(), static_cast<int32_t>(der.size())));
  if (digest) {
    rsa.GetSigningDigestMap().Insert(0, std::string(digest->digestOID) + "=" + digest->signatureOID);
    rsa.SetSignatureAlgorithm(digest->signatureOID);
  }
}

// ---------------------------------------------------------------------------------------------
// Reading certificates

// The first DER element of `der`: a TRUSTED CERTIFICATE is the certificate followed by the
// trust settings of the tool that wrote it. Anything that is not a definite header is left
// whole, for the parser to name.
std::string FirstElement(const std::string& der) {
  if (der.size() < 2) return der;
  const auto* p = reinterpret_cast<const uint8_t*>(der.data());
  size_t length = p[1], header = 2;
  if (p[1] & 0x80) {
    const size_t octets = p[1] & 0x7F;
    if (octets == 0 || octets > 4 || der.size() < 2 + octets) return der;
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = (length << 8) | p[2 + i];
    header += octets;
  }
  return header + length < der.size() ? der.substr(0, header + length) : der;
}

// Text that is no DER: printable characters and line ends only. A certificate's encoding holds
// identifier and length octets far outside that range.
bool LooksLikeText(const std::string& data) {
  for (char ch : data) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
    if (c >= 0x7F) return false;
  }
  return true;
}

std::string InputName(const std::string& file) { return msg::QuotedInputName(file); }

// A certificate read from PEM (the first certificate block) or binary DER. `toShow` takes one
// whose two signature algorithms differ: every field is read, and showing them shows the fault.
void LoadCertificate(TQZ_X509Certificate& cert, const std::string& file, bool toShow = false) {
  const std::string name = msg::InputName(file);
  const std::string data = ReadInput(file);
  if (data.empty()) throw EReadError("no certificate in " + name);
  // The labels of RFC 7468, 5.1, and the two older tools write; other blocks (a key ahead of
  // the certificate, parameters) are passed over undecoded.
  TPEMBlock block;
  std::string der;
  if (FindPEMBlock(data, name, {"CERTIFICATE", "X509 CERTIFICATE", "TRUSTED CERTIFICATE"}, block)) {
    if (block.bytes.empty()) throw EReadError("the " + block.label + " block of " + name + " is empty");
    der = SameText(block.label, "TRUSTED CERTIFICATE") ? FirstElement(block.bytes) : block.bytes;
  } else if (static_cast<unsigned char>(data[0]) != 0x30 || LooksLikeText(data)) {
    if (data.find("-----BEGIN ") != std::string::npos)
      throw EReadError(name +
                       ": not a certificate: no PEM block labelled CERTIFICATE, X509 CERTIFICATE or TRUSTED "
                       "CERTIFICATE, and not DER");
    throw EReadError(name + ": not a certificate: no PEM block and not DER");
  } else {
    der = data;
  }
  try {
    cert.SetDERCode(BytesToHexStr(der.data(), static_cast<int32_t>(der.size())));
  } catch (const EListError&) {
    // The parser takes elements by position; one missing is the list's index error.
    throw EReadError(name + ": not a certificate: the DER holds fewer elements than a certificate has (RFC 5280, 4.1)");
  } catch (const ErrorCipher&) {
    // The one component error of parsing: every field is read, the two algorithms differ.
    if (toShow) return;
    throw EReadError(name + ": not a valid certificate: the signature algorithm " +
                     Named(cert.GetSignatureAlgorithm()) + " differs from the one signed, " +
                     Named(cert.GetSignature()));
  } catch (const Exception& e) {
    throw EReadError(name + ": " + e.what());  // the parser's message gives an offset, not the file
  }
}

void WriteCertificate(TQZ_X509Certificate& cert, const Options& opt) {
  TMemoryStream encoded;
  if (opt.Has("--der"))
    cert.SaveToDERStream(encoded);
  else
    cert.SaveToPEMStream(encoded);
  Output out(opt.Value("--out"));
  out.Write(encoded.Memory(), static_cast<size_t>(encoded.Size()));
  out.Commit();
}

// ---------------------------------------------------------------------------------------------
// show and verify

std::string ShowFields(const TQZ_X509Certificate& c) {
  std::string out;
  auto line = [&](const char* name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
    out += '\n';
  };
  // Names come from outside: no line ends or terminal controls.
  auto lines = [&](const char* name, const TStrings& list) {
    for (const std::string& l : list.Lines()) {
      const size_t eq = l.find('=');
      line(name, Named(l.substr(0, eq)) + (eq == std::string::npos ? "" : EscapedText(l.substr(eq))));
    }
  };
  auto time = [&](const char* name, const std::string& text) {
    CertTime t;
    line(name, EscapedText(text) + (ParseTime(text, t) ? " (" + IsoText(t) + ")" : ""));
  };
  // People number the versions from 1; the certificate stores that number less one, and a
  // certificate without the element is version 1 (RFC 5280, 4.1.2.1).
  const int32_t version = c.GetVersion();
  if (version == 0) {
    line("Version", "1 (0x0, absent)");
  } else {
    const auto stored = static_cast<int32_t>(static_cast<uint32_t>(version) - 1u);
    line("Version", std::to_string(version) + " (" +
                        (stored >= 0 ? "0x" + IntToHex(static_cast<uint64_t>(stored), 1) : std::to_string(stored)) +
                        ")");
  }
  line("SerialNumber", c.GetSerialNumber());
  line("Signature", Named(c.GetSignature()));
  lines("Issuer", c.GetIssuer());
  time("NotValidBefore", c.GetNotValidBefore());
  time("NotValidAfter", c.GetNotValidAfter());
  lines("Subject", c.GetSubject());
  line("PublicKeyAlgorithm", Named(c.GetPublicKeyAlgorithm()));
  line("PublicKeyBitValue", c.GetPublicKeyBitValue());
  lines("Extensions", c.GetExtensions());
  line("SignatureAlgorithm", Named(c.GetSignatureAlgorithm()));
  line("SignatureValue", c.GetSignatureValue());
  return out;
}

// The one input of show and verify: --in or the operand, standard input without either.
std::string InputFile(const Options& opt) {
  if (opt.Operands().size() > 1) Refuse("more than one FILE given");
  if (opt.Has("--in") && !opt.Operands().empty()) Refuse("give the certificate as --in or as FILE, not both");
  return opt.Has("--in") ? opt.Value("--in") : opt.Operands().empty() ? std::string() : opt.Operands()[0];
}

int Show(const Args& args) {
  const Options opt(args, {"--in=", "--out="});
  TQZ_X509Certificate cert(nullptr);
  LoadCertificate(cert, InputFile(opt), true);
  Output out(opt.Value("--out"));
  out.Write(ShowFields(cert));
  out.Commit();
  return kExitOk;
}

// Names compared as RFC 5280, 7.1 asks (the string preparation of RFC 4518, 2): the same
// attribute types in the same order, values equal once letter case is folded and spaces are
// made insignificant, whatever string type each was encoded in. Only ASCII is folded; other
// octets must be equal.
bool SameName(const TStrings& a, const TStrings& b) {
  auto prepared = [](const std::string& line) {
    const size_t eq = line.find('=');
    const size_t value = eq == std::string::npos ? line.size() : eq + 1;
    std::string out = line.substr(0, value);
    bool space = false;  // a run of spaces inside the value: one space, none at either end
    for (size_t i = value; i < line.size(); ++i) {
      const char c = line[i];
      if (c == ' ' || c == '\t') {
        space = out.size() > value;
        continue;
      }
      if (space) out += ' ';
      space = false;
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
  };
  const std::vector<std::string>& x = a.Lines();
  const std::vector<std::string>& y = b.Lines();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (prepared(x[i]) != prepared(y[i])) return false;
  return true;
}

// Refuses a certificate that is not valid at `at`.
void CheckValidity(const TQZ_X509Certificate& cert, const std::string& who, const CertTime& at) {
  CertTime start, end;
  if (!ParseTime(cert.GetNotValidBefore(), start) || !ParseTime(cert.GetNotValidAfter(), end))
    throw ErrorCipher(who + " has a validity that is not a time of the form YYMMDDHHMMSSZ or YYYYMMDDHHMMSSZ ('" +
                      EscapedText(cert.GetNotValidBefore()) + "', '" + EscapedText(cert.GetNotValidAfter()) + "')");
  if (SecondsOf(at) < SecondsOf(start))
    throw ErrorCipher(who + " is not valid yet: its validity begins " + IsoText(start) + ", checked at " + IsoText(at));
  if (SecondsOf(at) > SecondsOf(end))
    throw ErrorCipher(who + " has expired: its validity ended " + IsoText(end) + ", checked at " + IsoText(at));
}

int Verify(const Args& args) {
  const Options opt(args, {"--ca=", "--at=", "--in=", "--out="});
  const std::string file = InputFile(opt);
  CertTime at = TimeOf(std::time(nullptr));
  if (opt.Has("--at") && !ParseTime(opt.Value("--at"), at, true))
    Refuse("--at '" + opt.Value("--at") + "' is not a time YYMMDDHHMMSSZ, YYYYMMDDHHMMSSZ or YYYY-MM-DDTHH:MM:SSZ");
  const bool hasCA = opt.Has("--ca");
  const std::string certName = InputName(file), caName = hasCA ? "CA " + InputName(opt.Value("--ca")) : certName;

  TComponent owner(nullptr);
  auto* cert = new TQZ_X509Certificate(&owner);
  cert->SetName("cert");
  LoadCertificate(*cert, file);
  TQZ_X509Certificate* ca = cert;
  if (hasCA) {
    ca = new TQZ_X509Certificate(&owner);
    ca->SetName("ca");
    LoadCertificate(*ca, opt.Value("--ca"));
    cert->SetParentCertificate(ca);
  }

  // What can be told without the keys first: a certificate under another issuer, or out of its
  // time, is invalid whatever its signature.
  if (!SameName(cert->GetIssuer(), ca->GetSubject()))
    throw ErrorCipher(hasCA
                          ? certName + " was not issued by " + caName + ": its issuer (" + NameText(cert->GetIssuer()) +
                                ") is not the CA's subject (" + NameText(ca->GetSubject()) + ")"
                          : certName + " is not self-signed: its issuer (" + NameText(cert->GetIssuer()) +
                                ") is not its subject (" + NameText(cert->GetSubject()) + "); give its CA with --ca");
  CheckValidity(*cert, certName, at);
  if (hasCA) CheckValidity(*ca, caName, at);

  if (!CanCheckSignature(cert->GetSignatureAlgorithm()))
    throw CannotCheck("cannot check " + certName + ": its signature algorithm " + Named(cert->GetSignatureAlgorithm()) +
                      " is not one qz implements (RSA PKCS #1 v1.5 with MD2, MD4, MD5, SHA-1 or SHA-2)");
  if (ca->GetPublicKeyAlgorithm() != kRSAEncryption)
    throw CannotCheck("cannot check " + certName + ": the key of " + caName + " is " +
                      Named(ca->GetPublicKeyAlgorithm()) + "; qz checks RSA keys only");
  try {
    cert->VerifySignature();
  } catch (const Exception&) {
    // The component's messages name its inner parts; what the user needs is which key failed.
    throw ErrorCipher("the signature of " + certName + " does not match " +
                      (hasCA ? "the key of " + caName : std::string("its own key")));
  }
  Output out(opt.Value("--out"));
  out.Write("OK\n");
  out.Commit();
  return kExitOk;
}

// The modulus of an RSA public key bit value, without leading zero octets.
std::string ModulusOf(const std::string& bitValue) {
  std::string n, e;
  BitStrToRSAKey(bitValue, n, e);
  const size_t first = n.find_first_not_of('0');
  return first == std::string::npos ? std::string() : UpperCase(n.substr(first % 2 ? first - 1 : first));
}

int Make(const Args& args, bool selfSigned) {
  const Options opt =
      selfSigned ? Options(args, {"--key=", "--subject+", "--days=", "--not-before=", "--not-after=", "--serial=",
                                  "--digest=", "--is-ca", "--path-len=", "--key-usage=", "--ext-key-usage=", "--san+",
                                  "--ext+", "--out=", "--der", QZ_CLI_KEY_INPUT_OPTIONS})
                 : Options(args, {"--ca=", "--ca-key=", "--pubkey=", "--subject+",
                                  "--days=", "--not-before=", "--not-after=", "--serial=", "--digest=", "--is-ca",
                                  "--path-len=", "--key-usage=", "--ext-key-usage=", "--san+", "--ext+",
                                  "--out=", "--der", QZ_CLI_KEY_INPUT_OPTIONS});
  if (!opt.Operands().empty()) Refuse(msg::UnexpectedArgument(opt.Operands()[0]));
  for (const char* o :
       selfSigned ? std::vector<const char*>{"--key"} : std::vector<const char*>{"--ca", "--ca-key", "--pubkey"})
    if (!opt.Has(o)) Refuse(msg::Missing(o));
  const CertDigest& digest = DigestByName(opt.Value("--digest", "sha256"));

  KeyReader keys(opt);  // one --passin for every key of the command
  TComponent owner(nullptr);
  auto* cert = new TQZ_X509Certificate(&owner);
  cert->SetName("cert");
  TStringList subject;
  FillFromOptions(opt, *cert, subject);

  auto* signer = new TQZ_RSACryptography(&owner);
  signer->SetName("signer");
  if (selfSigned) {
    SetUpRSA(*signer, keys.Key(opt.Value("--key"), true), &digest);
    AddExtensions(opt, cert->GetExtensions(), signer->GetPublicKeyBitValue(), "");
    cert->SetIssuer(subject);  // signing copies the issuer into the subject
    cert->SetCACryptoHelper(signer);
  } else {
    auto* ca = new TQZ_X509Certificate(&owner);
    ca->SetName("ca");
    LoadCertificate(*ca, opt.Value("--ca"));
    SetUpRSA(*signer, keys.Key(opt.Value("--ca-key"), true), &digest);
    if (ca->GetPublicKeyAlgorithm() != signer->GetObjectID() ||
        ModulusOf(ca->GetPublicKeyBitValue()) != ModulusOf(signer->GetPublicKeyBitValue()))
      throw ErrorCipher("'" + opt.Value("--ca-key") + "' is not the key of the CA certificate '" + opt.Value("--ca") +
                        "'");
    ca->SetCACryptoHelper(signer);
    auto* subjectKey = new TQZ_RSACryptography(&owner);
    subjectKey->SetName("subjectKey");
    TRSAKeyParts pub = keys.Key(opt.Value("--pubkey"), false);
    pub.D = pub.P = pub.Q = pub.DP = pub.DQ = pub.QInv = "";  // only the public key goes further
    SetUpRSA(*subjectKey, pub, nullptr);
    // The issuer's key as its certificate names it, so that the two identifiers match.
    std::string issuerKeyId = StatedKeyIdentifier(ca->GetExtensions().GetValue(kSubjectKeyIdentifier));
    if (issuerKeyId.empty()) issuerKeyId = KeyIdentifier(ca->GetPublicKeyBitValue());
    AddExtensions(opt, cert->GetExtensions(), subjectKey->GetPublicKeyBitValue(), issuerKeyId);
    cert->SetParentCertificate(ca);
    cert->SetCACryptoHelper(subjectKey);
    cert->SetIssuer(ca->GetSubject());
    cert->SetSubject(subject);
  }
  cert->UpdateSignature();
  WriteCertificate(*cert, opt);
  return kExitOk;
}

int RunX509(const Args& args) {
  if (args.empty()) return UsageError(kX509Command, msg::kMissingSubcommand);
  const std::string sub = args[0];
  const Args rest(args.begin() + 1, args.end());
  try {
    if (sub == "show") return Show(rest);
    if (sub == "verify") return Verify(rest);
    if (sub == "selfsign") return Make(rest, true);
    if (sub == "sign") return Make(rest, false);
  } catch (const UsageFault& e) {
    return UsageError(kX509Command, sub + ": " + e.what());
  } catch (const CannotCheck& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "qz x509: %s\n", e.what());
    return kExitCannotCheck;
  }
  return UsageError(kX509Command, msg::UnknownSubcommand(sub));
}

}  // namespace

QZ_CLI_COMMAND(kX509Command);

}  // namespace qz::cli
