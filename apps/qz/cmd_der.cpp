// qz der dump [--hex|--pem] [--all] [--tree] [FILE]: what a DER encoding holds.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/Streams.h"
#include "framework/Views.h"
#include "qz/DerDump.h"
#include "qz/PemBlocks.h"

namespace qz::cli {
namespace {

int RunDer(const Args& args);

const Command kDerCommand{
    "der", "list the elements of a DER encoding",
    "usage: qz der dump [--hex|--pem] [--all] [--tree] [--out FILE] [FILE | --in FILE]\n"
    "\n"
    "Reads FILE (binary DER; with --hex, hex text whose letters and digits are read; with --pem,\n"
    "the first PEM block after any text) and lists its element, one line per element:\n"
    "\n"
    "  OFFSET: d=DEPTH hl=HEADER l=LENGTH cons|prim: TAG  VALUE\n"
    "\n"
    "the offset in the input, the depth, the byte counts of header (tag and length) and content\n"
    "('inf' for the indefinite form), and the tag indented by depth. Primitive values follow:\n"
    "object identifiers as dotted text with the name of common ones, strings and times as text\n"
    "(unprintable bytes as \\xNN), booleans and small integers as such, the rest as hex (at most\n"
    "32 bytes, then the size).\n"
    "--all lists every element of the input one after the other (and, with --pem, every block,\n"
    "each after a line '# LABEL, line N'). Without it the input must be exactly one element.\n"
    "--tree shows one element as the library's tree display instead: one item per line, indented\n"
    "two spaces per level, each primitive item followed by its value lines marked ': '.\n"
    "An input that does not parse is reported with its offset and exits with status 1.\n"
    "Standard input is read when FILE is '-' or not given.\n",
    RunDer};

// The library's tree display of one element.
std::string Tree(const std::string& der) {
  TDERNode root;
  if (der.size() > INT32_MAX) throw EASN1Error("Input too large");
  root.LoadFromBuffer(der.data(), static_cast<int32_t>(der.size()));
  TPlainTreeView tree;
  ShowDERNodeTree(&root, tree);
  TPlainMemo memo;
  std::string text;
  for (const TPlainTreeView::Item& item : tree.Items()) {
    const std::string indent(static_cast<size_t>(2 * item.level), ' ');
    text += indent + item.label + "\n";
    const auto* node = static_cast<const TDERNode*>(item.data);
    if (node->GetConstructed()) continue;
    ShowDERNodeValue(node, memo);
    for (const std::string& line : memo.Lines().Lines()) text += indent + "  : " + line + "\n";
  }
  return text;
}

int RunDer(const Args& args) {
  const Options opt(args, {"--hex", "--pem", "--all", "--tree", "--in=", "--out="});
  const std::vector<std::string>& operands = opt.Operands();
  if (operands.empty() || operands[0] != "dump") return UsageError(kDerCommand, "dump expected");
  if (opt.Has("--hex") && opt.Has("--pem")) return UsageError(kDerCommand, "--hex and --pem exclude each other");
  if (opt.Has("--tree") && opt.Has("--all")) return UsageError(kDerCommand, "--tree shows one element; --all excludes it");
  if (operands.size() > 2 || (operands.size() == 2 && opt.Has("--in")))
    return UsageError(kDerCommand, "more than one input given");
  const bool all = opt.Has("--all");

  Input in(operands.size() == 2 ? operands[1] : opt.Value("--in"));
  const std::string content = in.ReadAll();
  struct Piece {
    std::string heading, der;
  };
  std::vector<Piece> pieces;
  if (opt.Has("--pem")) {
    for (PemBlock& b : FindPemBlocks(content, in.Name(), all))
      pieces.push_back({"# " + b.label + ", line " + std::to_string(b.line) + "\n", std::move(b.bytes)});
    if (pieces.empty()) {
      std::fprintf(stderr, "qz der: no PEM block found in %s\n", in.Name().c_str());
      return kExitFailure;
    }
    if (!all) pieces[0].heading.clear();
  } else if (opt.Has("--hex")) {
    TMemoryStream text;
    text.WriteString(content);
    text.SetPosition(0);
    try {
      pieces.push_back({"", HexStrToStr(HexStreamToHexStr(text))});
    } catch (const Exception& e) {
      throw EReadError(in.Name() + ": " + e.what());
    }
  } else {
    pieces.push_back({"", content});
  }

  std::string listing;
  try {
    for (const Piece& p : pieces) listing += p.heading + (opt.Has("--tree") ? Tree(p.der) : DumpDER(p.der, all));
  } catch (const Exception& e) {
    throw EReadError(in.Name() + ": " + e.what());  // the parser's message gives the offset, not the file
  }
  WriteOutput(opt.Value("--out"), listing);
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kDerCommand);

}  // namespace qz::cli
