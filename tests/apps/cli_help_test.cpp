// The tool's help: `qz help COMMAND` is `qz COMMAND --help` for every command, each ends with
// examples, and every example runs as written in a directory holding the files it names.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/Cli.h"

namespace qz {
namespace {

using test::RunQz;

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  std::istringstream lines(RunQz("--help").out);
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "commands:")
      inList = true;
    else if (line.empty())
      inList = false;
    else if (inList)
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

std::vector<std::string> Examples(const std::string& help) {
  std::vector<std::string> out;
  const size_t at = help.find("\nexamples:\n");
  if (at == std::string::npos) return out;
  std::istringstream lines(help.substr(at + 11));
  for (std::string line; std::getline(lines, line);) out.push_back(line.substr(2));
  return out;
}

TEST(CliHelp, EveryCommandHasHelpWithExamples) {
  const std::vector<std::string> names = CommandNames();
  ASSERT_GE(names.size(), 12u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const test::CliRun help = RunQz("help " + name), dashed = RunQz(name + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, dashed.out);
    EXPECT_EQ(help.out.rfind("usage: qz " + name, 0), 0u);
    const std::vector<std::string> examples = Examples(help.out);
    ASSERT_FALSE(examples.empty());
    bool usesIt = false;
    for (const std::string& e : examples) usesIt |= e.find("qz " + name + " ") != std::string::npos;
    EXPECT_TRUE(usesIt) << "no example runs the command itself";
  }
  EXPECT_NE(RunQz("--help").out.find("qz help COMMAND"), std::string::npos);
}

// The examples are shell lines; they run with the built tool first on the path, from a
// directory holding what they read. x509's come first: they make the key and certificate that
// other examples read.
TEST(CliHelp, EveryExampleRuns) {
  namespace fs = std::filesystem;
  const fs::path dir = test::CliTemp("qz_cli_help_", "dir");
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::WriteFile(dir / "message.txt", "a message for the examples\n");
  test::WriteFile(dir / "key.bin", std::string("\x00\x01\xFE\xFF", 4));
  test::WriteFile(dir / "pass.txt", "correct horse\n");
  std::vector<std::string> names = CommandNames();
  std::erase(names, "x509");
  names.insert(names.begin(), "x509");
  const std::string tool = fs::path(QZ_CLI_PATH).parent_path();
  for (const std::string& name : names) {
    for (const std::string& line : Examples(RunQz("help " + name).out)) {
      SCOPED_TRACE(line);
      const std::string cmd =
          "cd '" + dir.string() + "' && export PATH='" + tool + "':\"$PATH\" && { " + line + "; } >/dev/null 2>&1";
      const int raw = std::system(cmd.c_str());
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "exit " << raw;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qz
