// Reading key files for the commands: small files only, and an encrypted key (traditional
// encrypted PEM, PKCS #8 EncryptedPrivateKeyInfo as PEM or DER) decrypted under --passin, its
// iteration count bounded by --max-iter.
#pragma once

#include <cstddef>
#include <string>

#include "Cli.h"
#include "asymmetric/QZRSAKeyFormats.h"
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

// The key files of one command that may read several (qz x509 sign: the CA's key and the
// subject's): the password of --passin is taken once, before any key is read, and serves them
// all; without --passin each encrypted key asks on the terminal.
class KeyReader {
 public:
  explicit KeyReader(const Options& opt);
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // The bytes of a key file, decrypted when the key is encrypted.
  std::string Bytes(const std::string& path);
  // The RSA key of a file; one without the part needed is a failure of the data.
  TRSAKeyParts Key(const std::string& path, bool needPrivate);

 private:
  const Options& opt_;
  std::string password_;
};

}  // namespace qz::cli
