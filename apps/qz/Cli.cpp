/*
 * Gives the tool's commands their common ground: the command list, option parsing, byte input and
 * output, passwords, a progress line and the signal set-up. Options turns the arguments into
 * canonical names with values and into operands, and throws UsageFault for what it cannot accept.
 * Output collects bytes, and Commit sends the rest and completes the file; an Output destroyed
 * before that drops what it still holds. The temporary file's name sits in one process-wide slot,
 * which OnStopSignal reads, so signals are held back while that slot changes.
 */
#include "Cli.h"
#include "ToolMessages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/SecureMem.h"
#include "framework/Streams.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {

// A function-local static is built on first use, so commands can be registered from static
// initializers of other files in any order.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

// The temporary file being written, for the signal handler: a fixed buffer, since the handler
// may only call async-signal-safe functions (unlink, _exit).
char g_tempPath[PATH_MAX + 1];
volatile sig_atomic_t g_haveTemp = 0;

// Exits with 128 plus the signal number, the shell's convention: 130 for SIGINT (2). _exit runs no
// destructors and flushes no stdio, which would not be allowed in a handler.
extern "C" void OnStopSignal(int sig) {
  if (g_haveTemp) ::unlink(g_tempPath);
  ::_exit(128 + sig);
}

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the stop signals back while the temporary file's name and its existence change
// together, so the handler never removes a file that is already the target, nor misses one.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  // Puts the earlier mask back rather than unblocking, so a signal blocked before stays blocked;
  // one that arrived meanwhile is delivered here.
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// The limit leaves room for the terminating zero. A file with a longer path is just not removed on
// a signal. There is one slot, so a second file replaces the first in it.
void RegisterTemp(const std::string& path) {
  if (path.empty() || path.size() > PATH_MAX) return;
  std::memcpy(g_tempPath, path.c_str(), path.size() + 1);
  g_haveTemp = 1;
}

using msg::IsStandardStream;
using msg::kStandardInput;
using msg::kStandardOutput;

constexpr size_t kOutputBuffer = 1 << 16;

}  // namespace

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

int UsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "qz %s: %s\n%s", command.name, message.c_str(), HelpPointer(command.name).c_str());
  return kExitUsage;
}

std::string HelpPointer(const std::string& command) {
  return command.empty() ? "Run 'qz help' for the commands.\n" : "Run 'qz help " + command + "' for its options.\n";
}

// Does not know which options take values, so --out -h counts as a request for help.
bool WantsHelp(const Args& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

// ---- Options ----

const std::string& Options::Empty() {
  static const std::string empty;
  return empty;
}

namespace {

// The entry of `known` for `name` ("--key" for "--key="), or nullptr.
const char* KnownOption(std::initializer_list<const char*> known, const std::string& name) {
  // An entry ending in '=' takes one value and one ending in '+' may be repeated. The mark is left
  // out of the comparison but returned with the entry, since the constructor reads it.
  for (const char* k : known) {
    const size_t n = std::strlen(k);
    const bool valued = n > 0 && (k[n - 1] == '=' || k[n - 1] == '+');
    if (name.size() == n - valued && name.compare(0, name.size(), k, name.size()) == 0) return k;
  }
  return nullptr;
}

}  // namespace

// Looks a spelling up as it stands, then through the aliases, then as a long option with one dash.
// Options and operands may be mixed until --.
Options::Options(const Args& args, std::initializer_list<const char*> known, std::initializer_list<Alias> aliases) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a.size() < 2 || a[0] != '-') {
      operands_.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string spelled = a.substr(0, eq);
    std::string name = spelled;
    const char* option = KnownOption(known, name);
    // Sets name to the alias's long form, so that duplicates and later lookups go by one name
    // whatever was typed.
    for (const Alias& alias : aliases)
      if (!option && spelled == alias.first) option = KnownOption(known, name = alias.second);
    // Accepts a single dash as openssl does: -pass is tried as --pass. Two-character options such
    // as -k are left out and need an entry or alias of their own.
    if (!option && spelled[1] != '-' && spelled.size() > 2) option = KnownOption(known, name = "-" + spelled);
    if (!option) throw UsageFault("unknown option '" + spelled + "'");
    const char last = option[std::strlen(option) - 1];
    const bool valued = last == '=' || last == '+';
    const bool repeatable = last == '+';
    std::string value;
    if (!valued) {
      if (eq != std::string::npos) throw UsageFault(spelled + " takes no value");
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      throw UsageFault(spelled + " needs a value");
    }
    // An empty path is most often an unset shell variable: reading or writing standard input or
    // output in its place would hang on the terminal or scatter the data, so '-' says that.
    if (value.empty() && (name == "--in" || name == "--out"))
      throw UsageFault(spelled + " needs a file name ('-' for standard " + (name == "--in" ? "input)" : "output)"));
    // A repeated flag changes nothing and is dropped, while a second value would leave it unclear
    // which one counts. The canonical name decides, so an alias and its long form count as a
    // repeat.
    if (!repeatable && Has(name)) {
      if (valued) throw UsageFault(spelled + " is given more than once");
      continue;
    }
    given_.push_back({name, value, spelled});
  }
}

std::vector<std::string> Options::Values(const std::string& name) const {
  std::vector<std::string> values;
  for (const Given& g : given_)
    if (g.name == name) values.push_back(g.value);
  return values;
}

bool Options::Has(const std::string& name) const {
  for (const Given& g : given_)
    if (g.name == name) return true;
  return false;
}

// The result refers to the stored value or to the fallback itself, so a temporary passed as
// fallback must not be outlived by the reference.
const std::string& Options::Value(const std::string& name, const std::string& fallback) const {
  for (const Given& g : given_)
    if (g.name == name) return g.value;
  return fallback;
}

std::string Options::Spelled(const std::string& name) const {
  for (const Given& g : given_)
    if (g.name == name) return g.spelled;
  return name;
}

bool ParseDecimal(const std::string& text, uint64_t max, uint64_t& value) {
  // Nineteen digits reach at most 9999999999999999999, below 2^64, so v cannot overflow and max
  // can be checked after the loop. Leading zeros count towards the length.
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  value = v;
  return true;
}

uint32_t DecimalOption(const std::string& option, const std::string& text, uint32_t lo, uint32_t hi) {
  uint64_t v = 0;
  if (!ParseDecimal(text, hi, v) || v < lo)
    throw UsageFault(option + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not '" +
                     text + "'");
  return static_cast<uint32_t>(v);
}

// ---- Input ----

Input::Input(const std::string& path) : name_(msg::InputName(path)) {
  if (!IsStandardStream(path)) file_ = std::make_unique<TFileStream>(path, fmOpenRead);
}

Input::~Input() = default;

// Fills the whole buffer unless the input ends, however small the pieces a pipe delivers, so a
// short count means the end. ReadAll relies on that.
size_t Input::Read(void* buffer, size_t size) {
  auto* p = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    int64_t n;
    if (file_) {
      n = file_->Read(p + got, static_cast<int64_t>(size - got));
    } else {
      n = ::read(0, p + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EReadError(std::string("Cannot read ") + kStandardInput + ". " + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::string Input::ReadAll() {
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const size_t n = Read(buf, sizeof buf);
    data.append(buf, n);
    if (n < sizeof buf) return data;
  }
}

// ---- Output ----

Output::Output(const std::string& path, Privacy privacy) : name_(IsStandardStream(path) ? kStandardOutput : path) {
  if (IsStandardStream(path)) return;
  struct stat st;
  // With kSecretWhenNew, an existing target is not treated as secret; a failing stat counts as a
  // new file.
  const bool secret =
      privacy == Privacy::kSecret || (privacy == Privacy::kSecretWhenNew && ::stat(path.c_str(), &st) != 0);
  // Held from before the file is created until its name is registered; a signal in between would
  // leave the file behind.
  SignalsHeld held;
  file_ = std::make_unique<TAtomicFileStream>(path, secret);
  RegisterTemp(file_->TempName());
}

// Does not flush: without Commit, the bytes still in buffer_ are lost, for standard output too.
Output::~Output() {
  if (!file_) return;
  SignalsHeld held;
  g_haveTemp = 0;
  file_.reset();
}

void Output::Flush() {
  Send(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void Output::Send(const char* p, size_t left) {
  if (file_) {
    file_->WriteBuffer(p, static_cast<int64_t>(left));
  } else {
    // write may accept part of the data: of 100000 bytes with 65536 taken, 34464 remain for the
    // next round. A result of 0 sets no errno, so it is reported as EIO.
    while (left > 0) {
      const ssize_t n = ::write(1, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw EWriteError(std::string("Cannot write ") + kStandardOutput + ". " + std::strerror(n < 0 ? errno : EIO));
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
}

void Output::Write(const void* data, size_t size) {
  if (committed_) throw EWriteError("Cannot write " + name_ + ". It is complete");
  // With 60000 bytes held, 10000 more would pass the limit of 65536, so the held bytes go out
  // first, keeping the order, and the new ones follow without being copied.
  if (buffer_.size() + size < kOutputBuffer) {
    buffer_.append(static_cast<const char*>(data), size);
    return;
  }
  Flush();
  Send(static_cast<const char*>(data), size);
}

void Output::Commit() {
  if (committed_) return;
  Flush();
  committed_ = true;
  if (!file_) return;
  SignalsHeld held;
  file_->Commit();
  g_haveTemp = 0;
}

std::string ReadInput(const std::string& path) { return Input(path).ReadAll(); }

// Looks at the value itself, then NAME-env, then NAME-file, which is read without a check that it
// was given. A variable set to nothing gives an empty secret; an unset one is a fault. From a
// file, the first line counts.
std::string SecretValue(const Options& opt, const std::string& Name) {
  if (opt.Has(Name)) return opt.Value(Name);
  const std::string env = Name + "-env";
  if (opt.Has(env)) {
    const std::string& var = opt.Value(env);
    const char* value = var.empty() ? nullptr : std::getenv(var.c_str());
    if (!value) throw UsageFault(msg::NoEnvironmentVariable(env, var));
    return value;
  }
  std::string text = ReadInput(opt.Value(Name + "-file"));
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

namespace {

std::string FirstLine(std::string text) {
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

// Splits at the first colon, so pass:a:b gives a:b and pass: an empty password. The colon tests
// keep a bare word such as pass from matching a kind.
std::string SecretFromSpec(const std::string& option, const std::string& spec) {
  const size_t colon = spec.find(':');
  const std::string kind = spec.substr(0, colon), rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (colon != std::string::npos && kind == "pass") return rest;
  if (colon != std::string::npos && kind == "file") {
    // An empty name would make ReadInput read standard input instead.
    if (rest.empty()) throw UsageFault(option + ": file: needs a file name");
    return FirstLine(ReadInput(rest));
  }
  if (colon != std::string::npos && kind == "env") {
    const char* value = rest.empty() ? nullptr : std::getenv(rest.c_str());
    if (!value) throw UsageFault(msg::NoEnvironmentVariable(option, rest));
    return value;
  }
  if (spec == "stdin") {
    // Byte by byte, so that nothing after the line is taken from a pipe that holds more.
    std::string line;
    // Input keeps no bytes of its own, so a new one per character loses nothing. FirstLine then
    // drops the carriage return of a CRLF line.
    char c;
    while (Input("").Read(&c, 1) == 1 && c != '\n') line += c;
    return FirstLine(line);
  }
  // The value may be the password itself, typed without its prefix: it is not repeated here.
  throw UsageFault(option + ": expected pass:TEXT, file:PATH, env:VAR or stdin");
}

bool HaveTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {

// The terminal with echo off for as long as this lives; restored on every path.
class TerminalNoEcho {
 public:
  explicit TerminalNoEcho(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &old_) != 0) return;
    termios quiet = old_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the line feed, so the next output starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH throws away input typed earlier. If the change fails, restore_ stays false and the
    // destructor leaves the terminal alone.
    restore_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~TerminalNoEcho() {
    if (restore_) ::tcsetattr(fd_, TCSAFLUSH, &old_);
  }
  TerminalNoEcho(const TerminalNoEcho&) = delete;
  TerminalNoEcho& operator=(const TerminalNoEcho&) = delete;

 private:
  int fd_;
  termios old_{};
  bool restore_ = false;
};

std::string AskOnce(int fd, const std::string& prompt) {
  // Echo goes off before the prompt shows, so that nothing typed after it is ever echoed.
  TerminalNoEcho quiet(fd);
  if (::write(fd, prompt.data(), prompt.size()) < 0)
    throw EReadError("Cannot write the terminal. " + std::string(std::strerror(errno)));
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EReadError("Cannot read a password from the terminal: it closed");
    if (c == '\n' || c == '\r') break;
    line += c;
  }
  return line;
}

}  // namespace

std::string PromptSecret(const std::string& prompt, bool confirm) {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw UsageFault("no password given, and no terminal to ask for one");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  std::string first = AskOnce(fd, prompt);
  if (confirm) {
    std::string second = AskOnce(fd, "Verifying - " + prompt);
    // Compared before the wipe, which destroys second.
    const bool same = second == first;
    SecureWipe(second);
    if (!same) {
      SecureWipe(first);
      throw EReadError("the passwords do not match");
    }
  }
  return first;
}

// ---- Progress ----

namespace {

// Monotonic, so setting the clock does not disturb the interval in Show. 12 s and 345678901 ns
// give 12345.
long long NowMs() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

Progress::Progress(bool wanted) : active_(wanted && ::isatty(2) == 1) {}

Progress::~Progress() { Done(); }

void Progress::Show(const std::string& text, bool now) {
  if (!active_) return;
  const long long t = NowMs();
  // After a text drawn at 1000 ms, one at 1150 is dropped and one at 1200 is drawn. The first
  // text, and the first after Done, is shown at once.
  if (!now && shown_ && t - last_ < 200) return;
  last_ = t;
  shown_ = true;
  const std::string line = "\r\033[K" + text;
  // Progress is a courtesy: a failure to show it is no failure of the work.
  if (::write(2, line.data(), line.size()) < 0) active_ = false;
}

void Progress::Done() {
  if (!active_ || !shown_) return;
  shown_ = false;
  static const char kClear[] = "\r\033[K";
  if (::write(2, kClear, sizeof kClear - 1) < 0) active_ = false;
}

void WriteOutput(const std::string& path, const std::string& bytes) {
  Output out(path);
  out.Write(bytes);
  out.Commit();
}

// ---- the process ----

void PrepareProcess() {
  // A closed standard descriptor would be reused by the next file opened, and output meant for
  // the terminal would land in it. The placeholder is opened the wrong way round, so every
  // transfer through it fails (EBADF) and is reported.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int placeholder = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (placeholder >= 0 && placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
  // A broken pipe and a file-size limit are write errors to report, not silent deaths.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  // Blocks the other stop signals while the handler runs, so a second one cannot interrupt it.
  for (int s : kStopSignals) sigaddset(&sa.sa_mask, s);
  for (int s : kStopSignals) {
    // A signal the caller set to be ignored (a background job, nohup) stays ignored.
    struct sigaction old;
    if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(s, &sa, nullptr);
  }
}

}  // namespace qz::cli
