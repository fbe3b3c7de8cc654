// qz x509 show|verify|selfsign|sign: X.509 certificates through the certificate component.
// Keys are read as qz rsa reads them (asymmetric/QZRSAKeyFormats.h).
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Cli.h"
#include "qz/DerDump.h"
#include "qz/PemBlocks.h"
#include "asymmetric/QZCryptoRSA.h"
#include "asymmetric/QZRSAKeyFormats.h"
#include "coding/QZUtils.h"
#include "core/QZOIDNames.h"
#include "framework/Random.h"
#include "framework/Streams.h"
#include "framework/SysUtils.h"
#include "x509/QZX509.h"

namespace qz::cli {
namespace {

int RunX509(const Args& args);

const Command kX509Command{
    "x509", "show, verify and make X.509 certificates",
    "usage: qz x509 show [--out FILE] [FILE]\n"
    "       qz x509 verify [--ca CA] [--out FILE] FILE\n"
    "       qz x509 selfsign --key KEY --subject OID=VALUE... [VALIDITY] [--serial HEX]\n"
    "                        [--digest md2|md4|md5|sha1|sha224|sha256|sha384|sha512] [--ext OID=HEXVALUECC...]\n"
    "                        [--out FILE] [--der]\n"
    "       qz x509 sign --ca CA --ca-key KEY --pubkey KEY --subject OID=VALUE... [the same options]\n"
    "\n"
    "show      the fields of the certificate, one line per field as 'Name: value' with the\n"
    "          values as the certificate component holds them (bytes that are not printable\n"
    "          as \\xNN, a backslash as \\\\); Issuer, Subject and Extensions give one line per\n"
    "          entry\n"
    "verify    checks the signature of a self-signed certificate with its own key, or of one\n"
    "          issued by CA with CA's key; prints \"OK\" (exit 0) or the reason (exit 1)\n"
    "selfsign  a certificate for KEY signed by KEY; its issuer is its subject\n"
    "sign      a certificate for the public key in --pubkey issued under CA (its issuer is CA's\n"
    "          subject) and signed with --ca-key, which must be CA's key\n"
    "\n"
    "--subject OID=VALUE  one attribute of the subject name, repeated in order; CN, O, OU, C, L,\n"
    "                     ST and emailAddress may stand for their identifiers\n"
    "VALIDITY             --days N from now (default 30), or --not-before T --not-after T with\n"
    "                     T a UTCTime text YYMMDDHHMMSSZ\n"
    "--serial HEX         the serial number's octets (default 8 random bytes, top bit clear)\n"
    "--digest NAME        default sha1 (sha1WithRSAEncryption)\n"
    "--ext OID=HEXVALUECC an extension: the hex of its value, then its critical flag octet\n"
    "                     (00 or FF)\n"
    "--out FILE           default standard output; PEM unless --der\n"
    "\n"
    "Certificates are read as PEM (the first block) or binary DER; KEY as qz rsa reads it.\n"
    "Standard input is read when FILE is '-' or not given.\n",
    RunX509};

void Refuse(const std::string& message) { throw UsageFault(message); }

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

const CertDigest& DigestByName(const std::string& name) {
  for (const CertDigest& d : kCertDigests)
    if (name == d.name) return d;
  std::string names;
  for (const CertDigest& d : kCertDigests) names += std::string(names.empty() ? "" : ", ") + d.name;
  Refuse("unknown --digest '" + name + "' (" + names + ")");
  return kCertDigests[0];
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

std::string ExtensionLine(const std::string& arg) {
  const size_t eq = arg.find('=');
  if (eq == std::string::npos) Refuse("--ext '" + arg + "' is not OID=HEXVALUECC");
  const std::string id = arg.substr(0, eq), value = arg.substr(eq + 1);
  if (!IsDottedOID(id)) Refuse("--ext '" + arg + "': '" + id + "' is no identifier");
  if (value.size() < 2 || !IsHex(value)) Refuse("--ext '" + arg + "': the value must be hex ending in the flag octet");
  return id + "=" + UpperCase(value);
}

// A UTCTime that names a day of the calendar: its two-digit year stands for 1950 to 2049
// (RFC 5280, 4.1.2.5.1), which decides whether February has 29 days.
bool IsUTCTime(const std::string& t) {
  int32_t y, mo, d, h, mi, s;
  if (!StrToYMDHNS(t, y, mo, d, h, mi, s) || t.back() != 'Z' || mo < 1 || mo > 12) return false;
  const int32_t year = y < 50 ? 2000 + y : 1900 + y;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int32_t days = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
  return d >= 1 && d <= days && h <= 23 && mi <= 59 && s <= 59;
}

// UTCTime holds the years 1950 to 2049 (RFC 5280, 4.1.2.5.1).
std::string UTCTimeText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  const int year = tm.tm_year + 1900;
  if (year < 1950 || year > 2049) Refuse("validity reaches " + std::to_string(year) + ", outside UTCTime's 1950-2049");
  return YMDHNSToStr(year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The fields every new certificate takes from the options: subject, validity, serial,
// extensions. `cert` gets them, `subject` the name's lines.
void FillFromOptions(const Options& opt, TQZ_X509Certificate& cert, TStrings& subject) {
  const std::vector<std::string> subjects = opt.Values("--subject");
  if (subjects.empty()) Refuse("missing --subject");
  for (const std::string& s : subjects) subject.Add(SubjectLine(s));

  const bool explicitTimes = opt.Has("--not-before") || opt.Has("--not-after");
  if (explicitTimes) {
    if (opt.Has("--days")) Refuse("--days excludes --not-before and --not-after");
    if (!opt.Has("--not-before") || !opt.Has("--not-after")) Refuse("give both --not-before and --not-after");
    for (const char* o : {"--not-before", "--not-after"})
      if (!IsUTCTime(opt.Value(o))) Refuse(std::string(o) + " '" + opt.Value(o) + "' is not a time YYMMDDHHMMSSZ");
    cert.SetNotValidBefore(opt.Value("--not-before"));
    cert.SetNotValidAfter(opt.Value("--not-after"));
  } else {
    const std::string days = opt.Value("--days", "30");
    int32_t n = 0;
    if (days.empty() || days.size() > 5 || days.find_first_not_of("0123456789") != std::string::npos ||
        (n = StrToInt(days)) < 1)
      Refuse("--days '" + days + "' is not a number of days from 1 to 99999");
    const std::time_t now = std::time(nullptr);
    cert.SetNotValidBefore(UTCTimeText(now));
    cert.SetNotValidAfter(UTCTimeText(now + static_cast<std::time_t>(n) * 86400));
  }

  if (opt.Has("--serial")) {
    const std::string serial = opt.Value("--serial");
    if (serial.empty() || !IsHex(serial)) Refuse("--serial '" + serial + "' is not an even number of hex digits");
    cert.SetSerialNumber(UpperCase(serial));
  } else {
    // Eight octets, the first neither zero nor with its top bit set: a positive INTEGER in its
    // minimal form (X.690, 8.3.2).
    uint8_t bytes[8];
    RandomBytes(bytes, sizeof bytes);
    bytes[0] = static_cast<uint8_t>(1 + RandomBelow(127));
    cert.SetSerialNumber(BytesToHexStr(bytes, sizeof bytes));
  }
  for (const std::string& e : opt.Values("--ext")) cert.GetExtensions().Add(ExtensionLine(e));
}

// A key file as qz rsa reads it; a key without the part needed is a failure of the data.
TRSAKeyParts ReadKey(const std::string& path, bool needPrivate) {
  TRSAKeyParts key = ParseRSAKey(ReadInput(path), path);
  if (needPrivate && !key.HasPrivate()) throw ErrorCipher("'" + path + "' holds no RSA private key");
  if (!needPrivate && !key.HasPublic()) throw ErrorCipher("'" + path + "' holds no RSA public key");
  return key;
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

// A certificate read from PEM (the first block) or binary DER.
void LoadCertificate(TQZ_X509Certificate& cert, const std::string& file) {
  const std::string name = file.empty() || file == "-" ? std::string("standard input") : file;
  const std::string data = ReadInput(file);
  // The first block only: text around it (as `openssl x509 -text` writes) and later blocks of a
  // bundle are left out; without a block the input is binary DER.
  const std::vector<PemBlock> blocks = FindPemBlocks(data, name, false);
  if (!blocks.empty() && blocks[0].bytes.empty()) throw EReadError("no PEM block found in " + name);
  const std::string& der = blocks.empty() ? data : blocks[0].bytes;
  if (der.empty()) throw EReadError("no certificate in " + name);
  try {
    cert.SetDERCode(BytesToHexStr(der.data(), static_cast<int32_t>(der.size())));
  } catch (const Exception& e) {
    throw EReadError(name + ": " + e.what());  // the parser's message gives an offset, not the file
  }
}

void WriteCertificate(TQZ_X509Certificate& cert, const Options& opt) {
  TMemoryStream encoded;
  if (opt.Has("--der")) cert.SaveToDERStream(encoded);
  else cert.SaveToPEMStream(encoded);
  Output out(opt.Value("--out"));
  out.Write(encoded.Memory(), static_cast<size_t>(encoded.Size()));
  out.Commit();
}

std::string ShowFields(const TQZ_X509Certificate& c) {
  std::string out;
  auto line = [&](const char* name, const std::string& value) {
    out += name;
    out += ": ";
    out += EscapedText(value);  // names come from outside: no line ends or terminal controls
    out += '\n';
  };
  auto lines = [&](const char* name, const TStrings& list) {
    for (const std::string& l : list.Lines()) line(name, l);
  };
  line("Version", std::to_string(c.GetVersion()));
  line("SerialNumber", c.GetSerialNumber());
  line("Signature", c.GetSignature());
  lines("Issuer", c.GetIssuer());
  line("NotValidBefore", c.GetNotValidBefore());
  line("NotValidAfter", c.GetNotValidAfter());
  lines("Subject", c.GetSubject());
  line("PublicKeyAlgorithm", c.GetPublicKeyAlgorithm());
  line("PublicKeyBitValue", c.GetPublicKeyBitValue());
  lines("Extensions", c.GetExtensions());
  line("SignatureAlgorithm", c.GetSignatureAlgorithm());
  line("SignatureValue", c.GetSignatureValue());
  return out;
}

int Show(const Args& args) {
  const Options opt(args, {"--out="});
  if (opt.Operands().size() > 1) Refuse("more than one FILE given");
  TQZ_X509Certificate cert(nullptr);
  LoadCertificate(cert, opt.Operands().empty() ? std::string() : opt.Operands()[0]);
  Output out(opt.Value("--out"));
  out.Write(ShowFields(cert));
  out.Commit();
  return kExitOk;
}

int Verify(const Args& args) {
  const Options opt(args, {"--ca=", "--out="});
  if (opt.Operands().size() != 1) Refuse(opt.Operands().empty() ? "missing FILE" : "more than one FILE given");
  TComponent owner(nullptr);
  auto* cert = new TQZ_X509Certificate(&owner);
  cert->SetName("cert");
  LoadCertificate(*cert, opt.Operands()[0]);
  if (opt.Has("--ca")) {
    auto* ca = new TQZ_X509Certificate(&owner);
    ca->SetName("ca");
    LoadCertificate(*ca, opt.Value("--ca"));
    cert->SetParentCertificate(ca);
  }
  try {
    cert->VerifySignature();
  } catch (const Exception& e) {
    const std::string by = opt.Has("--ca") ? "the key of '" + opt.Value("--ca") + "'" : std::string("its own key");
    throw ErrorCipher("'" + opt.Operands()[0] + "' is not signed by " + by + ": " + e.what());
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
  const Options opt = selfSigned
                          ? Options(args, {"--key=", "--subject+", "--days=", "--not-before=", "--not-after=",
                                           "--serial=", "--digest=", "--ext+", "--out=", "--der"})
                          : Options(args, {"--ca=", "--ca-key=", "--pubkey=", "--subject+", "--days=",
                                           "--not-before=", "--not-after=", "--serial=", "--digest=", "--ext+",
                                           "--out=", "--der"});
  if (!opt.Operands().empty()) Refuse("unexpected argument '" + opt.Operands()[0] + "'");
  for (const char* o : selfSigned ? std::vector<const char*>{"--key"} : std::vector<const char*>{"--ca", "--ca-key", "--pubkey"})
    if (!opt.Has(o)) Refuse(std::string("missing ") + o);
  const CertDigest& digest = DigestByName(opt.Value("--digest", "sha1"));

  TComponent owner(nullptr);
  auto* cert = new TQZ_X509Certificate(&owner);
  cert->SetName("cert");
  TStringList subject;
  FillFromOptions(opt, *cert, subject);

  auto* signer = new TQZ_RSACryptography(&owner);
  signer->SetName("signer");
  if (selfSigned) {
    SetUpRSA(*signer, ReadKey(opt.Value("--key"), true), &digest);
    cert->SetIssuer(subject);  // signing copies the issuer into the subject
    cert->SetCACryptoHelper(signer);
  } else {
    auto* ca = new TQZ_X509Certificate(&owner);
    ca->SetName("ca");
    LoadCertificate(*ca, opt.Value("--ca"));
    SetUpRSA(*signer, ReadKey(opt.Value("--ca-key"), true), &digest);
    if (ca->GetPublicKeyAlgorithm() != signer->GetObjectID() ||
        ModulusOf(ca->GetPublicKeyBitValue()) != ModulusOf(signer->GetPublicKeyBitValue()))
      throw ErrorCipher("'" + opt.Value("--ca-key") + "' is not the key of the CA certificate '" + opt.Value("--ca") + "'");
    ca->SetCACryptoHelper(signer);
    auto* subjectKey = new TQZ_RSACryptography(&owner);
    subjectKey->SetName("subjectKey");
    TRSAKeyParts pub = ReadKey(opt.Value("--pubkey"), false);
    pub.D = pub.P = pub.Q = pub.DP = pub.DQ = pub.QInv = "";  // only the public key goes further
    SetUpRSA(*subjectKey, pub, nullptr);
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
  if (args.empty()) return UsageError(kX509Command, "missing subcommand");
  const std::string sub = args[0];
  const Args rest(args.begin() + 1, args.end());
  try {
    if (sub == "show") return Show(rest);
    if (sub == "verify") return Verify(rest);
    if (sub == "selfsign") return Make(rest, true);
    if (sub == "sign") return Make(rest, false);
  } catch (const UsageFault& e) {
    return UsageError(kX509Command, sub + ": " + e.what());
  }
  return UsageError(kX509Command, "unknown subcommand '" + sub + "'");
}

}  // namespace

QZ_CLI_COMMAND(kX509Command);

}  // namespace qz::cli
