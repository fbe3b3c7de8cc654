/*
 * Runs the qz command line: the first argument selects an entry of the Commands() table, and the
 * arguments after it go to that entry's run function, whose return value becomes the exit status.
 * Help and version requests are answered here through stdio. Dispatch turns usage mistakes and
 * exceptions derived from std::exception into a message and a status. PrepareProcess runs before
 * any of this, and main flushes stdout last, so a failed write can still turn success into
 * failure.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Cli.h"
#include "HelpExamples.h"
#include "core/internal/QZVersion.h"

namespace {

using namespace qz::cli;

void PrintToolHelp(FILE* to) {
  std::fprintf(to, "usage: qz COMMAND [ARGS...]\n       qz help COMMAND\n       qz --version\n\ncommands:\n");
  for (const Command& c : Commands()) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  std::fprintf(to, "\nRun 'qz help COMMAND' or 'qz COMMAND --help' for a command's options.\n");
}

void PrintCommandHelp(const Command& c) {
  std::fputs(c.help, stdout);
  // An empty string means no examples and drops the heading. The pointer is dereferenced at once,
  // so CommandExamples must not return null.
  if (const char* examples = CommandExamples(c.name); *examples) std::printf("\nexamples:\n%s", examples);
}

const Command* FindCommand(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    PrintToolHelp(stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") {
    if (name == "help" && argc > 2) {
      const Command* c = FindCommand(argv[2]);
      if (!c || argc > 3) {
        // An unknown name is reported ahead of surplus arguments. For a known command the format
        // has no %s, and fprintf ignores the extra argument.
        std::fprintf(stderr, c ? "qz help: one command at a time\n" : "qz help: unknown command '%s'\n", argv[2]);
        std::fputs(HelpPointer("").c_str(), stderr);
        return kExitUsage;
      }
      PrintCommandHelp(*c);
      return kExitOk;
    }
    PrintToolHelp(stdout);
    return kExitOk;
  }
  if (name == "--version" || name == "version") {
    std::printf("qz %s\n", QZ_VERSION_STRING);
    return kExitOk;
  }
  for (const Command& c : Commands()) {
    if (name != c.name) continue;
    const Args args(argv + 2, argv + argc);
    if (WantsHelp(args)) {
      PrintCommandHelp(c);
      return kExitOk;
    }
    try {
      return c.run(args);
    } catch (const UsageFault& e) {
      return UsageError(c, e.what());
    } catch (const std::exception& e) {
      // Text the command left in the stdio buffer goes out before the error message.
      std::fflush(stdout);
      std::fprintf(stderr, "qz %s: %s\n", c.name, e.what());
      return kExitFailure;
    }
  }
  std::fprintf(stderr, "qz: unknown command '%s'\n", name.c_str());
  std::fputs(HelpPointer("").c_str(), stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  int status = Dispatch(argc, argv);
  // What went through stdio (help, version) is checked like every other write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "qz: Cannot write standard output. %s\n", std::strerror(errno));
    // A failure status from the command is kept; only success is replaced.
    if (status == kExitOk) status = kExitFailure;
  }
  return status;
}
