/*
 * Two function-local statics hold the state here, the message hook and the opener command; each is
 * built on first use, so a setter may run before main. OpenWebAddress completes the address, and
 * ShellOpen starts the opener as a detached process.
 */
#include "framework/Application.h"

#include <sys/wait.h>
#include <unistd.h>

namespace qz {

namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
std::vector<std::string>& Opener() {
  static std::vector<std::string> opener{"xdg-open"};
  return opener;
}
}  // namespace

void ProcessMessages() {
  if (Hook()) Hook()();
}

void SetProcessMessagesHook(std::function<void()> H) { Hook() = std::move(H); }

void SetShellOpener(std::vector<std::string> Command) { Opener() = std::move(Command); }

const std::vector<std::string>& ShellOpener() { return Opener(); }

std::string WebAddress(const std::string& Address) {
  return Address.find("//") == std::string::npos ? "http://" + Address : Address;
}

bool OpenWebAddress(const std::string& Address) { return ShellOpen(WebAddress(Address)); }

bool ShellOpen(const std::string& Address) {
  if (Address.empty() || Address[0] == '-' || Opener().empty()) return false;
  // An argument vector holds C strings, so a zero byte would cut the address short.
  if (Address.find('\0') != std::string::npos) return false;
  std::vector<std::string> args = Opener();
  args.push_back(Address);
  // The pointers borrow from args, which must not change until the exec.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Fork twice so that the opener is not left as our zombie and we never wait for it.
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  // Success means that the second fork worked; the opener's own exit status is not collected.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qz
