// qz prime --bits N [--count K] and qz rand --bits N: probable primes and random numbers from
// the generator components, as upper-case hex, one per line.
#include <cstdint>
#include <memory>
#include <string>

#include "Cli.h"
#include "bigint/QZGtMath.h"
#include "framework/SysUtils.h"
#include "random/QZPrimes.h"
#include "random/QZRndGen.h"

namespace qz::cli {
namespace {

int RunPrime(const Args& args);
int RunRand(const Args& args);

const Command kPrimeCommand{
    "prime", "probable primes of a bit length",
    "usage: qz prime --bits N [--count K] [--out FILE]\n"
    "\n"
    "Writes K (default 1) probable primes of N bits (16 to 4096) to standard output (or the --out\n"
    "file), one per\n"
    "line, in upper-case hex. Each is the first prime at or above a random odd start of\n"
    "exactly N bits, so it has N bits, or N + 1 when the start lies above the last N-bit prime.\n",
    RunPrime};

const Command kRandCommand{
    "rand", "a random number of a bit length",
    "usage: qz rand --bits N [--out FILE]\n"
    "\n"
    "Writes a random number of exactly N bits (1 to 32768; the top bit is set, the others are\n"
    "uniform) to standard output (or the --out file) in upper-case hex, then a newline.\n",
    RunRand};

struct BitsOptions {
  int32_t bits = 0;
  int32_t count = 1;
  std::string out;
};

// Parses --bits N and, when allowed, --count K; false (after a usage message) for anything else.
bool Parse(const Command& command, const Args& args, bool allowCount, int32_t minBits, int32_t maxBits,
           BitsOptions& options, int& status) {
  bool haveBits = false;
  const Options opt(args, allowCount ? std::initializer_list<const char*>{"--bits=", "--count=", "--out="}
                                     : std::initializer_list<const char*>{"--bits=", "--out="});
  if (!opt.Operands().empty()) {
    status = UsageError(command, "unexpected argument '" + opt.Operands()[0] + "'");
    return false;
  }
  options.out = opt.Value("--out");
  for (const char* name : {"--bits", "--count"}) {
    if (!opt.Has(name)) continue;
    const bool isBits = name[2] == 'b';
    const std::string& text = opt.Value(name);
    int32_t value = 0;
    bool number = !text.empty() && text.size() <= 9;
    for (char c : text) number &= c >= '0' && c <= '9';
    if (number) value = StrToInt(text);
    if (isBits) {
      if (!number || value < minBits || value > maxBits) {
        status = UsageError(command, "--bits must be a number from " + IntToStr(minBits) + " to " +
                                         IntToStr(maxBits) + ", not '" + text + "'");
        return false;
      }
      options.bits = value;
      haveBits = true;
    } else {
      if (!number || value < 1) {
        status = UsageError(command, "--count must be a positive number, not '" + text + "'");
        return false;
      }
      options.count = value;
    }
  }
  if (!haveBits) {
    status = UsageError(command, "missing --bits");
    return false;
  }
  return true;
}

// Upper-case hex without leading zeros.
std::string Hex(const TGiantInt* g) {
  const std::string text = GiantIntToHex(g, false);
  const size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? "0" : text.substr(first);
}

struct GiantDeleter {
  void operator()(GiantInt g) const { FreeGiantInt(g); }
};

int RunPrime(const Args& args) {
  BitsOptions options;
  int status;
  if (!Parse(kPrimeCommand, args, true, 16, 4096, options, status)) return status;
  TQZ_PrimeGenerator generator(nullptr);
  std::unique_ptr<TGiantInt, GiantDeleter> p(NewGiantInt());
  Output out(options.out);
  for (int32_t i = 0; i < options.count; ++i) {
    generator.GenerateRandom(p.get(), options.bits);
    out.Write(Hex(p.get()) + "\n");
    out.Flush();  // each prime as soon as it is found
  }
  out.Commit();
  return kExitOk;
}

int RunRand(const Args& args) {
  BitsOptions options;
  int status;
  if (!Parse(kRandCommand, args, false, 1, kGiantIntBits, options, status)) return status;
  TQZ_RandomGenerator generator(nullptr);
  std::unique_ptr<TGiantInt, GiantDeleter> r(NewGiantInt());
  generator.GenerateRandom(r.get(), options.bits, true, false);
  WriteOutput(options.out, Hex(r.get()) + "\n");
  return kExitOk;
}

}  // namespace

QZ_CLI_COMMAND(kPrimeCommand);
QZ_CLI_COMMAND(kRandCommand);

}  // namespace qz::cli
