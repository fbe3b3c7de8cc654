// qz dgst (--md2|--md4|--md5|--sha1|--ripemd160) [FILE...]: one line per input, the digest in
// upper-case hex, two spaces, the file name ("-" for standard input).
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Cli.h"
#include "digest/QZDigestMDX.h"
#include "digest/QZDigestRIPEMD.h"
#include "digest/QZDigestSHA1.h"

namespace qz::cli {
namespace {

int RunDgst(const Args& args);

const Command kDgstCommand{
    "dgst", "message digest of files (MD2, MD4, MD5, SHA-1, RIPEMD-160)",
    "usage: qz dgst (--md2|--md4|--md5|--sha1|--ripemd160) [FILE...]\n"
    "\n"
    "Prints one line per FILE: the digest in upper-case hex, two spaces, the file name.\n"
    "Standard input is read for '-', and when no FILE is given ('-' is then printed).\n"
    "'--' ends the options. A file that cannot be read is reported on standard error, the\n"
    "others are still digested, and the exit status is 1.\n",
    RunDgst};

int RunDgst(const Args& args) {
  std::unique_ptr<TQZ_Digest> digest;
  std::vector<std::string> files;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      std::unique_ptr<TQZ_Digest> d;
      if (a == "--md2" || a == "--md4" || a == "--md5") {
        auto mdx = std::make_unique<TQZ_DigestMDX>(nullptr);
        mdx->SetVersion(a == "--md2" ? dgMD2 : a == "--md4" ? dgMD4 : dgMD5);
        d = std::move(mdx);
      } else if (a == "--sha1") {
        d = std::make_unique<TQZ_DigestSHA1>(nullptr);
      } else if (a == "--ripemd160") {
        d = std::make_unique<TQZ_DigestRIPEMD160>(nullptr);
      } else {
        return UsageError(kDgstCommand, "unknown option '" + a + "'");
      }
      if (digest) return UsageError(kDgstCommand, "more than one digest given");
      digest = std::move(d);
    } else {
      files.push_back(a);
    }
  }
  if (!digest) return UsageError(kDgstCommand, "no digest given");
  if (files.empty()) files.push_back("-");

  int status = kExitOk;
  for (const std::string& file : files) {
    try {
      const std::string hex = digest->CalcDigestOfString(ReadInput(file));
      std::printf("%s  %s\n", hex.c_str(), file.c_str());
    } catch (const std::exception& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "qz dgst: %s\n", e.what());
      status = kExitFailure;
    }
  }
  std::fflush(stdout);
  return status;
}

}  // namespace

QZ_CLI_COMMAND(kDgstCommand);

}  // namespace qz::cli
