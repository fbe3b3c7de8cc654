// qz der dump [--hex|--pem] [--all] [--tree] [FILE]: what a DER encoding holds.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Chunked.h"
#include "Cli.h"
#include "ToolMessages.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "framework/Streams.h"
#include "framework/Views.h"
#include "qz/DerDump.h"
#include "qz/PemBlocks.h"
#include "qz/PemStream.h"

namespace qz::cli {
namespace {

int RunDer(const Args& args);

const Command kDerCommand{
    "der", "list the elements of a DER encoding",
    // clang-format off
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
    // clang-format on
    RunDer};

int NoPemBlock(const Input& in) {
  std::fprintf(stderr, "qz der: no PEM block found in %s\n", in.Name().c_str());
  return kExitFailure;
}

// Hex digits as bytes (an odd last digit is the high half of a byte), a fault naming the input.
std::string HexBytes(const Input& in, const std::string& digits) {
  try {
    return HexStrToStr(digits);
  } catch (const Exception& e) {
    throw EReadError(in.Name() + ": " + e.what());
  }
}

// The bytes of hex text: its letters and digits, read in pairs.
std::string HexText(const Input& in, const std::string& text) {
  return HexBytes(in, detail::KeepAlphaNumeric(text.data(), text.size()));
}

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
  if (opt.Has("--tree") && opt.Has("--all"))
    return UsageError(kDerCommand, "--tree shows one element; --all excludes it");
  if (operands.size() > 2 || (operands.size() == 2 && opt.Has("--in")))
    return UsageError(kDerCommand, msg::kMoreThanOneInput);
  const bool all = opt.Has("--all");

  Input in(operands.size() == 2 ? operands[1] : opt.Value("--in"));
  if (opt.Has("--tree")) {
    // The tree is built whole (the parser bounds what it takes); the listing is not.
    std::string der = in.ReadAll();
    if (opt.Has("--pem")) {
      const std::vector<PemBlock> blocks = FindPemBlocks(der, in.Name(), false);
      if (blocks.empty()) return NoPemBlock(in);
      der = blocks[0].bytes;
    } else if (opt.Has("--hex")) {
      der = HexText(in, der);
    }
    std::string listing;
    try {
      listing = Tree(der);
    } catch (const Exception& e) {
      throw EReadError(in.Name() + ": " + e.what());  // the parser's message gives the offset, not the file
    }
    WriteOutput(opt.Value("--out"), listing);
    return kExitOk;
  }

  // The listing is made as the input is read, and written as it is made: memory stays flat
  // whatever the input's size.
  Output out(opt.Value("--out"));
  const auto write = [&](const std::string& piece) { out.Write(piece); };
  std::optional<DERLister> lister;
  const auto listed = [&](auto&& body) {
    try {
      body();
    } catch (const EASN1Error& e) {
      throw EReadError(in.Name() + ": " + e.what());  // the message gives the offset, not the file
    }
  };
  if (opt.Has("--pem")) {
    TPEMReader reader(in.Name(), all, [&](const char* data, size_t size) {
      listed([&] { lister->Update(reinterpret_cast<const uint8_t*>(data), size); });
    });
    reader.OnBlock = [&](const std::string& label, size_t line) {
      if (lister) listed([&] { lister->Finish(); });
      if (all) out.Write("# " + label + ", line " + std::to_string(line) + "\n");
      lister.emplace(all, write);
    };
    ReadPEM(in, reader);
    if (!lister) return NoPemBlock(in);
  } else {
    // A file's size lets a fault of the input's end be named where its element begins.
    struct stat st;
    const std::string& path = operands.size() == 2 ? operands[1] : opt.Value("--in");
    const bool sized =
        !opt.Has("--hex") && !path.empty() && path != "-" && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    lister.emplace(all, write, sized ? static_cast<size_t>(st.st_size) : DERLister::kUnknownSize);
    std::string odd;  // --hex: a digit whose pair is still to come
    ForEachChunk(in, [&](const char* data, size_t size) {
      if (!opt.Has("--hex")) {
        listed([&] { lister->Update(reinterpret_cast<const uint8_t*>(data), size); });
        return;
      }
      std::string digits = odd + detail::KeepAlphaNumeric(data, size);
      odd.assign(digits, digits.size() - digits.size() % 2, std::string::npos);
      digits.resize(digits.size() - odd.size());
      const std::string bytes = HexBytes(in, digits);
      listed([&] { lister->Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); });
    });
    if (!odd.empty()) {
      const std::string bytes = HexBytes(in, odd);
      listed([&] { lister->Update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); });
    }
  }
  listed([&] { lister->Finish(); });
  out.Commit();
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kDerCommand);

}  // namespace qz::cli
