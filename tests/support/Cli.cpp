/*
 * Runs a child program through the shell and hands back its exit status and output by way of
 * scratch files. RunQz redirects the three standard streams to such files, while RunQzOnTerminal
 * writes a Python script that gives the child a pseudo-terminal and types the answers. Both wait
 * for the command, read the files back and then delete them. Scratch names repeat within a
 * process, so its runs must follow one another and not overlap.
 */
#include "support/Cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace qz::test {

std::string CliTemp(const std::string& prefix, const std::string& tag) {
  return testing::TempDir() + prefix + std::to_string(getpid()) + "_" + tag;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of the statement, so a command started
// next reads the whole file.
void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

CliRun RunQz(const std::string& args, const std::string& input) {
  const std::string in = CliTemp("qz_cli_run_", "stdin"), out = CliTemp("qz_cli_run_", "stdout"),
                    err = CliTemp("qz_cli_run_", "stderr");
  WriteFile(in, input);
  // In a session of its own the tool has no terminal, as in CI: a run that would ask for a
  // password fails instead of waiting on the developer's terminal.
  const std::string cmd =
      std::string("setsid -w '") + QZ_CLI_PATH + "' " + args + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  CliRun r;
  // std::system gives a wait status, not the exit code: on Linux, exit code 3 arrives as 768.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

bool HaveTerminalRunner() { return std::system("python3 -c 'import pty' >/dev/null 2>&1") == 0; }

CliRun RunQzOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers) {
  const std::string script = CliTemp("qz_cli_pty_", "py"), out = CliTemp("qz_cli_pty_", "out");
  // `pending` is cut just past each matched prompt (9 is the length of "password:"), so one prompt
  // cannot use up two answers; `seen` keeps everything for the output and the echo check. A read
  // error counts as the end of output, since Linux reports the closed terminal that way.
  WriteFile(script, R"(import os, pty, sys
answers = [a for a in sys.argv[1].split(',') if a]
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[3], sys.argv[3:])
seen = b''
pending = b''
def more():
    global seen, pending
    try:
        data = os.read(fd, 1024)
    except OSError:
        data = b''
    seen += data
    pending += data
    return data
for a in answers:
    while b'password:' not in pending and more():
        pass
    if b'password:' not in pending:
        break
    pending = pending[pending.index(b'password:') + 9:]
    os.write(fd, a.encode() + b'\n')
while more():
    pass
_, status = os.waitpid(pid, 0)
open(sys.argv[2], 'wb').write(seen)
echoed = any(a.encode() in seen for a in answers)
sys.exit(104 if echoed else os.WEXITSTATUS(status))
)");
  // The script splits this at commas and drops empty pieces, so an answer must be non-empty and
  // hold no comma or single quote.
  std::string answer;
  for (const std::string& a : answers) answer += (answer.empty() ? "" : ",") + a;
  std::string cmd = "python3 '" + script + "' '" + answer + "' '" + out + "' '" + QZ_CLI_PATH + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  const int raw = std::system((cmd + " >/dev/null 2>&1").c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out);
  std::remove(script.c_str());
  std::remove(out.c_str());
  return r;
}

std::string WriteRandomFile(const std::string& path, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data(n, '\0');
  // Keeps the low byte of each 32-bit output; the standard fixes this generator's sequence, so a
  // seed gives the same bytes everywhere.
  for (char& c : data) c = static_cast<char>(rng());
  WriteFile(path, data);
  return path;
}

}  // namespace qz::test
