// qz prime --bits N [--count K] and qz rand --bits N: probable primes and random numbers from
// the generator components, as upper-case hex, one per line.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "Chunked.h"
#include "Cli.h"
#include "ToolMessages.h"
#include "bigint/QZGtMath.h"
#include "coding/QZBase64.h"
#include "coding/QZUtils.h"
#include "framework/Random.h"
#include "framework/SysUtils.h"
#include "random/QZPrimes.h"
#include "random/QZRndGen.h"

namespace qz::cli {
namespace {

// Produces random primes, numbers and byte strings for two commands. RunPrime and the --bits form
// of RunRand both take their options through Parse, have a generator fill a big integer and print
// it through Hex. The byte form of RunRand goes to RandomBytes instead, which draws and writes its
// data piece by piece. Parse reports a bad option itself and leaves the exit code in status, so
// its callers just return that.
int RunPrime(const Args& args);
int RunRand(const Args& args);

// The bit limits in this text are also the numbers RunPrime hands to Parse, so a change to one
// needs the other.
const Command kPrimeCommand{
    "prime", "probable primes of a bit length",
    // clang-format off
    "usage: qz prime --bits N [--count K] [--out FILE]\n"
    "\n"
    "Writes K (default 1) probable primes of N bits (16 to 4096) to standard output (or the --out\n"
    "file), one per\n"
    "line, in upper-case hex. Each is the first prime at or above a random odd start of\n"
    "exactly N bits, so it has N bits, or N + 1 when the start lies above the last N-bit prime.\n",
    // clang-format on
    RunPrime};

const Command kRandCommand{
    "rand", "random bytes, or a random number of a bit length",
    // clang-format off
    "usage: qz rand [--hex | --base64] [--out FILE] N\n"
    "       qz rand --bits N [--out FILE]\n"
    "\n"
    "With N alone: N random bytes (0 to 1073741824) from the system's random source, as they are,\n"
    "or in hex (--hex: lower-case pairs, then a newline) or Base64 (--base64: lines of 64, as\n"
    "openssl rand -base64 writes them), to standard output or the --out file. -hex and -base64\n"
    "work too.\n"
    "With --bits: a random number of exactly N bits (1 to 32768; the top bit is set, the others\n"
    "are uniform) in upper-case hex, then a newline.\n",
    // clang-format on
    RunRand};

// Filled by Parse. The defaults matter for what the user leaves out: count stays 1 without
// --count.
struct BitsOptions {
  int32_t bits = 0;
  int32_t count = 1;
  std::string out;
};

// Parses --bits N and, when allowed, --count K; false (after a usage message) for anything else.
bool Parse(const Command& command, const Args& args, bool allowCount, int32_t minBits, int32_t maxBits,
           BitsOptions& options, int& status) {
  // The list decides which options exist for the command: rand passes allowCount as false, so
  // --count is not declared for it. A trailing = marks an option that takes a value.
  const Options opt(args, allowCount ? std::initializer_list<const char*>{"--bits=", "--count=", "--out="}
                                     : std::initializer_list<const char*>{"--bits=", "--out="});
  if (!opt.Operands().empty()) {
    status = UsageError(command, msg::UnexpectedArgument(opt.Operands()[0]));
    return false;
  }
  options.out = opt.Value("--out");
  try {
    // Raised inside the try so that a missing --bits ends in the same usage message as a malformed
    // one.
    if (!opt.Has("--bits")) msg::Refuse(msg::Missing("--bits"));
    options.bits = static_cast<int32_t>(
        DecimalOption("--bits", opt.Value("--bits"), static_cast<uint32_t>(minBits), static_cast<uint32_t>(maxBits)));
    if (opt.Has("--count"))
      options.count = static_cast<int32_t>(DecimalOption("--count", opt.Value("--count"), 1, 1000000));
  } catch (const UsageFault& e) {
    status = UsageError(command, e.what());
    return false;
  }
  return true;
}

// Upper-case hex without leading zeros.
std::string Hex(const TGiantInt* g) {
  const std::string text = GiantIntToHex(g, false);
  // For example "000A3" gives first = 3 and so "A3", while "0000" has no such position and gives
  // "0" rather than an empty line.
  const size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

int RunPrime(const Args& args) {
  BitsOptions options;
  int status;
  // status has no value until Parse fails, so it may be read only on this path.
  if (!Parse(kPrimeCommand, args, true, 16, 4096, options, status)) return status;
  TQZ_PrimeGenerator generator(nullptr);
  TGiantIntPtr p = MakeGiantInt();
  Output out(options.out);
  for (int32_t i = 0; i < options.count; ++i) {
    generator.GenerateRandom(p.get(), options.bits);
    out.Write(Hex(p.get()) + "\n");
    out.Flush();  // each prime as soon as it is found
  }
  // Reached only when all the primes are written; an exception in the loop leaves before it.
  out.Commit();
  return kExitOk;
}

// N random bytes in pieces, so that memory stays flat whatever N.
int RandomBytes(const Options& opt, const std::string& countText) {
  if (opt.Has("--hex") && opt.Has("--base64")) throw UsageFault("--hex and --base64 exclude each other");
  uint64_t count = 0;
  // The bound is 2^30 = 1073741824, the figure the message and the usage text give.
  if (!ParseDecimal(countText, uint64_t{1} << 30, count))
    throw UsageFault("N must be a number of bytes from 0 to 1073741824, not '" + countText + "'");
  Output out(opt.Value("--out"));
  TBase64Lines base64;
  std::string piece, text;
  // The body runs once even for N = 0, so that --hex still writes its newline and --base64 still
  // calls Finish. For N = 100000 the pieces are 49152, 49152 and 1696 bytes.
  do {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, 48 * 1024));
    piece.resize(n);
    for (char& c : piece) c = static_cast<char>(RandomBelow(256));
    // Taken off before the text is made, so that count == 0 below means this is the last piece.
    count -= n;
    text.clear();
    if (opt.Has("--hex")) {
      // Two digits per byte, so a full piece gives 98304 characters. Pieces join without a break,
      // and the newline follows the last one only.
      text = LowerCase(BytesToHexStr(piece.data(), static_cast<int32_t>(piece.size())));
      if (count == 0) text += "\n";
    } else if (opt.Has("--base64")) {
      // base64 lives outside the loop because it carries its state from piece to piece. A full
      // piece is 3 * 16384 bytes, which Base64 turns into 65536 characters without padding, or
      // 1024 lines of 64.
      base64.Update(piece.data(), piece.size(), text);
      if (count == 0) base64.Finish(text);
    } else {
      text = piece;
    }
    out.Write(text);
  } while (count > 0);
  out.Commit();
  return kExitOk;
}

int RunRand(const Args& args) {
  const Options opt(args, {"--bits=", "--out=", "--hex", "--base64"});
  if (!opt.Has("--bits")) {
    // Exactly one operand is wanted. With none the message asks for N or --bits; with two or more
    // it names the second.
    if (opt.Operands().size() != 1)
      return UsageError(kRandCommand, opt.Operands().empty() ? "missing N (bytes) or --bits"
                                                             : msg::UnexpectedArgument(opt.Operands()[1]));
    return RandomBytes(opt, opt.Operands()[0]);
  }
  // Checked before Parse, whose option list for rand has neither of the two, so that the user gets
  // this more exact message.
  if (opt.Has("--hex") || opt.Has("--base64"))
    return UsageError(kRandCommand,
                      std::string(opt.Has("--hex") ? "--hex" : "--base64") + " goes with N bytes, not --bits");
  BitsOptions options;
  int status;
  // Parse reads the same arguments again with the narrower list, which also turns away an operand
  // given next to --bits.
  if (!Parse(kRandCommand, args, false, 1, kGiantIntBits, options, status)) return status;
  TQZ_RandomGenerator generator(nullptr);
  TGiantIntPtr r = MakeGiantInt();
  generator.GenerateRandom(r.get(), options.bits, true, false);
  WriteOutput(options.out, Hex(r.get()) + "\n");
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kPrimeCommand);
QZ_CLI_COMMAND(kRandCommand);

}  // namespace qz::cli
