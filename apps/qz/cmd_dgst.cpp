// qz dgst (--md2|--md4|--md5|--sha1|--ripemd160|--sha224|--sha256|--sha384|--sha512) [FILE...]: one line per input, the
// digest in upper-case hex, two spaces, the file name ("-" for standard input).
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Chunked.h"
#include "Cli.h"
#include "DigestTable.h"
#include "coding/QZUtils.h"
#include "framework/SysUtils.h"

namespace qz::cli {
namespace {

// Declared ahead because the command record points to the function and the function names the
// record in its usage errors.
int RunDgst(const Args& args);

const Command kDgstCommand{
    "dgst", "message digest of files (MD2, MD4, MD5, SHA-1, RIPEMD-160, SHA-2)",
    // clang-format off
    "usage: qz dgst (--md2|--md4|--md5|--sha1|--ripemd160|--sha224|--sha256|--sha384|--sha512)\n"
    "               [--out FILE] [FILE...]\n"
    "\n"
    "Prints one line per FILE: the digest in upper-case hex, two spaces, the file name, to\n"
    "standard output or the --out file.\n"
    "Standard input is read for '-', and when no FILE is given ('-' is then printed).\n"
    "'--' ends the options. A file that cannot be read is reported on standard error, the\n"
    "others are still digested, and the exit status is 1. openssl's spellings -sha256, -md5 ...\n"
    "and -out FILE work too.\n",
    // clang-format on
    RunDgst};

int RunDgst(const Args& args) {
  const Options opt(args, {"--md2", "--md4", "--md5", "--sha1", "--ripemd160", "--sha224", "--sha256", "--sha384",
                           "--sha512", "--out="});
  std::unique_ptr<TQZ_Digest> digest;
  for (const DigestRow& row : kDigestTable) {
    if (!opt.Has(std::string("--") + row.name)) continue;
    // The table is walked to its end rather than stopped at the first match, so that a second
    // digest option is noticed. This and the other usage errors return before the output is
    // opened.
    if (digest) return UsageError(kDgstCommand, "more than one digest given");
    digest = row.make();
  }
  std::vector<std::string> files = opt.Operands();
  if (!digest) return UsageError(kDgstCommand, "no digest given");
  if (files.empty()) files.push_back("-");

  int status = kExitOk;
  Output out(opt.Value("--out"));
  for (const std::string& file : files) {
    try {
      Input in(file);
      // A fresh context for each file keeps one file's bytes, or a read that broke off midway, out
      // of the next digest.
      const std::unique_ptr<TDigestContext> context = digest->NewDigestContext();
      ForEachChunk(in, [&](const char* data, size_t size) { context->Update(data, size); });
      const std::string d = context->Finish();
      // The line is written only after the whole input has been digested, so a file that fails
      // partway leaves none.
      out.Write(BytesToHexStr(d.data(), static_cast<int32_t>(d.size())) + "  " + file + "\n");
    } catch (const EWriteError&) {
      // A failing output would fail for the remaining files too, so it ends the command. This
      // handler has to stand before the general one, which would otherwise report it as a bad
      // input and go on.
      throw;
    } catch (const std::exception& e) {
      // Flushed first so that the lines of earlier files come out ahead of the error message.
      out.Flush();
      std::fprintf(stderr, "qz dgst: %s\n", e.what());
      status = kExitFailure;
    }
  }
  out.Commit();
  return status;
}

}  // namespace

QZ_CLI_COMMAND(kDgstCommand);

}  // namespace qz::cli
