// The tool's own messages that more than one command says, each written once here so that every
// command says it the same way. A message is the text after "qz COMMAND: "; the library's own
// messages (files that cannot be opened, keys that do not fit) come from the library.
#pragma once

#include <string>

#include "Cli.h"

namespace qz::cli::msg {

// What "-" or no file name stands for, in messages.
inline constexpr char kStandardInput[] = "standard input";
inline constexpr char kStandardOutput[] = "standard output";

inline bool IsStandardStream(const std::string& path) { return path.empty() || path == "-"; }
// "standard input", or the path as given / in quotes.
inline std::string InputName(const std::string& path) { return IsStandardStream(path) ? kStandardInput : path; }
inline std::string QuotedInputName(const std::string& path) {
  return IsStandardStream(path) ? kStandardInput : "'" + path + "'";
}

inline constexpr char kMoreThanOneInput[] = "more than one input given";
inline constexpr char kMissingSubcommand[] = "missing subcommand";

inline std::string UnexpectedArgument(const std::string& argument) { return "unexpected argument '" + argument + "'"; }
inline std::string UnknownSubcommand(const std::string& name) { return "unknown subcommand '" + name + "'"; }
inline std::string UnknownDigest(const std::string& name) { return "unknown --digest '" + name + "'"; }
// A required option left out: "missing --key".
inline std::string Missing(const std::string& option) { return "missing " + option; }
// None of what the command needs one of: "no cipher given (--cipher)".
inline std::string NoneGiven(const std::string& what, const std::string& option) {
  return "no " + what + " given (" + option + ")";
}
inline std::string NoEnvironmentVariable(const std::string& option, const std::string& variable) {
  return option + ": no environment variable '" + variable + "'";
}

// A usage error raised where returning one is awkward; main reports it as UsageError does.
[[noreturn]] inline void Refuse(const std::string& message) { throw UsageFault(message); }

}  // namespace qz::cli::msg
