#include "support/Cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qz::test {

std::string CliTemp(const std::string& prefix, const std::string& tag) {
  return testing::TempDir() + prefix + std::to_string(getpid()) + "_" + tag;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

CliRun RunQz(const std::string& args, const std::string& input) {
  const std::string in = CliTemp("qz_cli_run_", "stdin"), out = CliTemp("qz_cli_run_", "stdout"),
                    err = CliTemp("qz_cli_run_", "stderr");
  WriteFile(in, input);
  const std::string cmd = std::string("'") + QZ_CLI_PATH + "' " + args + " <'" + in + "' >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

}  // namespace qz::test
