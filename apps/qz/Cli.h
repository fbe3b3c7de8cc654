// The command-line tool's commands. Each apps/qz/cmd_<name>.cpp registers its commands with
// QZ_CLI_COMMAND; main() dispatches on the first argument.
//
// Exit codes, the same for every command: 0 success; 1 bad input or a failed operation (the
// library's one-line message on standard error); 2 bad usage (a line on standard error, and the
// command's help).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

// Reads a whole file, or standard input for "" or "-". Raises qz::EFOpenError when it cannot.
std::string ReadInput(const std::string& path);
// Writes bytes to a file (created or truncated), or to standard output for "" or "-".
void WriteOutput(const std::string& path, const std::string& bytes);

// Prints "qz <command>: <message>" and the command's help to standard error; returns kExitUsage.
int UsageError(const Command& command, const std::string& message);

// True when the arguments ask for help (-h or --help anywhere).
bool WantsHelp(const Args& args);

}  // namespace qz::cli

#define QZ_CLI_CONCAT2(a, b) a##b
#define QZ_CLI_CONCAT(a, b) QZ_CLI_CONCAT2(a, b)
#define QZ_CLI_COMMAND(...) \
  static const bool QZ_CLI_CONCAT(qz_cli_registered_, __LINE__) = ::qz::cli::RegisterCommand({__VA_ARGS__})
