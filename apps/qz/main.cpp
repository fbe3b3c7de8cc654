#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>

#include "Cli.h"
#include "framework/SysUtils.h"

namespace qz::cli {

namespace {
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

void PrintToolHelp(FILE* to) {
  std::fprintf(to, "usage: qz COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : Commands()) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(to, "\nRun 'qz COMMAND --help' for a command's options.\n");
}
}  // namespace

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

std::string ReadInput(const std::string& path) {
  if (path.empty() || path == "-") {
    std::string data;
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(0, buf, sizeof buf);
      if (n < 0) throw EReadError("Cannot read standard input");
      if (n == 0) break;
      data.append(buf, static_cast<size_t>(n));
    }
    return data;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + path + "\"");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteOutput(const std::string& path, const std::string& bytes) {
  if (path.empty() || path == "-") {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      throw EWriteError("Cannot write standard output");
    std::fflush(stdout);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EFCreateError("Cannot create file \"" + path + "\"");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw EWriteError("Cannot write file \"" + path + "\"");
}

int UsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "qz %s: %s\n\n%s", command.name, message.c_str(), command.help);
  return kExitUsage;
}

bool WantsHelp(const Args& args) {
  for (const std::string& a : args)
    if (a == "-h" || a == "--help") return true;
  return false;
}

}  // namespace qz::cli

int main(int argc, char** argv) {
  using namespace qz::cli;
  if (argc < 2) {
    PrintToolHelp(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    PrintToolHelp(stdout);
    return kExitOk;
  }
  for (const Command& c : Commands()) {
    if (name != c.name) continue;
    const Args args(argv + 2, argv + argc);
    if (WantsHelp(args)) {
      std::fputs(c.help, stdout);
      return kExitOk;
    }
    try {
      return c.run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qz %s: %s\n", c.name, e.what());
      return kExitFailure;
    }
  }
  std::fprintf(stderr, "qz: unknown command '%s'\n\n", name.c_str());
  PrintToolHelp(stderr);
  return kExitUsage;
}
