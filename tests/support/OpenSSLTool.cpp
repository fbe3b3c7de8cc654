/*
 * Puts questions to the openssl tool through the shell and reads the answer from its exit status
 * or its standard output.
 */
#include "support/OpenSSLTool.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace qz::test {

std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int s = ::pclose(p);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

bool OpenSSLHasCipher(const std::string& cipher) {
  int status = -1;
  // Encrypts empty input as a trial, so only the exit status counts.
  Shell("openssl enc -" + cipher + " -pass pass:x" + std::string(kOpenSSLProviders) + " </dev/null >/dev/null 2>&1",
        &status);
  return status == 0;
}

bool HaveOpenSSLTool() {
  static const bool have = std::system("openssl version >/dev/null 2>&1") == 0;
  return have;
}

std::string OpenSSLHex(const std::string& args) {
  std::string out = Shell("openssl dgst -r " + args + " 2>/dev/null");
  // Keeps the digest before the first space: "ab12 *f" leaves "ab12". Without a space, find gives
  // the largest size_t and min keeps the whole string, even an empty one.
  out.resize(std::min(out.size(), out.find(' ')));
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace qz::test
