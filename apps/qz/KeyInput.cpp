#include "KeyInput.h"

#include "containers/QZEncryptedPEM.h"
#include "framework/SecureMem.h"
#include "framework/SysUtils.h"

namespace qz::cli {

std::string ReadSmall(const std::string& path, size_t limit, const char* what) {
  Input in(path);
  std::string data(limit + 1, '\0');
  size_t got = 0;
  while (got < data.size()) {
    const size_t n = in.Read(data.data() + got, data.size() - got);
    if (n == 0) break;
    got += n;
  }
  if (got > limit) throw ErrorCipher("'" + in.Name() + "' is too large to be " + what);
  data.resize(got);
  return data;
}

KeyReader::KeyReader(const Options& opt) : given_(opt.Has("--passin")) {
  if (given_) password_ = SecretFromSpec("--passin", opt.Value("--passin"));
}

KeyReader::~KeyReader() { SecureWipe(password_); }

std::string KeyReader::Bytes(const std::string& path) {
  std::string text = ReadSmall(path, 1 << 20, "an RSA key");  // a private key's PEM or DER
  const std::string name = path.empty() || path == "-" ? "standard input" : path;
  if (!IsEncryptedPEM(text)) return text;
  TWipeOnExit wipe(text);
  if (!given_) {
    if (!HaveTerminal()) throw UsageFault("'" + name + "' is an encrypted key: give --passin");
    password_ = PromptSecret("enter pass phrase for " + name + " password:", false);
    given_ = true;
  }
  std::string label;
  return DecryptPEM(text, name, password_, label);
}

TRSAKeyParts KeyReader::Key(const std::string& path, bool needPrivate) {
  std::string text = Bytes(path);
  TWipeOnExit wipe(text);
  TRSAKeyParts key = ParseRSAKey(text, path);
  if (needPrivate && !key.HasPrivate()) throw ErrorCipher("'" + path + "' holds no RSA private key");
  if (!needPrivate && !key.HasPublic()) throw ErrorCipher("'" + path + "' holds no RSA public key");
  return key;
}

std::string ReadKeyBytes(const Options& opt, const std::string& path) { return KeyReader(opt).Bytes(path); }

TRSAKeyParts ReadKey(const Options& opt, const std::string& path, bool needPrivate) {
  return KeyReader(opt).Key(path, needPrivate);
}

}  // namespace qz::cli
