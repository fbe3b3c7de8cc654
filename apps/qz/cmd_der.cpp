// qz der dump [--hex|--pem] [FILE]: the tree of one DER element, one item per line.
#include <cstdio>
#include <string>

#include "Cli.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/Streams.h"
#include "framework/Views.h"

namespace qz::cli {
namespace {

int RunDer(const Args& args);

const Command kDerCommand{
    "der", "show the tree of a DER encoding",
    "usage: qz der dump [--hex|--pem] [FILE]\n"
    "\n"
    "Parses one element from FILE (binary DER; with --hex, hex text whose letters and digits\n"
    "are read; with --pem, one PEM block) and prints its tree: one item per line, indented\n"
    "two spaces per level, each primitive item followed by its value lines, indented one\n"
    "level deeper and marked ': '. A parse error is reported and exits with status 1.\n"
    "Standard input is read when FILE is '-' or not given.\n",
    RunDer};

int RunDer(const Args& args) {
  if (args.empty() || args[0] != "dump") return UsageError(kDerCommand, "dump expected");
  enum { kBinary, kHex, kPem } form = kBinary;
  std::string file;
  bool haveFile = false, haveForm = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--hex" || a == "--pem") {
      if (haveForm) return UsageError(kDerCommand, "--hex and --pem exclude each other");
      form = a == "--hex" ? kHex : kPem;
      haveForm = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(kDerCommand, "unknown option '" + a + "'");
    } else if (haveFile) {
      return UsageError(kDerCommand, "more than one FILE given");
    } else {
      file = a;
      haveFile = true;
    }
  }

  TMemoryStream in;
  in.WriteString(ReadInput(file));
  in.SetPosition(0);
  TDERNode root;
  if (form == kBinary) {
    if (in.Size() > INT32_MAX) throw EASN1Error("Input too large");
    root.LoadFromBuffer(in.Memory(), static_cast<int32_t>(in.Size()));
  } else if (form == kHex) {
    root.SetDERCode(HexStreamToHexStr(in));
  } else {
    std::string label, hex;
    if (!PEMStreamToHexStr(in, label, hex)) {
      std::fprintf(stderr, "qz der: no PEM block found\n");
      return kExitFailure;
    }
    root.SetDERCode(hex);
  }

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
  WriteOutput("-", text);
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kDerCommand);

}  // namespace qz::cli
