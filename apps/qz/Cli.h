// The command-line tool's commands and the few pieces every command is built from. Each
// apps/qz/cmd_<name>.cpp registers its commands with QZ_CLI_COMMAND; main() dispatches on the
// first argument.
//
// Exit codes, the same for every command: 0 success; 1 bad input or a failed operation (the
// library's one-line message on standard error, naming the file); 2 bad usage (a line on
// standard error naming the option, and a line pointing to `qz help COMMAND`); 128 + N when signal N (SIGINT,
// SIGTERM, SIGHUP) stops the tool, after removing the output file being written.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A usage error: main prints "qz COMMAND: <message>" and a line pointing to the command's help,
// and exits 2.
class UsageFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prints "qz <command>: <message>" and HelpPointer to standard error; returns kExitUsage. The
// whole help would bury the one line that says what is wrong.
int UsageError(const Command& command, const std::string& message);
// The line after a usage error that says where the help is: for a command, or ("") the tool.
std::string HelpPointer(const std::string& command);

// True when the arguments ask for help (-h or --help anywhere).
bool WantsHelp(const Args& args);

// The arguments of a command, split into options and the rest, as users of openssl expect:
// "--key HEX" and "--key=HEX" are the same; "--" ends the options; "-" alone is an operand
// (standard input or output). Each name in `known` is an option; a trailing "=" marks one that
// takes a value ("--key="), a trailing "+" one that takes a value and may be repeated
// ("--subject+"), the others are flags ("-e", "--all"). An unknown option, a missing value, a
// value given to a flag, or a valued option given twice raise UsageFault naming it.
//
// The spellings of openssl are taken too, where they do not clash with ours: a single-dash word
// "-in" is "--in" when the command knows "--in" (so "-sha256", "-pbkdf2", "-out FILE"), and
// `aliases` maps other spellings to our names ({"-k", "--pass"}, {"-a", "--base64"}). A name in
// `known` that starts with a single dash ("-pass=") is an option of its own, never rewritten.
// Messages name the option as the user wrote it.
using Alias = std::pair<const char*, const char*>;

class Options {
 public:
  Options(const Args& args, std::initializer_list<const char*> known, std::initializer_list<Alias> aliases = {});

  bool Has(const std::string& name) const;
  // The option's value, or `fallback` when it was not given.
  const std::string& Value(const std::string& name, const std::string& fallback = Empty()) const;
  // Every value of a repeatable option, in the order given.
  std::vector<std::string> Values(const std::string& name) const;
  // The arguments that are not options, in order.
  const std::vector<std::string>& Operands() const { return operands_; }
  // The option as the user wrote it ("-k" for "--pass"), for messages; `name` when not given.
  std::string Spelled(const std::string& name) const;

 private:
  static const std::string& Empty();
  struct Given {
    std::string name, value, spelled;  // our name, its value, the name as the user wrote it
  };
  std::vector<Given> given_;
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
// `privacy` kSecret makes the file readable by its owner only; kSecretWhenNew does so for a file
// that does not exist yet (decrypted plaintext), and keeps the mode of one that does. Every write is checked: a full
// disk, a closed or broken standard output, raise EWriteError naming the output and the reason.
enum class Privacy { kShared, kSecret, kSecretWhenNew };

class Output {
 public:
  explicit Output(const std::string& path, Privacy privacy = Privacy::kShared);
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

// A count written in decimal: digits only, no sign, no spaces, at most `max`; false otherwise.
// Every decimal option of the tool is read here.
bool ParseDecimal(const std::string& text, uint64_t max, uint64_t& value);
// The value of a decimal option from `lo` to `hi`; otherwise UsageFault "OPTION must be a number
// from LO to HI, not 'TEXT'".
uint32_t DecimalOption(const std::string& option, const std::string& text, uint32_t lo, uint32_t hi);

// The whole input at once (small inputs only), and one whole output written and committed.
std::string ReadInput(const std::string& path);
void WriteOutput(const std::string& path, const std::string& bytes);

// A secret given as `Name` (e.g. --pass), as `Name`-file (the file's first line, without the
// line end) or as `Name`-env (an environment variable), so that it need not stand in the
// command line, where any user of the machine can read it. The command checks that one is given.
std::string SecretValue(const Options& opt, const std::string& Name);

// A secret in the form of openssl's -pass and -passin: "pass:TEXT", "file:PATH" (its first
// line), "env:VAR", "stdin" (the first line of standard input). `option` names it in messages,
// which never show the secret itself.
std::string SecretFromSpec(const std::string& option, const std::string& spec);

// True when the tool can talk to a user: a controlling terminal it can open.
bool HaveTerminal();
// Asks for a secret on the terminal without echo (`prompt`, then the answer); with `confirm`, a
// second time ("Verifying - " and the prompt), and the two must match. UsageFault when there is
// no terminal, EReadError when the answers differ or the terminal closes.
std::string PromptSecret(const std::string& prompt, bool confirm);

// Progress of long work on standard error, when it is a terminal and not silenced (-q): one
// line rewritten in place, cleared when the work is done or the object dies.
class Progress {
 public:
  explicit Progress(bool wanted);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  bool Active() const { return active_; }
  // Shows `text` in place of what was shown (at most a few times a second, unless `now`).
  void Show(const std::string& text, bool now = false);
  void Done();

 private:
  bool active_;
  bool shown_ = false;
  long long last_ = 0;
};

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
