// Reading key files for the commands: small files only, and an encrypted key (traditional
// encrypted PEM, PKCS #8 EncryptedPrivateKeyInfo as PEM or DER) decrypted under --passin, its
// iteration count bounded by --max-iter.
#pragma once

#include <cstddef>
#include <string>

#include "Cli.h"
#include "containers/QZPBE.h"

namespace qz::cli {

// The options every command reading a key takes, for its option list.
#define QZ_CLI_KEY_INPUT_OPTIONS "--passin=", "--max-iter="

// The whole of a small input (a key, a signature); a larger one raises ErrorCipher "'NAME' is too
// large to be WHAT".
std::string ReadSmall(const std::string& path, size_t limit, const char* what);

// The iteration bound of --max-iter (default TPBELimits's), naming the option in its refusal.
TPBELimits PBELimitsOf(const Options& opt);

// The password of --passin, or "" when it is not given. Taken before the key is read, so that
// "--passin stdin" takes its line ahead of a key on standard input.
std::string PassinSecret(const Options& opt);

// `Bytes`, the key file named `Name`, decrypted when the key is encrypted (any of the forms of
// containers/QZPKCS8.h): under `Password` when --passin is given, else under a password asked
// for on the terminal; without either, a usage error.
std::string DecryptKeyInput(const Options& opt, const std::string& Password, const std::string& Name,
                            const std::string& Bytes);

// The bytes of a key option's file, decrypted when the key is encrypted: the two above.
std::string ReadKeyBytes(const Options& opt, const std::string& path);

}  // namespace qz::cli
