// qz base64 encode|decode [FILE] and qz hex encode|decode [FILE]: over a file or standard input,
// to standard output.
#include <cctype>
#include <cstdint>
#include <string>

#include "Chunked.h"
#include "Cli.h"
#include "ToolMessages.h"
#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "framework/Strings.h"
#include "framework/SysUtils.h"

namespace qz::cli {
namespace {

int RunBase64(const Args& args);
int RunHex(const Args& args);

const Command kBase64Command{"base64", "Base64 encode or decode (RFC 4648)",
                             // clang-format off
    "usage: qz base64 encode [--out FILE] [FILE | --in FILE]\n"
    "       qz base64 decode [--out FILE] [FILE | --in FILE]\n"
    "\n"
    "Reads FILE, or standard input when FILE is absent or '-', and writes to standard output\n"
    "or the --out file.\n"
    "  encode  the Base64 text of the bytes, without line breaks, then one newline\n"
    "  decode  the bytes of a Base64 text; whitespace (bytes 0 to 32) is ignored anywhere\n",
                             // clang-format on
                             RunBase64};

const Command kHexCommand{"hex", "hex lines: encode bytes or decode hex text",
                          // clang-format off
    "usage: qz hex encode [--out FILE] [FILE | --in FILE]\n"
    "       qz hex decode [--out FILE] [FILE | --in FILE]\n"
    "\n"
    "Reads FILE, or standard input when FILE is absent or '-', and writes to standard output\n"
    "or the --out file.\n"
    "  encode  hex lines of 16 bytes, upper-case digit pairs separated by one space\n"
    "  decode  the bytes of hex text: letters and digits are kept, everything else\n"
    "          (spaces, colons, line ends) is dropped; an odd last digit reads as if a\n"
    "          0 followed it\n",
                          // clang-format on
                          RunHex};

// The hex text decoder behind a check that says where the text stops being hex: the decoder
// keeps letters and digits and drops the rest, and a letter past F is no digit. Its own message
// ("'0G' is not a valid integer value") shows the pair but not where it is.
class CheckedHexDecoder {
 public:
  void Update(const void* Text, size_t Size, std::string& Out) {
    const auto* p = static_cast<const unsigned char*>(Text);
    for (size_t i = 0; i < Size; ++i, ++offset_) {
      const unsigned char c = p[i];
      if (std::isalpha(c) && !std::isxdigit(c))
        throw EConvertError("offset " + std::to_string(offset_) + " (line " + std::to_string(line_) + ", column " +
                            std::to_string(offset_ - lineStart_ + 1) + "): '" + std::string(1, static_cast<char>(c)) +
                            "' is not a hex digit (0-9, A-F)");
      if (c == '\n') ++line_, lineStart_ = offset_ + 1;
    }
    decoder_.Update(Text, Size, Out);
  }
  void Finish(std::string& Out) { decoder_.Finish(Out); }

 private:
  THexTextDecoder decoder_;
  uint64_t offset_ = 0, line_ = 1, lineStart_ = 0;
};

// The action, the input (FILE or --in) and the output (--out); false (after a usage message)
// for anything else.
bool ParseArgs(const Command& command, const Args& args, bool& encode, std::string& file, std::string& out,
               int& status) {
  const Options opt(args, {"--in=", "--out="});
  const std::vector<std::string>& operands = opt.Operands();
  if (operands.empty()) {
    status = UsageError(command, "missing action (encode or decode)");
    return false;
  }
  if (operands[0] != "encode" && operands[0] != "decode") {
    status = UsageError(command, "unknown action '" + operands[0] + "'");
    return false;
  }
  encode = operands[0] == "encode";
  if (operands.size() > 2 || (operands.size() == 2 && opt.Has("--in"))) {
    status = UsageError(command, msg::kMoreThanOneInput);
    return false;
  }
  file = operands.size() == 2 ? operands[1] : opt.Value("--in");
  out = opt.Value("--out");
  return true;
}

int RunBase64(const Args& args) {
  bool encode;
  std::string file, outFile;
  int status;
  if (!ParseArgs(kBase64Command, args, encode, file, outFile, status)) return status;
  Input in(file);
  Output out(outFile);
  if (encode) {
    TBase64Encoder coder;
    CodeStream(coder, in, out);
    out.Write("\n", 1);
  } else {
    TBase64Decoder coder;
    CodeStream(coder, in, out);
  }
  out.Commit();
  return kExitOk;
}

int RunHex(const Args& args) {
  bool encode;
  std::string file, outFile;
  int status;
  if (!ParseArgs(kHexCommand, args, encode, file, outFile, status)) return status;
  Input in(file);
  Output out(outFile);
  if (encode) {
    THexLinesEncoder coder(16, "\n");
    CodeStream(coder, in, out);
  } else {
    CheckedHexDecoder coder;
    CodeStream(coder, in, out);
  }
  out.Commit();
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kBase64Command);
QZ_CLI_COMMAND(kHexCommand);

}  // namespace qz::cli
