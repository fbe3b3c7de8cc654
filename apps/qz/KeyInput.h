// Reading the keys the commands take: one reader for every key option, so that every command
// reads the same set (asymmetric/QZRSAKeyFormats.h) and decrypts the same encrypted forms under
// --passin.
#pragma once

#include <cstddef>
#include <string>

#include "Cli.h"
#include "asymmetric/QZRSAKeyFormats.h"

namespace qz::cli {

// A file that is small by nature (a key, a signature, a certificate): at most `limit` bytes,
// else ErrorCipher "'FILE' is too large to be WHAT".
std::string ReadSmall(const std::string& path, size_t limit, const char* what);

// The key files of one command. The password of --passin is taken once, before any key is
// read, so that "--passin stdin" takes its line ahead of a key on standard input and two keys
// under one password need it once; without --passin it is asked for on a terminal when an
// encrypted key comes.
class KeyReader {
 public:
  explicit KeyReader(const Options& opt);
  ~KeyReader();
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // The bytes of a key file, a traditional encrypted PEM key decrypted (its DER).
  std::string Bytes(const std::string& path);
  // The RSA key of a file; one without the part needed is a failure of the data.
  TRSAKeyParts Key(const std::string& path, bool needPrivate);

 private:
  bool given_;
  std::string password_;
};

// One key read as KeyReader reads it.
std::string ReadKeyBytes(const Options& opt, const std::string& path);
TRSAKeyParts ReadKey(const Options& opt, const std::string& path, bool needPrivate);

}  // namespace qz::cli
