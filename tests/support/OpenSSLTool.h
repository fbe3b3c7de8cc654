// The openssl command-line tool as a peer of the tests: whether it runs here, what it has, and
// running it (or any shell command line) as a user would. Its library (libcrypto), Crypto++ and
// Nettle are the cipher peers of support/CipherPeer.h and the certificate peer of
// support/X509Peer.h.
#pragma once

#include <string>

namespace qz::test {

// Runs a shell command line (a peer tool, as a user would); its standard output, and its exit
// status in `status` (-1 when it did not exit normally).
std::string Shell(const std::string& command, int* status = nullptr);

// True when the openssl tool runs here; interop tests skip by name without it.
bool HaveOpenSSLTool();

// OpenSSL 3 keeps the old ciphers in its legacy provider: the options that load it beside the
// default one, with a leading space.
inline constexpr const char* kOpenSSLProviders = " -provider legacy -provider default";

// True when this machine's `openssl enc` has the cipher (e.g. "idea-cbc").
bool OpenSSLHasCipher(const std::string& cipher);

// The digest `openssl dgst -r ARGS` prints, upper-cased as the tool writes it.
std::string OpenSSLHex(const std::string& args);

}  // namespace qz::test
