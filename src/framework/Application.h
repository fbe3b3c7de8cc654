// Services of the hosting application: message processing and the desktop's "open" action.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qz {

// Lets pending application messages run; calls the hook a host installed (a designer installs
// its GUI event processing). A console program has none, and this does nothing.
void ProcessMessages();
void SetProcessMessagesHook(std::function<void()> Hook);

// Hands `Address` (a web or mail address) to the desktop's opener as one argument of an argument
// vector, never through a shell. Returns false when it could not be started or the address is
// refused (empty, or starting with '-', which an opener would take for an option).
bool ShellOpen(const std::string& Address);
// The address a web page is opened at: `Address` itself when it holds "//", otherwise
// "http://" in front, so that a bare host name is not taken for a local file.
std::string WebAddress(const std::string& Address);
// ShellOpen(WebAddress(Address)): the one place the rule for web addresses is applied.
bool OpenWebAddress(const std::string& Address);
// The opener command ({"xdg-open"} by default); the address is appended as the last argument.
void SetShellOpener(std::vector<std::string> Command);
const std::vector<std::string>& ShellOpener();

}  // namespace qz
