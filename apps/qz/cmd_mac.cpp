// qz mac --hmac DIGEST (--key HEX | --key-file FILE | --key-env VAR) [FILE...]: one line per
// input, the HMAC in upper-case hex, two spaces, the file name ("-" for standard input), as qz
// dgst prints digests.
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Cli.h"
#include "DigestTable.h"
#include "ToolMessages.h"
#include "coding/QZUtils.h"
#include "digest/QZHMAC.h"
#include "framework/SecureMem.h"
#include "framework/SysUtils.h"

namespace qz::cli {
namespace {

// Declared ahead of its body because kMacCommand stores this function, while the body reports
// usage errors through kMacCommand.
int RunMac(const Args& args);

const std::string kMacHelp =
    // clang-format off
    "usage: qz mac --hmac DIGEST (--key KEY | --key-file FILE | --key-env VAR)\n"
    "              [--key-format hex|text] [--out FILE] [FILE...]\n"
    "\n"
    "Prints one line per FILE: its HMAC (RFC 2104) under the key, in upper-case hex, two spaces,\n"
    "the file name, to standard output or the --out file. --key is the key in hex, of any length\n"
    "(--key \"\" is the empty key); --key-file reads the same hex from the first line of FILE,\n"
    "--key-env from the environment variable VAR. --key shows the key to other users of the\n"
    "machine; --key-file and --key-env do not. --key-format text takes the key's text as it stands\n"
    "instead of hex, as openssl dgst -hmac KEY and openssl mac -macopt key:KEY do. DIGEST is one\n"
    // clang-format on
    "of: " +
    DigestNames() +
    ".\n"
    "Standard input is read for '-', and when no FILE is given ('-' is then printed).\n"
    "A file that cannot be read is reported on standard error, the others are still done, and\n"
    "the exit status is 1.\n";

// The command keeps a bare pointer into kMacHelp, so that string has to be defined above this line
// and live as long as the command.
const Command kMacCommand{"mac", "keyed message digest (HMAC) of files", kMacHelp.c_str(), RunMac};

int RunMac(const Args& args) {
  const Options opt(args, {"--hmac=", "--key=", "--key-file=", "--key-env=", "--key-format=", "--out="});
  if (!opt.Has("--hmac")) return UsageError(kMacCommand, msg::NoneGiven("digest", "--hmac"));
  const DigestRow* row = FindDigest(opt.Value("--hmac"));
  if (!row) return UsageError(kMacCommand, "--hmac: unknown digest '" + opt.Value("--hmac") + "'; " + DigestNames());
  // Counts the options present, not their values, so --key "" still counts as one key.
  const int keys = opt.Has("--key") + opt.Has("--key-file") + opt.Has("--key-env");
  if (keys == 0) return UsageError(kMacCommand, msg::NoneGiven("key", "--key"));
  if (keys > 1) return UsageError(kMacCommand, "give one of --key, --key-file and --key-env");
  const std::string source = opt.Has("--key") ? "--key" : opt.Has("--key-file") ? "--key-file" : "--key-env";
  const std::string format = opt.Value("--key-format", "hex");
  if (format != "hex" && format != "text")
    return UsageError(kMacCommand, "--key-format: unknown format '" + format + "'; hex or text");
  std::string secret = SecretValue(opt, "--key");
  std::string key;
  if (format == "text") {
    key = secret;
  } else {
    // An empty secret passes, giving a key of 0 bytes; "0aF" fails on its odd length and "0g" on
    // its second character. The loop takes unsigned char because isxdigit is undefined for
    // negative values.
    bool valid = secret.size() % 2 == 0;
    for (unsigned char ch : secret) valid &= std::isxdigit(ch) != 0;
    if (!valid) {
      SecureWipe(secret);
      // Names the option the key came from but leaves out the text, which may be a key.
      return UsageError(kMacCommand, source +
                                         ": not a hex string (two digits 0-9 or A-F for each byte; --key-format "
                                         "text for a key that is text)");
    }
    key = HexStrToStr(secret);
  }
  // Both branches have filled key by now; key itself must last until the loop ends, since every
  // file's context is built from it.
  SecureWipe(secret);

  const std::unique_ptr<TQZ_Digest> digest = row->make();
  std::vector<std::string> files = opt.Operands();
  if (files.empty()) files.push_back("-");
  int status = kExitOk;
  Output out(opt.Value("--out"));
  std::string piece(64 * 1024, '\0');
  for (const std::string& file : files) {
    try {
      Input in(file);
      // A fresh context per file keeps one file's bytes, or a read that broke off, out of the next
      // HMAC.
      const std::unique_ptr<TDigestContext> mac = NewHMACContext(*digest, key);
      while (const size_t got = in.Read(piece.data(), piece.size())) mac->Update(piece.data(), got);
      // Reached only after the whole input was read, so a file that fails midway gets no output
      // line.
      const std::string d = mac->Finish();
      out.Write(BytesToHexStr(d.data(), static_cast<int32_t>(d.size())) + "  " + file + "\n");
    } catch (const EWriteError&) {
      // Without this earlier handler, the general one below could take a failed output for one
      // unreadable file and carry on.
      throw;
    } catch (const std::exception& e) {
      // Sends earlier result lines out ahead of the error message.
      out.Flush();
      std::fprintf(stderr, "qz mac: %s\n", e.what());
      // Never reset by later successes.
      status = kExitFailure;
    }
  }
  // Also runs after a file failed: with the second of three files missing, two lines are kept and
  // the status is kExitFailure.
  out.Commit();
  SecureWipe(key);
  return status;
}

}  // namespace

QZ_CLI_COMMAND(kMacCommand);

}  // namespace qz::cli
