// The command-line tool's commands and the few pieces every command is built from. Each
// apps/qz/cmd_<name>.cpp registers its commands with QZ_CLI_COMMAND; main() dispatches on the
// first argument.
//
// Exit codes, the same for every command: 0 success; 1 bad input or a failed operation (the
// library's one-line message on standard error, naming the file); 2 bad usage (a line on
// standard error naming the option, and the command's help); 128 + N when signal N (SIGINT,
// SIGTERM, SIGHUP) stops the tool, after removing the output file being written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
class TAtomicFileStream;
class TFileStream;
}  // namespace qz

namespace qz::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;  // the arguments after the command name

struct Command {
  const char* name;     // "base64"
  const char* summary;  // one line for the tool's --help
  const char* help;     // the command's --help text (usage and options)
  int (*run)(const Args& args);
};

// Registers a command; used through QZ_CLI_COMMAND at namespace scope.
bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// A usage error: main prints "qz COMMAND: <message>" and the command's help, and exits 2.
class UsageFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prints "qz <command>: <message>" and the command's help to standard error; returns kExitUsage.
int UsageError(const Command& command, const std::string& message);

// True when the arguments ask for help (-h or --help anywhere).
bool WantsHelp(const Args& args);

// The arguments of a command, split into options and the rest, as users of openssl expect:
// "--key HEX" and "--key=HEX" are the same; "--" ends the options; "-" alone is an operand
// (standard input or output). Each name in `known` is an option; a trailing "=" marks one that
// takes a value ("--key="), a trailing "+" one that takes a value and may be repeated
// ("--subject+"), the others are flags ("-e", "--all"). An unknown option, a missing value, a
// value given to a flag, or a valued option given twice raise UsageFault naming it.
class Options {
 public:
  Options(const Args& args, std::initializer_list<const char*> known);

  bool Has(const std::string& name) const;
  // The option's value, or `fallback` when it was not given.
  const std::string& Value(const std::string& name, const std::string& fallback = Empty()) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> Values(const std::string& name) const;
  // The arguments that are not options, in order.
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  static const std::string& Empty();
  std::vector<std::pair<std::string, std::string>> given_;
  std::vector<std::string> operands_;
};

// A source of bytes: a file, or standard input for "" or "-". Opening a file that cannot be read
// (missing, a directory, no permission) raises EFOpenError naming it; a failed read raises
// EReadError naming it and the reason.
class Input {
 public:
  explicit Input(const std::string& path);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Fills `buffer` with up to `size` bytes; fewer only at the end of the input (0 once it is
  // reached).
  size_t Read(void* buffer, size_t size);
  // The rest of the input at once: for what is small by nature (keys, certificates).
  std::string ReadAll();
  // "standard input", or the path as given.
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::unique_ptr<TFileStream> file_;
};

// A sink of bytes: a file, or standard output for "" or "-". A file is written to a temporary
// file beside it and replaces the target only at Commit(), so the target is unchanged after a
// failure or an interrupt, and "--in F --out F" reads the old F while the new one is written.
// `secret` makes the file readable by its owner only. Every write is checked: a full disk, a
// closed or broken standard output, raise EWriteError naming the output and the reason.
class Output {
 public:
  explicit Output(const std::string& path, bool secret = false);
  ~Output();  // without Commit(): the temporary file is removed, the target stays as it was
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const void* data, size_t size);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Everything written reaches the target: the buffer is flushed, a file is renamed over it.
  void Commit();
  // Sends what is buffered now (before a message on standard error, say).
  void Flush();
  // "standard output", or the path as given.
  const std::string& Name() const { return name_; }

 private:
  void Send(const char* data, size_t size);
  std::string name_;
  std::unique_ptr<TAtomicFileStream> file_;
  std::string buffer_;
  bool committed_ = false;
};

// The whole input at once (small inputs only), and one whole output written and committed.
std::string ReadInput(const std::string& path);
void WriteOutput(const std::string& path, const std::string& bytes);

// A secret given as `Name` (e.g. --pass), as `Name`-file (the file's first line, without the
// line end) or as `Name`-env (an environment variable), so that it need not stand in the
// command line, where any user of the machine can read it. The command checks that one is given.
std::string SecretValue(const Options& opt, const std::string& Name);

// Set-up main() does before any command runs: standard descriptors that are closed are taken by
// placeholders that refuse every transfer (so no file the tool opens lands on them and a write
// to a closed standard output fails instead of vanishing), SIGPIPE is ignored so a broken pipe
// is a write error, and SIGINT/SIGTERM/SIGHUP remove the live temporary file before exiting.
void PrepareProcess();

}  // namespace qz::cli

#define QZ_CLI_CONCAT2(a, b) a##b
#define QZ_CLI_CONCAT(a, b) QZ_CLI_CONCAT2(a, b)
#define QZ_CLI_COMMAND(...) \
  static const bool QZ_CLI_CONCAT(qz_cli_registered_, __LINE__) = ::qz::cli::RegisterCommand({__VA_ARGS__})
