// qz pem encode --label LABEL [FILE]: the PEM block of the file's bytes.
// qz pem decode [FILE]: the bytes of the block; its label on standard error.
#include <cstdio>
#include <string>

#include "Cli.h"
#include "coding/QZUtils.h"
#include "framework/Streams.h"

namespace qz::cli {
namespace {

int RunPem(const Args& args);

const Command kPemCommand{
    "pem", "PEM framing of binary data",
    "usage: qz pem encode --label LABEL [FILE]\n"
    "       qz pem decode [FILE]\n"
    "\n"
    "encode writes one PEM block (\"-----BEGIN LABEL-----\", Base64 lines of 64 characters,\n"
    "\"-----END LABEL-----\", CR LF line ends) holding the bytes of FILE.\n"
    "decode writes the bytes of the PEM block in FILE and prints its label on standard error;\n"
    "a text that holds no PEM block exits with status 1.\n"
    "Standard input is read when FILE is '-' or not given.\n",
    RunPem};

int RunPem(const Args& args) {
  if (args.empty()) return UsageError(kPemCommand, "encode or decode expected");
  const std::string& mode = args[0];
  std::string label, file;
  bool haveLabel = false, haveFile = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--label" && mode == "encode") {
      if (i + 1 >= args.size()) return UsageError(kPemCommand, "--label needs a value");
      label = args[++i];
      haveLabel = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(kPemCommand, "unknown option '" + a + "'");
    } else if (haveFile) {
      return UsageError(kPemCommand, "more than one FILE given");
    } else {
      file = a;
      haveFile = true;
    }
  }
  if (mode == "encode") {
    if (!haveLabel || label.empty()) return UsageError(kPemCommand, "encode needs a non-empty --label");
    const std::string data = ReadInput(file);
    TMemoryStream out;
    HexStrToPEMStream(out, label, BytesToHexStr(data.data(), static_cast<int32_t>(data.size())));
    WriteOutput("-", out.ToString());
    return kExitOk;
  }
  if (mode == "decode") {
    TMemoryStream in;
    in.WriteString(ReadInput(file));
    in.SetPosition(0);
    std::string found, hex;
    if (!PEMStreamToHexStr(in, found, hex)) {
      std::fprintf(stderr, "qz pem: no PEM block found\n");
      return kExitFailure;
    }
    WriteOutput("-", HexStrToStr(hex));
    std::fprintf(stderr, "%s\n", found.c_str());
    return kExitOk;
  }
  return UsageError(kPemCommand, "unknown mode '" + mode + "'");
}

}  // namespace

QZ_CLI_COMMAND(kPemCommand);

}  // namespace qz::cli
