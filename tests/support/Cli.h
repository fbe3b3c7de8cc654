// Running the built command-line tool from tests: arguments, standard input, and what it wrote
// and returned.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qz::test {

struct CliRun {
  int status = -1;  // the exit code, or -1 when the tool did not exit normally
  std::string out, err;
};

// A path in the test temporary directory, unique to this process: `prefix` names the test file,
// `tag` the use.
std::string CliTemp(const std::string& prefix, const std::string& tag);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

// Runs `qz ARGS` (ARGS as shell words, quoted by the caller) with `input` on standard input.
CliRun RunQz(const std::string& args, const std::string& input = "");

// Runs `qz ARGS...` on a pseudo-terminal of its own, as a user at a terminal would, answering
// each prompt that ends in "password:" with the next of `answers`. `out` is everything the tool
// wrote to the terminal (standard output and error together); a status of 104 says that an
// answer was echoed. Needs Python 3 (HaveTerminalRunner).
bool HaveTerminalRunner();
CliRun RunQzOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& answers = {});

// Writes `n` bytes of a fixed pseudo-random sequence to `path`; returns the path.
std::string WriteRandomFile(const std::string& path, size_t n, unsigned seed);

}  // namespace qz::test
