// qz pem encode --label LABEL [FILE]: the PEM block of the file's bytes.
// qz pem decode [--all] [FILE]: the bytes of the first (or every) block; labels on standard error.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Chunked.h"
#include "Cli.h"
#include "ToolMessages.h"
#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "framework/Streams.h"
#include "qz/PemStream.h"

namespace qz::cli {
namespace {

// Converts between raw bytes and PEM, a piece at a time in both directions. RunPem checks the
// arguments before it opens anything, then lets the data flow from Input through TPEMEncoder or
// PemStreamReader into Output. Both directions end in Commit, which is reached only after the
// input has been read to its end without an error, so a broken block leaves the output
// uncommitted. The Command object ties the name, the help text and RunPem together and is
// registered at the end.
int RunPem(const Args& args);

const Command kPemCommand{
    "pem", "PEM framing of binary data",
    // clang-format off
    "usage: qz pem encode --label LABEL [--out FILE] [FILE | --in FILE]\n"
    "       qz pem decode [--all] [--out FILE] [FILE | --in FILE]\n"
    "\n"
    "encode writes one PEM block (\"-----BEGIN LABEL-----\", Base64 lines of 64 characters,\n"
    "\"-----END LABEL-----\", each line ended by LF) holding the bytes of FILE. The label is one line.\n"
    "decode writes the bytes of the first PEM block in FILE, whatever text comes before or after\n"
    "it (a certificate bundle, a tool's text output), and prints its label on standard error;\n"
    "with --all, the bytes of every block one after the other, and every label. A text that\n"
    "holds no PEM block, or a block that is broken, exits with status 1.\n"
    "Standard input is read when FILE is '-' or not given; standard output is written without\n"
    "--out.\n",
    // clang-format on
    RunPem};

int RunPem(const Args& args) {
  const Options opt(args, {"--label=", "--all", "--in=", "--out="});
  const std::vector<std::string>& operands = opt.Operands();
  if (operands.empty()) return UsageError(kPemCommand, "encode or decode expected");
  const std::string& mode = operands[0];
  if (mode != "encode" && mode != "decode") return UsageError(kPemCommand, "unknown mode '" + mode + "'");
  // Operand 0 is the mode, so a file can only be operand 1: "encode a.bin" has two operands,
  // "encode --in a.bin" has one, and "encode a.bin --in b.bin" names two inputs and is refused.
  if (operands.size() > 2 || (operands.size() == 2 && opt.Has("--in")))
    return UsageError(kPemCommand, msg::kMoreThanOneInput);
  const std::string file = operands.size() == 2 ? operands[1] : opt.Value("--in");
  if (mode == "encode") {
    if (opt.Has("--all")) return UsageError(kPemCommand, "--all goes with decode");
    const std::string& label = opt.Value("--label");
    if (label.empty()) return UsageError(kPemCommand, "encode needs a non-empty --label");
    // The label stands inside the BEGIN and END lines; a line break in it would split them.
    if (label.find_first_of("\r\n") != std::string::npos)
      return UsageError(kPemCommand, "--label: a label is one line; the one given holds a line break");
    Output out(opt.Value("--out"));
    Input in(file);
    // HexStrToPEMStream's text, made in pieces as the input comes.
    TPEMEncoder pem(label, "\n");
    // One buffer serves the whole run. Begin leaves the header in it, to go out with the first
    // chunk; if no chunk comes, the header is still there and leaves together with what Finish
    // adds.
    std::string text;
    pem.Begin(text);
    ForEachChunk(in, [&](const char* data, size_t size) {
      pem.Update(data, size, text);
      out.Write(text);
      // The encoder appends to the text, so without this each write would repeat the earlier ones.
      text.clear();
    });
    pem.Finish(text);
    out.Write(text);
    out.Commit();
    return kExitOk;
  }
  if (opt.Has("--label")) return UsageError(kPemCommand, "--label goes with encode");
  Input in(file);
  Output out(opt.Value("--out"));
  // FindPemBlocks' reading, as the text arrives; the output is committed only when it is whole.
  PemStreamReader reader(in.Name(), opt.Has("--all"), [&](const char* data, size_t size) { out.Write(data, size); });
  ReadPEM(in, reader);
  // The labels decide whether a block was found, not the number of bytes, so a block with an empty
  // body still counts.
  if (reader.Labels().empty()) {
    std::fprintf(stderr, "qz pem: no PEM block found in %s\n", in.Name().c_str());
    return kExitFailure;
  }
  out.Commit();
  for (const std::string& label : reader.Labels()) std::fprintf(stderr, "%s\n", label.c_str());
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kPemCommand);

}  // namespace qz::cli
