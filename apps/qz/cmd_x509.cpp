// qz x509 show [FILE]: the fields of a certificate, one line per value.
#include <cstdio>
#include <string>

#include "Cli.h"
#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "x509/QZX509.h"

namespace qz::cli {
namespace {

int RunX509(const Args& args);

const Command kX509Command{
    "x509", "show X.509 certificates",
    "usage: qz x509 show [FILE]\n"
    "\n"
    "show prints the fields of the certificate in FILE (PEM or binary DER), one line per field\n"
    "as 'Name: value' with the values exactly as the certificate component holds them (hex,\n"
    "dotted identifiers, time texts); Issuer, Subject and Extensions give one line per entry.\n"
    "Standard input is read when FILE is '-' or not given.\n",
    RunX509};

// A certificate read from PEM (the first block) or binary DER.
void LoadCertificate(TQZ_X509Certificate& cert, const std::string& file) {
  const std::string data = ReadInput(file);
  const size_t begin = data.find("-----BEGIN");
  if (begin != std::string::npos) {
    // The first block only: text around it (as `openssl x509 -text` writes) and later blocks of
    // a bundle are left out.
    size_t end = data.find("-----END", begin);
    if (end != std::string::npos) end = data.find('\n', end);
    TMemoryStream in;
    in.WriteString(data.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1));
    in.SetPosition(0);
    if (!cert.LoadFromPEMStream(in)) throw EReadError("no PEM block found in " + (file.empty() ? "standard input" : file));
    return;
  }
  if (data.empty()) throw EReadError("no certificate in " + (file.empty() ? "standard input" : file));
  cert.SetDERCode(BytesToHexStr(data.data(), static_cast<int32_t>(data.size())));
}

std::string ShowFields(const TQZ_X509Certificate& c) {
  std::string out;
  auto line = [&](const char* name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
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

int RunShow(const Args& args) {
  std::string file;
  bool haveFile = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() > 1 && a[0] == '-') return UsageError(kX509Command, "unknown option '" + a + "'");
    if (haveFile) return UsageError(kX509Command, "more than one FILE given");
    file = a;
    haveFile = true;
  }
  TQZ_X509Certificate cert(nullptr);
  LoadCertificate(cert, file);
  WriteOutput("-", ShowFields(cert));
  return kExitOk;
}

int RunX509(const Args& args) {
  if (args.empty()) return UsageError(kX509Command, "show expected");
  if (args[0] == "show") return RunShow(args);
  return UsageError(kX509Command, "unknown mode '" + args[0] + "'");
}

}  // namespace

QZ_CLI_COMMAND(kX509Command);

}  // namespace qz::cli
